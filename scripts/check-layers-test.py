#!/usr/bin/env python3
"""Shows that check-layers.py refuses planted std::filesystem walks.

Runs it on tests/fixtures/forbiddenwalks and passes only when it fails and
names exactly the lines of that tree that end in the marker "refused".
"""

import os
import re
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
FIXTURE = os.path.join(HERE, "..", "tests", "fixtures", "forbiddenwalks")
MARKER = re.compile(r"//\s*refused\s*$")
REPORTED = re.compile(r"^(\S+?):(\d+): ")


def expected_lines():
    lines = set()
    for directory, _, files in os.walk(FIXTURE):
        for name in files:
            path = os.path.join(directory, name)
            with open(path, encoding="utf-8") as source:
                for number, line in enumerate(source, 1):
                    if MARKER.search(line):
                        lines.add(f"{os.path.relpath(path, FIXTURE).replace(os.sep, '/')}:{number}")
    return lines


def main():
    run = subprocess.run([sys.executable, os.path.join(HERE, "check-layers.py"), FIXTURE],
                         capture_output=True, text=True, check=False)
    reported = set()
    for line in run.stderr.splitlines():
        match = REPORTED.match(line)
        if match:
            reported.add(f"{match.group(1).replace(os.sep, '/')}:{match.group(2)}")
    expected = expected_lines()
    ok = run.returncode == 1 and reported == expected and expected
    if not ok:
        print(f"exit status {run.returncode}, expected 1", file=sys.stderr)
        for missed in sorted(expected - reported):
            print(f"not refused: {missed}", file=sys.stderr)
        for extra in sorted(reported - expected):
            print(f"refused but allowed: {extra}", file=sys.stderr)
        print(run.stderr, file=sys.stderr)
        return 1
    print(f"check-layers refuses all {len(expected)} planted walks and removals, nothing else")
    return 0


if __name__ == "__main__":
    sys.exit(main())
