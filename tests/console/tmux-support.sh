# Helpers for console tests: run quarn.exe in a tmux pseudo-terminal of 100 x 30
# (or $tmux_width columns) on a private tmux server, wait for it to end, read
# the screen. Sourcing it also gives the Wine environment of the build and a
# scratch folder $work, removed with the tmux server when the test exits.
source "$(dirname "${BASH_SOURCE[0]}")/../../script/wine-env"
work=$(mktemp -d)
trap 'tmux_stop; rm -rf "$work"' EXIT

tmux_socket=quarn-test-$$
tmux_pane=quarn
tmux_width=${tmux_width:-100}

fail() {
    printf 'FAIL: %b\n' "$*" >&2
    exit 1
}

expect_match() {
    echo "$1" | grep -qE "$2" || fail "no match for: $2\n--- screen ---\n$1"
}

tmux_stop() {
    tmux -L "$tmux_socket" kill-server 2>/dev/null || true
}

# tmux_run FOLDER ARGS...: starts quarn in FOLDER and waits (at most 120 s)
# until it has ended; its exit code is then in $tmux_exit. The tmux server
# does not pass our environment on: $tmux_env (NAME='value' pairs) adds to it.
tmux_run() {
    local folder=$1
    shift
    local command="cd '$folder' && ${tmux_env:-} WINEPREFIX='$WINEPREFIX' WINEDEBUG=-all WINEDLLOVERRIDES='$WINEDLLOVERRIDES' wine '$QUARN_BUILD_DIR/bin/quarn.exe'"
    local a
    for a in "$@"; do
        command+=" '${a//\'/\'\\\'\'}'"
    done
    command+="; echo QUARN-EXIT=\$?; sleep 600"
    tmux -L "$tmux_socket" new-session -d -s "$tmux_pane" -x "$tmux_width" -y 30 "$command"
    tmux_wait_for 'QUARN-EXIT=[0-9]+' 120
    tmux_exit=$(tmux_screen | grep -oE 'QUARN-EXIT=[0-9]+' | cut -d= -f2)
}

# tmux_wait_for PATTERN SECONDS
tmux_wait_for() {
    local i
    for ((i = 0; i < $2 * 5; i++)); do
        tmux_screen | grep -qE "$1" && return 0
        sleep 0.2
    done
    fail "timed out waiting for $1\n$(tmux_screen)"
}

tmux_send() {
    tmux -L "$tmux_socket" send-keys -t "$tmux_pane" "$@"
}

tmux_screen() {
    tmux -L "$tmux_socket" capture-pane -p -t "$tmux_pane"
}

tmux_screen_colours() {
    tmux -L "$tmux_socket" capture-pane -e -p -t "$tmux_pane"
}
