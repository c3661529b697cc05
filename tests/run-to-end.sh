#!/usr/bin/env bash
# Runs a test program under Wine and passes only when it ran to its end:
# its exit code is 0 and its output holds the line that it prints last
# (MARKER, an extended regular expression). Wine may report a program that
# crashed as having exited with 0; without its last line that is a failure.
#
#   tests/run-to-end.sh MARKER PROGRAM [ARGUMENTS...]
set -uo pipefail
marker=$1
shift
output=$(mktemp)
trap 'rm -f "$output"' EXIT
"$(dirname "$0")/../script/wine-run" "$@" 2>&1 | tee "$output"
code=${PIPESTATUS[0]}
if ((code != 0)); then
    exit "$code"
fi
if ! grep -Eq "$marker" "$output"; then
    echo "run-to-end: $(basename "$1") ended without its last line (\"$marker\"): it did not run to its end" >&2
    exit 1
fi
