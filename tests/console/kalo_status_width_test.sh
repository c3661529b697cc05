#!/usr/bin/env bash
# The KALO SIM lock status lines are cut to the console width minus 2, not to
# a fixed width: on a console of 120 (and of 100) columns a long line shows
# 118 (98) characters, logged whole. Later, shorter status texts blank only 79
# columns, so the rest of the long line stays visible on the variant's line.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/tmux-support.sh"

cp "$quarn_root"/samples/vpl/* "$work/"
name="KALO_simlock_$(printf 'x%.0s' $(seq 1 33)).rpl" # 50 characters: "NAME found." stays below 79
cp "$work/KALO_simlock.rpl" "$work/$name"
line="KALO_Sample (1/1) : Looking for generated file containing KALO SIM lock data ($name)."
[ ${#line} -eq 130 ] || fail "the long line has ${#line} characters"

vpl=$(win_path "$work/KALO_Sample.vpl")
lock=$(win_path "$work/$name")
for tmux_width in 120 100; do
    rm -f "$work"/quarn_*.log
    tmux_run "$work" -v "$vpl" -sf -ss -sv -siml -psiml "$lock"
    [ "$tmux_exit" = 0 ] || fail "run ended with $tmux_exit:\n$(tmux_screen)"
    shown=$(tmux_screen | grep -E '^KALO_Sample \(1/1\) : done\.' || true)
    [ -n "$shown" ] || fail "no success line:\n$(tmux_screen)"
    # Columns 79 up to the console width minus 2 hold the rest of the line.
    limit=$((tmux_width - 2))
    expected_tail=${line:79:$((limit - 79))}
    [ "${shown:79}" = "$expected_tail" ] ||
        fail "at $tmux_width columns the line shows '${shown:79}', not '$expected_tail'"
    grep -qF " : $line" "$work/quarn_00.log" || fail "the log lacks the whole line"
    tmux_stop
done
echo "ok"
