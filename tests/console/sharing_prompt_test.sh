#!/usr/bin/env bash
# Connection sharing in a real console (a pseudo-terminal driven by tmux):
# the prompt waits for the space bar and for nothing else, then disappears;
# while that run holds its sharing port, a second run on the same port ends
# with code 35 and its message.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
source "$root/script/wine-env"
exe=$QUARN_BUILD_DIR/bin/quarn.exe

work=$(mktemp -d)
socket=quarn-sharing-$$
cleanup() {
    tmux -L "$socket" kill-server 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    echo "--- screen:" >&2
    tmux -L "$socket" capture-pane -p -t prompt 2>/dev/null >&2 || true
    echo "--- journal:" >&2
    cat "$work/journal.txt" 2>/dev/null >&2 || true
    exit 1
}

# Waits up to $2 seconds for the command $1 to succeed.
wait_for() {
    local deadline=$((SECONDS + $2))
    until eval "$1"; do
        [ $SECONDS -lt $deadline ] || return 1
        sleep 0.2
    done
}

mkdir -p "$work/first" "$work/second"
cp "$root"/samples/vpl/* "$work/"
vpl=$(winepath -w "$work/QM7_Sample.vpl")
journal=$(winepath -w "$work/journal.txt")
first_log=$(winepath -w "$work/first")
second_log=$(winepath -w "$work/second")
port=$((20000 + $$ % 20000))
prompt="Connect tracing software to shared connection now. Press Space bar to continue."
banner="Trevik Product Verification File Generator"

screen() { tmux -L "$socket" capture-pane -p -t prompt; }

# Under load Wine now and then starts nothing, or hangs in the start: a run
# that shows neither quarn's banner nor its end within a minute is started
# again (reported on standard error). The tmux server does not pass our
# environment on: name it in the command.
for ((try = 1; ; try++)); do
    rm -f "$work/exit" "$work/journal.txt"
    tmux -L "$socket" new-session -d -s prompt -x 100 -y 30 \
        "cd '$work' && env WINEPREFIX='$WINEPREFIX' WINEARCH=win64 WINEDEBUG=-all \
         WINEDLLOVERRIDES='mscoree,mshtml=' PRODUCTAPI_SIM_JOURNAL='$journal' \
         wine '$exe' -v '$vpl' -sf -ss -sv -pl '$first_log' -cs $port,rw,1; \
         echo \$? > '$work/exit'; sleep 60"
    if wait_for 'grep -qF "$banner" <<<"$(screen)" || [ -f "$work/exit" ]' 60 &&
        grep -qF "$banner" <<<"$(screen)"; then
        break
    fi
    [ "$try" -lt 4 ] || fail "quarn never started"
    printf 'quarn did not start (try %d of 4); the pane showed:\n%s\n' "$try" "$(screen)" >&2
    tmux -L "$socket" kill-session -t prompt
    sleep "$try"
done
wait_for 'grep -qF "$prompt" <<<"$(screen)"' 60 || fail "no sharing prompt"

# Other keys keep it waiting: through the whole of the second run below
# they are there to be read, and the run must still wait afterwards.
tmux -L "$socket" send-keys -t prompt Enter
tmux -L "$socket" send-keys -t prompt x
tmux -L "$socket" send-keys -t prompt Escape

# The port is held now: a second run, on a phone of its own, cannot share it.
set +e
second=$(cd "$work" && PRODUCTAPI_SIM_JOURNAL= wine "$exe" -v "$vpl" -sf -ss -sv \
    -pl "$second_log" -c "USB DEVICE_INDEX:2" -cs $port,r,1 </dev/null 2>&1)
code=$?
set -e
[ $code -eq 35 ] || fail "second run on a taken port ended with $code: $second"
grep -qF "ERROR: Connection sharing failed. Please close all other applications that use" \
    <<<"$second" || fail "no sharing error message: $second"
# Both write their lists in the working folder: the first holds number 00
# there, so the second takes 01, although its own log folder is empty.
grep -qF "Error in start connection sharing. Please close all other applications that use connection sharing and try again." \
    "$work/second/quarn_01.log" || fail "no sharing error in the log"

[ ! -f "$work/exit" ] || fail "the run went on without the space bar"
grep -q '^IVariantPackageLoader.Load' "$work/journal.txt" && fail "a package was loaded before the space bar"
grep -qF "$prompt" <<<"$(screen)" || fail "the prompt vanished before the space bar"

# The space bar continues; the prompt is blanked and the run completes.
tmux -L "$socket" send-keys -t prompt ' '
wait_for '[ -f "$work/exit" ]' 60 || fail "the space bar did not continue the run"
[ "$(cat "$work/exit")" = 0 ] || fail "run ended with $(cat "$work/exit")"
grep -qF "$prompt" <<<"$(screen)" && fail "the prompt was not blanked"
grep -qF "QM7_Sample (1/1) : done." <<<"$(screen)" || fail "no success line"
log="$work/first/quarn_00.log"
for line in "Connection opened." "Connection sharing started." "Connection sharing stopped." \
    "Connection closed."; do
    grep -qF " : $line" "$log" || fail "log lacks: $line"
done
grep -qF "$prompt" "$log" && fail "the prompt went to the log"
start=$(grep -n '^IConnectionSharing.Start' "$work/journal.txt" | head -1 | cut -d: -f1)
load=$(grep -n '^IVariantPackageLoader.Load' "$work/journal.txt" | head -1 | cut -d: -f1)
stop=$(grep -n '^IConnectionSharing.Stop' "$work/journal.txt" | head -1 | cut -d: -f1)
[ -n "$start" ] && [ -n "$load" ] && [ -n "$stop" ] && [ "$start" -lt "$load" ] &&
    [ "$load" -lt "$stop" ] || fail "sharing not started before the package and stopped after it"
echo "sharing prompt: ok"
