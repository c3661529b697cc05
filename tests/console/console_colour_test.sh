#!/usr/bin/env bash
# The unit tests of colours, blanking widths and redraws (ConsoleColour.*,
# ConsoleRedraw.*) read back console screen buffers, which needs a console:
# run them in a pseudo-terminal and make sure that they ran rather than
# skipped.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../script/wine-env"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Under load Wine now and then fails to start a program at all (the start
# runs nothing): such a start is tried again, and reported on standard error.
start_tries=4

fail() {
    # Only the "\n" of the message breaks a line: a screen's Windows paths
    # keep their backslashes ("\b" is no backspace).
    local message=$*
    printf 'FAIL: %s\n' "${message//\\n/$'\n'}" >&2
    # What the terminal got, without its control sequences.
    sed -e 's/\x1b\[[0-9;?]*[A-Za-z]//g' "$work/screen" | tail -40 >&2 || true
    # The failures themselves (standard output is the test's screen buffer).
    grep -A8 '<failure' "$work/report.xml" >&2 || true
    exit 1
}

for ((try = 1; ; try++)); do
    report=$(winepath -w "$work/report.xml" 2>/dev/null) || report=
    if [ -n "$report" ]; then
        rm -f "$work/report.xml"
        script -qec "wine '$QUARN_BUILD_DIR/bin/quarn_unit_tests.exe' \
            --gtest_filter='ConsoleColour.*:ConsoleRedraw.*' '--gtest_output=xml:$report'" /dev/null \
            </dev/null >"$work/screen" 2>&1 && status=0 || status=$?
        # The test program writes its report whenever it ran.
        [ -f "$work/report.xml" ] && break
    fi
    [ "$try" -lt "$start_tries" ] || fail "the console tests never started"
    echo "the console tests did not start (try $try of $start_tries)" >&2
    sleep "$try"
done
[ "$status" = 0 ] || fail "the console tests failed"
# Both suites ran, and nothing was skipped (without a console they skip).
for suite in ConsoleColour ConsoleRedraw; do
    grep -q "<testcase .*classname=\"$suite\"" "$work/report.xml" ||
        fail "the $suite tests did not run:\n$(cat "$work/report.xml")"
done
if grep '<testcase ' "$work/report.xml" | grep -qv 'status="run" result="completed"'; then
    fail "console tests were skipped:\n$(cat "$work/report.xml")"
fi
echo "console colours and redraws: ok"
