#!/usr/bin/env bash
# A station's console (-cf) in a real console (a pseudo-terminal driven by
# tmux) of 80 columns:
# - each phone's line shows its step after its package's label, with
#   serial-number connection strings and long package names;
# - a phone's warning (the SPR file it replaces) comes on a line of its own,
#   above the phones' lines, where it stays, and into the station's log;
# - after Ctrl+C the phones' lines are drawn again under the notice, with no
#   copy of the old lines left above it;
# - more phones than rows: the busy phones come first and a last row counts
#   the rest; no two rows show one phone.
set -euo pipefail
source "$(dirname "$0")/tmux-support.sh"
root=$(cd "$(dirname "$0")/../.." && pwd)
tmux_width=80

# make_station FOLDER PHONES PACKAGES PROFILE: a batch of QM7 packages with
# long names, and phones named by serial numbers, each with an identity of
# its own, and PROFILE's keys for each.
make_station() {
    local folder=$1 phones=$2 packages=$3 keys=$4 n serial
    mkdir -p "$folder"
    cp "$root"/samples/vpl/* "$folder/"
    : >"$folder/packages.txt"
    : >"$folder/phones.txt"
    : >"$folder/profile.txt"
    for ((n = 1; n <= packages; n++)); do
        cp "$folder/QM7_Sample.vpl" "$folder/KV31_EUROPE_WESTERN_REFURBISH_RELEASE_$n.vpl"
        printf '%s\r\n' "$(win_path "$folder/KV31_EUROPE_WESTERN_REFURBISH_RELEASE_$n.vpl")" \
            >>"$folder/packages.txt"
    done
    for ((n = 1; n <= phones; n++)); do
        serial=$(printf '00440100000%05d' "$n")
        printf 'USB SERIAL_NUM:%s\r\n' "$serial" >>"$folder/phones.txt"
        printf 'serial.%s.product_id = %s\n' "$serial" "$serial" >>"$folder/profile.txt"
        printf '%s\n' "$keys" | sed -e "/^$/d" -e "s/^/serial.$serial./" >>"$folder/profile.txt"
    done
    tmux_env="PRODUCTAPI_SIM_PROFILE='$(win_path "$folder/profile.txt")'"
}

# The screen's rows that are phones' lines: in 80 columns with these
# connection strings each names its phone by its number only (a notice names
# the phone in full).
phone_rows() {
    grep -E '^Phone [0-9]+ : ' <<<"$1" || true
}

# one_row_each N SECONDS: true once the screen shows phones 1 to N on one row
# each (the block is drawn whole); false when it does not in time.
one_row_each() {
    local i n count ok
    for ((i = 0; i < $2 * 5; i++)); do
        ok=1
        for ((n = 1; n <= $1; n++)); do
            count=$(grep -cE "^Phone $n : " <<<"$(tmux_screen)" || true)
            [ "$count" = 1 ] || ok=0
        done
        [ "$ok" = 1 ] && return 0
        sleep 0.2
    done
    return 1
}

# --- Three phones, 80 columns: steps, warnings, a notice. -------------------
station=$work/three
# The SPR generation takes its time, so that a press lands while the phones
# are in their second packages.
make_station "$station" 3 6 'delay.ISprGenerator.Generate = 2500'
tmux_launch "$station" -vf packages.txt -cf phones.txt -pl "$(win_path "$station")"
tmux_wait_for 'WARNING: The SPR file written earlier in this run is replaced' 120
one_row_each 3 10 || fail "not one line for each phone:\n$(tmux_screen)"
screen=$(tmux_screen)
rows=$(phone_rows "$screen")
# Each line: the phone's number, its package's label (shortened or left out
# for a long text) and a step.
while read -r row; do
    [[ "$row" =~ ^Phone\ [1-3]\ :\ .*\([1-6]/6\)\ :\ [A-Za-z] ]] ||
        fail "a line without its step: '$row'\n$screen"
done <<<"$rows"
tmux_send C-c
tmux_wait_for 'Stop requested \(Ctrl\+C\)' 30
# Drawn again under the notice, with no copy of the old lines left.
one_row_each 3 10 || fail "not one line for each phone after the notice:\n$(tmux_screen)"
screen=$(tmux_screen)
notice=$(grep -nE '^Stop requested \(Ctrl\+C\)' <<<"$screen" | cut -d: -f1)
first=$(grep -nE '^Phone [0-9]+ : ' <<<"$screen" | head -1 | cut -d: -f1)
[ "$notice" -lt "$first" ] || fail "the notice is not above the phones' lines:\n$screen"
tmux_wait_end 120
[ "$tmux_exit" = 46 ] || fail "exit $tmux_exit\n$(tmux_screen)"
# The warning on a line of its own (wrapped in 80 columns), which stays.
expect_match "$(tmux_screen)" '^Phone [1-3] USB SERIAL_NUM:004401000000000[1-3] : KV31_EUROPE_WESTERN'
expect_match "$(tmux_screen)" '^[4-6] \([4-6]/6\) : WARNING: The SPR file written earlier in this run is replaced'
grep -qE 'Phone [1-3] USB SERIAL_NUM:004401000000000[1-3] : KV31_EUROPE_WESTERN_REFURBISH_RELEASE_[4-6] \([4-6]/6\) : WARNING: The SPR file written earlier in this run is replaced' \
    "$station/quarn_00.log" || fail "the station's log lacks the warning:\n$(cat "$station/quarn_00.log")"

# --- Twelve phones in ten rows: the busy ones first, the rest counted. ------
tmux_stop
tmux_socket=$tmux_socket-twelve
station=$work/twelve
make_station "$station" 12 24 'delay.IFlasher.Flash = 4000'
tmux_height=10 tmux_launch "$station" -vf packages.txt -cf phones.txt -sv -pl "$(win_path "$station")"
# The block takes the ten rows but two: seven phones' rows, each phone on one
# row at most, and under them the row that counts the other five.
block_settled() {
    local screen rows last
    screen=$(tmux_screen)
    rows=$(phone_rows "$screen")
    [ "$(wc -l <<<"$rows")" = 7 ] || return 1
    [ -z "$(grep -oE '^Phone [0-9]+ ' <<<"$rows" | sort | uniq -d)" ] || return 1
    last=$(grep -nE '^Phone [0-9]+ : ' <<<"$screen" | tail -1 | cut -d: -f1)
    [[ "$(sed -n "$((last + 1))p" <<<"$screen")" =~ ^\.\.\.\ 5\ more\ phones:\  ]]
}
settled=0
for ((i = 0; i < 900; i++)); do
    # Once phones are busy, they are among the rows shown.
    if block_settled && grep -qE '^Phone [0-9]+ : .*Flashing phone' <<<"$(tmux_screen)"; then
        settled=1
        break
    fi
    sleep 0.2
done
[ "$settled" = 1 ] || fail "no block of seven busy phones and the rest counted:\n$(tmux_screen)"
tmux_wait_end 300
[ "$tmux_exit" = 0 ] || fail "exit $tmux_exit\n$(tmux_screen)"
expect_match "$(tmux_screen)" 'Successful : 24    Failed : 0    Failure rate : 0\.00%'
echo "station console: ok"
