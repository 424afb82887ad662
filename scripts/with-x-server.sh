#!/usr/bin/env bash
# Runs a command on a virtual X server (Xvfb) of its own and stops the server
# afterwards; the command's exit status is the script's. The server takes the
# first free display number itself (-displayfd), so any number of these can
# start at the same moment beside other X servers without clashing.
#
#     with-x-server.sh [--screen WIDTHxHEIGHTxDEPTH] <command> [arguments...]
set -euo pipefail

screen=1920x1080x24
if [[ "${1:-}" == --screen ]]; then
    screen=$2
    shift 2
fi

if [[ $# == 0 ]]; then
    echo "usage: with-x-server.sh [--screen WIDTHxHEIGHTxDEPTH] <command> [arguments...]" >&2
    exit 2
fi

work=$(mktemp -d)
server=
command=

# Stopped early (a test time-out, Ctrl-C), the command goes first, then the server.
stop() {
    if [[ -n "$command" ]]; then
        kill "$command" 2>/dev/null || true
        wait "$command" 2>/dev/null || true
    fi
    if [[ -n "$server" ]]; then
        kill "$server" 2>/dev/null || true
        wait "$server" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap stop EXIT
trap 'exit 143' TERM
trap 'exit 130' INT

# -noreset: a server that resets whenever its last client disconnects drops a
# client that connects during the reset (it dies with SIGPIPE or cannot open
# the display) and forgets what earlier clients left on it.
Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp -noreset 3>"$work/display" 2>"$work/log" &
server=$!

# The server writes its display number, and a newline, once it takes clients.
for _ in $(seq 1 1200); do
    if [[ $(wc -l <"$work/display") -ge 1 ]]; then
        break
    fi
    if ! kill -0 "$server" 2>/dev/null; then
        echo "with-x-server: Xvfb did not start:" >&2
        cat "$work/log" >&2
        exit 1
    fi
    sleep 0.05
done

number=$(head -n 1 "$work/display")
if [[ -z "$number" ]]; then
    echo "with-x-server: Xvfb gave no display number within 60 s" >&2
    exit 1
fi

export DISPLAY=":$number"
unset XAUTHORITY

# In the background, so that a signal to this script is acted on at once.
"$@" <&0 &
command=$!
status=0
wait "$command" || status=$?
command=
exit "$status"
