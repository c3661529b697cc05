#!/usr/bin/env bash
# quarn in a real console (a pseudo-terminal driven by tmux) of 80, 120 and
# 200 columns: a status text wider than the console wraps onto the next row,
# and the next status leaves nothing of it behind, neither on its own row nor
# on the row it wrapped onto. The package's name makes the flashing texts ten
# columns wider than the console; its last status, "done.", fits on a row.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/tmux-support.sh"

cp "$quarn_root"/samples/vpl/* "$work/"
trim() { sed 's/ *$//' <<<"$1"; }

for tmux_width in 80 120 200; do
    # The label "NAME (1/1) : " is the width minus 11 columns.
    name=$(printf 'QM7_Sample_%*s' $((tmux_width - 31)) '' | tr ' ' w)
    label="$name (1/1) : "
    [ ${#label} = $((tmux_width - 11)) ] || fail "the label has ${#label} columns"
    rm -f "$work"/*_w*.vpl "$work"/quarn_*.log
    cp "$work/QM7_Sample.vpl" "$work/$name.vpl"
    vpl=$(win_path "$work/$name.vpl")
    tmux_run "$work" -v "$vpl" -ss -sv
    [ "$tmux_exit" = 0 ] || fail "quarn exited with $tmux_exit\n$(tmux_screen)"
    screen=$(tmux_screen)
    # The variant's row and the one below it.
    shown=$(grep -A1 -F "$label" <<<"$screen" | sed 's/ *$//')
    expected=$(printf '%s\n' "${label}done.")
    [ "$shown" = "$expected" ] ||
        fail "at $tmux_width columns the status rows differ\n--- expected ---\n$expected\n--- shown ---\n$shown\n--- screen ---\n$screen"
    # The wrapping texts were shown: the log has them whole.
    grep -qF " : ${label}Flashing phone (100%)" "$work/quarn_00.log" ||
        fail "the log lacks the flashing text"
    tmux_stop
done
echo "ok"
