#!/usr/bin/env bash
# quarn in a real console (a pseudo-terminal of 100 columns driven by tmux): a
# status text wider than the console wraps onto the next row, and every later
# status blanks only 78 columns (the success text 79) from the saved position
# and is written from there, so the wrapped tails of earlier texts stay on the
# next row wherever no later text reaches. The expected two rows are worked
# out here by drawing each text that way on a grid of 100 columns.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/tmux-support.sh"

# A package name of 81 characters: the label "NAME (1/1) : " is 90 columns.
name=QM7_Sample_named_at_such_length_that_each_flashing_status_wraps_onto_the_next_row
[ ${#name} = 81 ] || fail "the name is ${#name} characters"
cp "$quarn_root"/samples/vpl/* "$work/"
mv "$work/QM7_Sample.vpl" "$work/$name.vpl"
label="$name (1/1) : "

width=100
row=$(printf '%*s' $width '')
next=$(printf '%*s' $width '')
# draw BLANKS TEXT: blanks from column 0 of the saved row, then the text from
# there, its part beyond the row's end on the next row.
draw() {
    local blanks=$1 text=$2
    row=$(printf '%*s' "$blanks" '')${row:$blanks}
    local head=${text:0:$width} tail=${text:$width}
    row=$head${row:${#head}}
    next=$tail${next:${#tail}}
}
for status in "Flashing phone" "Flashing phone (0%)" "Flashing phone (25%)" \
    "Flashing phone (50%)" "Flashing phone (75%)" "Flashing phone (100%)" "Flashing done."; do
    draw 78 "$label$status"
done
draw 79 "${label}done."
trim() { sed 's/ *$//' <<<"$1"; }

vpl=$(win_path "$work/$name.vpl")
tmux_run "$work" -v "$vpl" -ss -sv
[ "$tmux_exit" = 0 ] || fail "quarn exited with $tmux_exit\n$(tmux_screen)"
screen=$(tmux_screen)
shown=$(grep -A1 -F "$label" <<<"$screen" | sed 's/ *$//')
expected=$(printf '%s\n%s' "$(trim "$row")" "$(trim "$next")")
[ "$shown" = "$expected" ] ||
    fail "the status rows differ\n--- expected ---\n$expected\n--- shown ---\n$shown\n--- screen ---\n$screen"
echo "ok"
