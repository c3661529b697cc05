#!/usr/bin/env bash
# The KALO SIM lock step in consoles of 80, 120 and 200 columns: its long
# status lines are cut to the console's width minus 2, not to a fixed width,
# and logged whole; and each later, shorter status clears what they showed,
# so that the variant's line ends as "done." and nothing else (a redraw that
# blanked only 79 columns left "ck.rpl)." of the sample's line in 120).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/tmux-support.sh"

cp "$quarn_root"/samples/vpl/* "$work/"
# A SIM lock file whose name makes "NAME found." wider than any of the
# consoles: it is seen cut while the stand-in holds the step's next call.
long="KALO_simlock_$(printf 'x%.0s' $(seq 1 155)).rpl"
cp "$work/KALO_simlock.rpl" "$work/$long"
label="KALO_Sample (1/1) : "
found="$label$long found."
held=$work/held.txt
printf 'hold.IProduct.ConnectionServices.2 = %s\n' "$(win_path "$held")" >"$work/hold.profile"
hold_profile=$(win_path "$work/hold.profile")
vpl=$(win_path "$work/KALO_Sample.vpl")

for tmux_width in 80 120 200; do
    for lock in KALO_simlock.rpl "$long"; do
        rm -f "$work"/quarn_*.log "$held"
        tmux_env=
        [ "$lock" = KALO_simlock.rpl ] || tmux_env="PRODUCTAPI_SIM_PROFILE='$hold_profile'"
        tmux_start_run "$work" -v "$vpl" -sf -ss -sv -siml -psiml "$(win_path "$work/$lock")"
        if [ "$lock" != KALO_simlock.rpl ]; then
            wait_for_held_events "$held" 0 60 || fail "the step's call was never held\n$(tmux_screen)"
            # The held call comes after the text was handed to the console,
            # which shows it a moment later.
            cut=${found:0:$((tmux_width - 2))}
            last_label_line() { tmux_screen | { grep -F "$label" || true; } | tail -1 | sed 's/ *$//'; }
            for ((i = 0; i < 300; i++)); do
                shown=$(last_label_line)
                [ "$shown" != "$cut" ] || break
                sleep 0.1
            done
            [ "$shown" = "$cut" ] || fail "at $tmux_width columns the line shows '$shown', not '$cut'"
            rm -f "$held"
        fi
        tmux_wait_run
        [ "$tmux_exit" = 0 ] || fail "run ended with $tmux_exit:\n$(tmux_screen)"
        shown=$(tmux_screen | grep -F "$label" | sed 's/ *$//')
        [ "$shown" = "${label}done." ] ||
            fail "at $tmux_width columns with $lock the variant's line is:\n$shown\n--- screen ---\n$(tmux_screen)"
        grep -qF " : ${label}Looking for generated file containing KALO SIM lock data ($lock)." \
            "$work/quarn_00.log" || fail "the log lacks the whole line"
        tmux_stop
    done
done
echo "ok"
