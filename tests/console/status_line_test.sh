#!/usr/bin/env bash
# quarn in a real console (a pseudo-terminal driven by tmux): the status line
# of each variant is redrawn in place and its success text is bright green;
# a run longer than the window still redraws on the right lines.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/tmux-support.sh"

samples=$(win_path "$quarn_root/samples/vpl")
# Twelve runs of the two samples: more status lines than the 30-line window.
for i in $(seq 1 12); do
    printf '%s\r\n%s\r\n' "$samples\\QM7_Sample.vpl" "$samples\\KALO_Sample.vpl"
done >"$work/list.txt"

list=$(win_path "$work/list.txt")
tmux_run "$work" -vf "$list" -sv
screen=$(tmux_screen_colours)
plain=$(tmux_screen)

# Every variant ends on one line: its label, then "done." in bright green
# (SGR 92, or 1;32 where tmux renders bright as bold). No progress text is left
# on a line of its own: each was overwritten in place.
expect_match "$screen" $'KALO_Sample \\(24/24\\) : (\e\\[[0-9;]*m)+done\\.'
grep -qE $'\e\\[(1;)?(92|32)m' <<<"$screen" || fail "no green text on the screen"
if echo "$plain" | grep -E '^(QM7|KALO)_Sample \([0-9]+/24\) : Flashing phone' >/dev/null; then
    fail "a progress line was left behind instead of being redrawn:\n$plain"
fi
[ "$(echo "$plain" | grep -cE '^QM7_Sample \([0-9]+/24\) : done\.$')" -ge 5 ] ||
    fail "expected finished variant lines on the screen:\n$plain"
echo "ok"
