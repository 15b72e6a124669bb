#!/usr/bin/env python3
"""Fails when a source file includes a layer its folder may not include.

The layers and what each may include are those of the design document: arrows
point downward only, libcurl only in net/, operating-system headers only in
platform/ and gui/win32/, no #ifdef _WIN32 in core/, update/, install/, proxy/.
Trees are walked and removed only through the platform layer's link-aware
walk: std::filesystem's directory iterators, remove and remove_all (which
MinGW's library runs through links and junctions, and not past 260
characters) fail the check anywhere in src/ outside platform/.
Every folder's files are read as they are found, so a new file is checked
without being listed here. Run by the build (any failure stops it) and as a
test: check-layers.py <source root> [<stamp file to touch on success>].
"""

import os
import re
import sys

SRC_LAYERS = ["platform", "net", "gui", "core", "update", "install", "proxy", "app"]

# What each layer may include besides itself; each layer may use what the
# layers it includes stand on (the bottom, platform, for every one of them).
MAY_INCLUDE = {
    "platform": set(),
    "net": {"platform"},
    "gui": {"platform"},
    "core": {"gui", "platform"},
    "proxy": {"core", "gui", "platform"},
    "update": {"core", "net", "proxy", "gui", "platform"},
    "install": {"core", "update", "proxy", "gui", "platform"},
    "app": set(SRC_LAYERS),  # the launch cycle and the program's entry: the top
    "tools": {"core", "update", "net", "proxy", "gui", "platform"},
}

# The tests of a folder include that folder's layer and what it may include,
# plus test support; those marked "all" test the whole program.
TEST_LAYER = {
    "platform": "platform",
    "net": "net",
    "gui": "gui",
    "core": "core",
    "proxy": "proxy",
    "update": "update",
    "install": "install",
    "kivpack": "tools",
    "support": "platform",  # test support stands on the platform layer only
}
TEST_ALL = {"program", "gallery", "win32gui"}
TEST_UNCHECKED = {"e2e", "clienthelper", "fixtures"}

# System headers that belong to the operating system (or to libcurl).
OS_HEADER = re.compile(
    r"^(windows|winbase|winuser|winreg|winerror|winhttp|wincrypt|winternl|shellapi|shlobj|shlwapi|shobjidl|"
    r"objbase|objidl|oleauto|ole2|commctrl|commdlg|bcrypt|aclapi|sddl|accctrl|tlhelp32|psapi|dbghelp|restartmanager|io|"
    r"unistd|fcntl|spawn|poll|dlfcn|pwd|grp|signal|termios|dirent|sys/.*)\.h$",
    re.IGNORECASE,
)
CURL_HEADER = re.compile(r"^curl/")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^">]+)[">]')
WIN32_IFDEF = re.compile(r"^\s*#\s*(if|ifdef|ifndef|elif)\b.*\b_WIN32\b")
SOURCE = re.compile(r"\.(c|cc|cpp|h|hpp)$")

# std::filesystem walks and removals, and the aliases that would hide them.
FILESYSTEM_WALK = re.compile(
    r"\b(recursive_directory_iterator|directory_iterator|remove_all)\b"
    r"|\bfilesystem\s*::\s*remove\b"
    r"|\bnamespace\s+\w+\s*=\s*(::)?std\s*::\s*filesystem\b"
    r"|\busing\s+(namespace\s+)?(::)?std\s*::\s*filesystem\b"
)
LINE_COMMENT = re.compile(r"//.*$")
STRING = re.compile(r'"(?:[^"\\]|\\.)*"')


def check_walks(root, path, problems):
    """std::filesystem walks and removals outside platform/."""
    with open(path, encoding="utf-8", errors="replace") as source:
        for number, line in enumerate(source, 1):
            code = LINE_COMMENT.sub("", STRING.sub('""', line))
            match = FILESYSTEM_WALK.search(code)
            if match:
                problems.append(
                    f"{os.path.relpath(path, root)}:{number}: \"{match.group(0).strip()}\": trees are walked and "
                    "removed only through platform/filewalk.h (std::filesystem follows links under MinGW)"
                )


def src_layer(rel):
    """The layer of a file below src/, or None."""
    parts = rel.split("/")
    return parts[0] if len(parts) > 1 and parts[0] in SRC_LAYERS else None


def check_file(root, path, layer, allowed, os_headers, curl, ifdef_free, problems):
    with open(path, encoding="utf-8", errors="replace") as source:
        for number, line in enumerate(source, 1):
            where = f"{os.path.relpath(path, root)}:{number}"
            if ifdef_free and WIN32_IFDEF.match(line):
                problems.append(f"{where}: #ifdef _WIN32 in {layer}/ (per-OS code goes to platform/)")
            match = INCLUDE.match(line)
            if not match:
                continue
            kind, name = match.groups()
            if kind == "<":
                if OS_HEADER.match(name) and not os_headers:
                    problems.append(f"{where}: <{name}> outside platform/ and gui/win32/")
                if CURL_HEADER.match(name) and not curl:
                    problems.append(f"{where}: <{name}> outside net/")
                continue
            top = name.split("/")[0] if "/" in name else None
            if top not in SRC_LAYERS:
                continue  # a header beside the file, or test support
            if not os.path.exists(os.path.join(root, "src", name)):
                continue  # a test-support header of the same folder name (tests/core/zipfixture.h)
            if layer == "all" or top in allowed:
                continue
            problems.append(f"{where}: \"{name}\": {layer} may not include {top}/")


def walk(folder):
    for directory, _, files in os.walk(folder):
        for name in sorted(files):
            if SOURCE.search(name):
                yield os.path.join(directory, name)


def main():
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), ".."))
    problems = []
    for path in walk(os.path.join(root, "src")):
        rel = os.path.relpath(path, os.path.join(root, "src")).replace(os.sep, "/")
        layer = src_layer(rel)
        if layer is None:
            continue
        allowed = MAY_INCLUDE[layer] | {layer}
        os_headers = layer == "platform" or rel.startswith("gui/win32/")
        ifdef_free = layer in ("core", "update", "install", "proxy", "app")
        check_file(root, path, layer, allowed, os_headers, layer == "net", ifdef_free, problems)
        if layer != "platform":
            check_walks(root, path, problems)
    for path in walk(os.path.join(root, "tools")):
        check_file(root, path, "tools", MAY_INCLUDE["tools"], False, False, True, problems)
    tests = os.path.join(root, "tests")
    for folder in sorted(os.listdir(tests)) if os.path.isdir(tests) else []:
        if folder in TEST_UNCHECKED or not os.path.isdir(os.path.join(tests, folder)):
            continue
        layer = TEST_LAYER.get(folder, folder if folder in SRC_LAYERS else None)
        if folder in TEST_ALL or layer is None:
            layer, allowed = "all", set(SRC_LAYERS)  # a folder of its own (helper, fixture): not a layer's tests
        else:
            allowed = MAY_INCLUDE[layer] | ({layer} if layer in SRC_LAYERS else set())
        for path in walk(os.path.join(tests, folder)):
            check_file(root, path, f"tests/{folder}" if layer != "all" else "all", allowed, True, True, False,
                       problems)
    for problem in problems:
        print(problem, file=sys.stderr)
    if problems:
        print(f"check-layers: {len(problems)} problem(s) against the layers", file=sys.stderr)
        return 1
    if len(sys.argv) > 2:
        with open(sys.argv[2], "w", encoding="utf-8") as stamp:
            stamp.write("layers hold\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
