# Helpers for console tests: run quarn.exe in a tmux pseudo-terminal of 100 x 30
# (or $tmux_width columns) on a private tmux server, wait for it to end, read
# the screen. Sourcing it also gives the Wine environment of the build and a
# scratch folder $work, removed with the tmux server when the test exits.
source "$(dirname "${BASH_SOURCE[0]}")/../../script/wine-env"
work=$(mktemp -d)
trap 'tmux_stop; rm -rf "$work"' EXIT

# Each tmux server gets a socket of its own: a server just told to end may
# still be going away, and a new one on its socket would fail.
tmux_servers=0
tmux_socket=quarn-test-$$-$tmux_servers
tmux_pane=quarn
tmux_width=${tmux_width:-100}

fail() {
    # Only the "\n" of the message breaks a line: a screen's Windows paths
    # keep their backslashes ("\b" is no backspace).
    local message=$*
    printf 'FAIL: %s\n' "${message//\\n/$'\n'}" >&2
    exit 1
}

# The greps read a here-string, not a pipe: under pipefail, a writer that
# grep -q leaves behind at its first match (bash's echo writes a line at a
# time) dies of SIGPIPE and fails the pipeline, match or not.
expect_match() {
    grep -qE "$2" <<<"$1" || fail "no match for: $2\n--- screen ---\n$1"
}

tmux_stop() {
    tmux -L "$tmux_socket" kill-server 2>/dev/null || true
    tmux_socket=quarn-test-$$-$((++tmux_servers))
}

# Under load Wine now and then fails to start a program at all (the start
# runs nothing); such a start is tried again, a few times, and reported on
# standard error. A program that ran and failed is never run again.
start_tries=4

# win_path PATH: the Windows form of a path (winepath -w), tried again when
# Wine does not start. Assign it to a variable, so that a failure ends the test.
win_path() {
    local try out
    for ((try = 1; try <= start_tries; try++)); do
        if out=$(winepath -w "$1" 2>/dev/null) && [ -n "$out" ]; then
            echo "$out"
            return 0
        fi
        echo "winepath did not start (try $try of $start_tries)" >&2
        sleep "$try"
    done
    fail "winepath cannot convert $1"
}

# quarn_command FOLDER ARGS...: the pane's command that runs quarn in FOLDER
# with $tmux_env, prints its exit code and keeps the pane.
quarn_command() {
    local folder=$1
    shift
    local command="cd '$folder' && ${tmux_env:-} WINEPREFIX='$WINEPREFIX' WINEDEBUG=-all WINEDLLOVERRIDES='$WINEDLLOVERRIDES' wine '$QUARN_BUILD_DIR/bin/quarn.exe'"
    local a
    for a in "$@"; do
        command+=" '${a//\'/\'\\\'\'}'"
    done
    echo "$command; echo QUARN-EXIT=\$?; sleep 600"
}

# tmux_run FOLDER ARGS...: starts quarn in FOLDER and waits (at most 120 s)
# until it has ended; its exit code is then in $tmux_exit. The tmux server
# does not pass our environment on: $tmux_env (NAME='value' pairs) adds to it.
tmux_run() {
    tmux_start_run "$@"
    tmux_wait_run
}

# tmux_start_run FOLDER ARGS...: starts quarn as tmux_run does and returns
# once it has started: quarn prints its banner first, and a run without it
# never started.
tmux_start_run() {
    local folder=$1
    shift
    local command try
    command=$(quarn_command "$folder" "$@")
    for ((try = 1; try <= start_tries; try++)); do
        tmux -L "$tmux_socket" new-session -d -s "$tmux_pane" -x "$tmux_width" -y 30 "$command"
        # The banner, or the end of a start that ran nothing.
        if tmux_started 60 && grep -q "$banner" <<<"$(tmux_history)"; then
            return 0
        fi
        printf 'quarn did not start (try %d of %d); the pane showed:\n%s\n' "$try" \
            "$start_tries" "$(tmux_history)" >&2
        tmux_stop
        sleep "$try"
    done
    fail "quarn never started"
}

# tmux_wait_run: waits (at most 120 s) until the run that tmux_start_run
# started has ended; its exit code is then in $tmux_exit.
tmux_wait_run() {
    tmux_wait_for 'QUARN-EXIT=[0-9]+' 120
    tmux_exit=$(tmux_screen | grep -oE 'QUARN-EXIT=[0-9]+' | cut -d= -f2)
}

banner='Trevik Product Verification File Generator'

# tmux_launch FOLDER ARGS...: starts quarn in FOLDER in a pane of $tmux_width x
# ${tmux_height:-30} with $tmux_env, and returns at once; tmux_wait_end waits
# for its end and fills $tmux_exit.
tmux_launch() {
    tmux -L "$tmux_socket" new-session -d -s "$tmux_pane" -x "$tmux_width" -y "${tmux_height:-30}" \
        "$(quarn_command "$@")"
}

tmux_wait_end() {
    tmux_wait_for 'QUARN-EXIT=[0-9]+' "${1:-120}"
    tmux_exit=$(tmux_screen | grep -oE 'QUARN-EXIT=[0-9]+' | cut -d= -f2)
}

# tmux_poll SOURCE PATTERN SECONDS: true as soon as what SOURCE prints
# (tmux_screen or tmux_history) matches PATTERN, false when it did not in time.
tmux_poll() {
    local i
    for ((i = 0; i < $3 * 5; i++)); do
        grep -qE "$2" <<<"$("$1")" && return 0
        sleep 0.2
    done
    return 1
}

# tmux_started SECONDS: waits until quarn's banner or the end of the command
# shows; false when neither does in time (a start that hangs).
tmux_started() {
    tmux_poll tmux_history "$banner|QUARN-EXIT=" "$1"
}

# tmux_wait_for PATTERN SECONDS
tmux_wait_for() {
    tmux_poll tmux_screen "$1" "$2" || fail "timed out waiting for $1\n$(tmux_screen)"
}

tmux_send() {
    tmux -L "$tmux_socket" send-keys -t "$tmux_pane" "$@"
}

tmux_screen() {
    tmux -L "$tmux_socket" capture-pane -p -t "$tmux_pane"
}

# Everything the pane showed, scrolled-off lines included.
tmux_history() {
    tmux -L "$tmux_socket" capture-pane -p -S - -t "$tmux_pane"
}

tmux_screen_colours() {
    tmux -L "$tmux_socket" capture-pane -e -p -t "$tmux_pane"
}

# wait_for_held_events FILE COUNT SECONDS: waits until the stand-in holds a
# call (FILE, the held call's file, is there) and quarn's handlers have had
# COUNT console events (Ctrl+C) meanwhile, as the file's line "console events
# N" says; false when that is not so in time.
wait_for_held_events() {
    local i events
    for ((i = 0; i < $3 * 20; i++)); do
        events=$(sed -n 's/^console events \([0-9][0-9]*\)$/\1/p' "$1" 2>/dev/null || true)
        [ -n "$events" ] && [ "$events" -ge "$2" ] && return 0
        sleep 0.05
    done
    return 1
}
