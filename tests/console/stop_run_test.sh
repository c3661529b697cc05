#!/usr/bin/env bash
# Stopping a run from its console (a pseudo-terminal driven by tmux), with
# Ctrl+C as the operator presses it:
# - the first press lets the package under way end as the last one would,
#   then the run ends: summary, lists, run_end, exit code 46; the list of
#   what is left, given to -vf, finishes the batch: over the two runs every
#   package succeeds exactly once;
# - a second press stops at once: the power-down pause ends without waiting,
#   the phone is powered up again and the connection closed, each logged;
# - a press while the sharing prompt waits stops at once: sharing stopped,
#   connection closed, nothing loaded.
set -euo pipefail
source "$(dirname "$0")/tmux-support.sh"
root=$(cd "$(dirname "$0")/../.." && pwd)

# tmux_start FOLDER ARGS...: starts quarn in FOLDER with the simulated phone's
# journal in FOLDER/journal.txt and returns at once; $tmux_exit is filled by
# tmux_wait_end.
tmux_start() {
    local folder=$1
    shift
    tmux_stop
    : >"$folder/journal.txt"
    tmux_env="${tmux_env:-} PRODUCTAPI_SIM_JOURNAL='$(winepath -w "$folder/journal.txt")'" \
        tmux_launch "$folder" "$@"
}

# The journal line numbers of the lines that start with $2 in file $1.
journal_lines() {
    grep -nF -- "$2" "$1" | cut -d: -f1 || true
}

log_has() {
    grep -qF -- " : $2" "$1" || fail "$1 lacks: $2\n$(cat "$1")"
}

report_end() {
    tail -1 "$1"
}

make_batch() {
    local folder=$1
    shift
    mkdir -p "$folder"
    cp "$root"/samples/vpl/* "$folder/"
    : >"$folder/packages.txt"
    local name
    for name in "$@"; do
        cp "$folder/QM7_Sample.vpl" "$folder/$name.vpl"
        printf '%s\r\n' "$(winepath -w "$folder/$name.vpl")" >>"$folder/packages.txt"
    done
}

# --- The first press: the package under way ends, the rest is listed. -----
# The press comes while the stand-in holds P2's power-down (its third
# IPowerControl.SetPower: P1's down and up, then P2's down), which goes on
# once quarn's handler has had the press.
batch=$work/batch
make_batch "$batch" P1 P2 P3 P4 P5 P6
held=$batch/held.txt
printf 'hold.IPowerControl.SetPower.3 = %s\n' "$(winepath -w "$held")" >"$batch/profile.txt"
tmux_env="PRODUCTAPI_SIM_PROFILE='$(winepath -w "$batch/profile.txt")'"
tmux_start "$batch" -vf packages.txt -sf -ss -sv -pwrd -pwrt 1000 -pr report.jsonl
tmux_env=
wait_for_held_events "$held" 0 60 || fail "P2's power-down was never held\n$(tmux_screen)"
tmux_send C-c
wait_for_held_events "$held" 1 60 || fail "quarn never had the press\n$(tmux_screen)"
rm -f "$held"
tmux_wait_end
screen=$(tmux_screen)
[ "$tmux_exit" = 46 ] || fail "first press: exit $tmux_exit\n$screen"
expect_match "$screen" 'Stop requested \(Ctrl\+C\): the run ends after the current package\. Press Ctrl\+C again to stop at once\.'
expect_match "$screen" 'P2 \(2/6\) : done\.'
expect_match "$screen" 'Successful : 2    Failed : 0    Not processed : 4    Failure rate : 0\.00%'
expect_match "$screen" 'ERROR: The run was stopped by the operator\.'
grep -q 'P3 (3/6)' <<<"$screen" && fail "P3 was started"
log=$batch/quarn_00.log
log_has "$log" "The run was stopped (Ctrl+C, after the current package) after 2 of 6 packages."
log_has "$log" "Connection closed."
resume=$batch/quarn_ListOfVariantsToResume_00.txt
[ -f "$resume" ] || fail "no resume list"
expected=$(for n in 3 4 5 6; do printf '%s\r\n' "$(winepath -w "$batch/P$n.vpl")"; done)
[ "$(cat "$resume")" = "$expected" ] || fail "resume list:\n$(cat "$resume")"
[ ! -f "$batch/quarn_ListOfFailedVariants_00.txt" ] || fail "a failed list without failures"
# P2 was powered down and up again as a package followed by another.
loads=$(grep -c '^IVariantPackageLoader.Load' "$batch/journal.txt")
[ "$loads" = 2 ] || fail "$loads packages loaded"
[ "$(grep -c '^IPowerControl.SetPower(0)' "$batch/journal.txt")" = 2 ] || fail "power downs"
[ "$(grep -c '^IPowerControl.SetPower(1)' "$batch/journal.txt")" = 2 ] || fail "power ups"
[ "$(grep -c '^IConnection.Close' "$batch/journal.txt")" = 1 ] || fail "closes"
end=$(report_end "$batch/report.jsonl")
grep -q '"record":"run_end"' <<<"$end" || fail "last record: $end"
grep -qF '"stopped":{"by":"ctrl_c","at_once":false}' <<<"$end" || fail "run_end: $end"
grep -q '"not_processed":4' <<<"$end" || fail "run_end: $end"
grep -q '"exit_code":46' <<<"$end" || fail "run_end: $end"
grep -q '"resume_list_file":' <<<"$end" || fail "run_end: $end"
cp "$batch/journal.txt" "$work/first-journal.txt"

# The list finishes the batch: every package succeeded exactly once.
tmux_start "$batch" -vf quarn_ListOfVariantsToResume_00.txt -sf -ss -sv
tmux_wait_end
[ "$tmux_exit" = 0 ] || fail "resumed run: exit $tmux_exit\n$(tmux_screen)"
for n in 1 2 3 4 5 6; do
    count=$(cat "$work/first-journal.txt" "$batch/journal.txt" |
        grep -c "^IVariantPackageLoader.Load(\".*\\\\P$n.vpl\")" || true)
    [ "$count" = 1 ] || fail "P$n loaded $count times over the two runs"
done
expect_match "$(tmux_screen)" 'Successful : 4    Failed : 0    Failure rate : 0\.00%'

# --- The second press: at once, the pause ends, the phone is put back. -----
batch=$work/twice
make_batch "$batch" A B C
tmux_start "$batch" -vf packages.txt -sf -ss -sv -pwrd -pwrt 60000
tmux_wait_for 'A \(1/3\) : Power down\.' 60
tmux_send C-c
tmux_wait_for 'Stop requested' 20
pressed=$SECONDS
tmux_send C-c
tmux_wait_end 40
[ $((SECONDS - pressed)) -lt 20 ] || fail "the pause was not ended by the second press"
screen=$(tmux_screen)
[ "$tmux_exit" = 46 ] || fail "second press: exit $tmux_exit\n$screen"
expect_match "$screen" 'Stop requested \(Ctrl\+C\): the run stops now and puts the phone back in a safe state\.'
expect_match "$screen" 'Successful : 0    Failed : 1    Not processed : 2    Failure rate : 33\.33%'
log=$batch/quarn_00.log
log_has "$log" "Stopping: powering the phone up again."
log_has "$log" "Phone powered up."
log_has "$log" "Connection closed."
log_has "$log" "The run was stopped (Ctrl+C, at once) after 1 of 3 packages."
journal=$batch/journal.txt
down=$(journal_lines "$journal" 'IPowerControl.SetPower(0)')
up=$(journal_lines "$journal" 'IPowerControl.SetPower(1)')
close=$(journal_lines "$journal" 'IConnection.Close')
[ -n "$down" ] && [ -n "$up" ] && [ -n "$close" ] && [ "$down" -lt "$up" ] && [ "$up" -lt "$close" ] ||
    fail "journal:\n$(cat "$journal")"
[ "$(grep -c '^IVariantPackageLoader.Load' "$journal")" = 1 ] || fail "a second package was loaded"
expected=$(for n in A B C; do printf '%s\r\n' "$(winepath -w "$batch/$n.vpl")"; done)
[ "$(cat "$batch/quarn_ListOfVariantsToResume_00.txt")" = "$expected" ] || fail "resume list"

# --- A press at the sharing prompt stops at once. ---------------------------
batch=$work/prompt
make_batch "$batch" A
port=$((20000 + $$ % 20000))
tmux_start "$batch" -vf packages.txt -sf -ss -sv -cs "$port,rw,1"
tmux_wait_for 'Press Space bar to continue\.' 60
tmux_send C-c
tmux_wait_end 30
[ "$tmux_exit" = 46 ] || fail "prompt: exit $tmux_exit\n$(tmux_screen)"
journal=$batch/journal.txt
grep -q '^IVariantPackageLoader.Load' "$journal" && fail "a package was loaded after the stop"
[ "$(grep -c '^IConnectionSharing.Stop' "$journal")" = 1 ] || fail "sharing not stopped once"
[ "$(grep -c '^IConnection.Close' "$journal")" = 1 ] || fail "connection not closed once"
grep -qF 'Press Space bar to continue.' <<<"$(tmux_screen)" && fail "the prompt was not blanked"
log_has "$batch/quarn_00.log" "Connection sharing stopped."
echo "stop run: ok"
