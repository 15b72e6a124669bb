#!/usr/bin/env bash
# Prints the size of the shipped launcher and fails when it is above the
# limit: it is what every new user downloads first and what every update of
# the launcher fetches.
#   check-size.sh <kiv-launcher.exe> [limit in bytes, default 3 MB]
set -euo pipefail
file=$1 limit=${2:-$((3 * 1024 * 1024))}
size=$(stat -c %s "$file")
awk -v f="$file" -v s="$size" -v l="$limit" \
  'BEGIN { printf "check-size: %s is %d bytes (%.2f MB; limit %.2f MB)\n", f, s, s / 1048576, l / 1048576 }'
if [ "$size" -gt "$limit" ]; then
  echo "check-size: $file is larger than $limit bytes" >&2
  exit 1
fi
# No test setting of the environment (a halt point, the background check's
# timing) may steer the shipped program.
if grep -qaF KIV_TEST_ "$file"; then
  echo "check-size: $file reads $(grep -aoE 'KIV_TEST_[A-Z_]+' "$file" | sort -u | tr '\n' ' ')from its environment: built with the test settings (KIV_TEST_HALTS=ON)" >&2
  exit 1
fi
