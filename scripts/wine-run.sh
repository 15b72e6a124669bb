#!/usr/bin/env bash
# Runs a Windows program of the win64 build under wine64 in the project's prefix.
source "$(dirname "$0")/env.sh"
exec "$WINE64" "$@"
