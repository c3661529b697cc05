#!/usr/bin/env bash
# A flash that fails and is tried again, in a real console (a pseudo-terminal
# driven by tmux): the reason of the failure stays on the screen on its own
# line, above the "Retry" line, and the variant still ends with "done.".
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/tmux-support.sh"

cp "$quarn_root"/samples/vpl/* "$work/"
printf 'fail.IFlasher.Flash.1 = 0x80004005 The phone stopped answering\n' >"$work/profile.txt"
profile=$(win_path "$work/profile.txt")
vpl=$(win_path "$work/QM7_Sample.vpl")
tmux_env="PRODUCTAPI_SIM_PROFILE='$profile'"

tmux_run "$work" -v "$vpl" -r 2 -ss -sv
plain=$(tmux_screen)

[ "$tmux_exit" = 0 ] || fail "exit code $tmux_exit\n$plain"
label='QM7_Sample \(1/1\) : '
expect_match "$plain" "^${label}The phone stopped answering \\(0x80004005\\) *\$"
expect_match "$plain" "^${label}Retry 1 *\$"
expect_match "$plain" "^${label}done\\. *\$"
# The reason comes before the retry line.
reason=$(echo "$plain" | grep -nE "^${label}The phone stopped answering" | cut -d: -f1)
retry=$(echo "$plain" | grep -nE "^${label}Retry 1" | cut -d: -f1)
[ "$reason" -lt "$retry" ] || fail "the reason is not above the retry line:\n$plain"
echo "ok"
