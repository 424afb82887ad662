#!/usr/bin/env bash
# Run by scripts/with-x-server.sh as the only client of its server: what one
# client leaves on the server must still be there for the next client once the
# first has gone. An X server that resets when its last client disconnects
# wipes it, and drops a client that connects during the reset before its
# connection is set up (the client dies with SIGPIPE or cannot open the
# display), which a test suite running many short X clients meets by chance.
set -euo pipefail

property=VORLA_SERVER_PROBE

for round in 1 2 3; do
    xprop -root -f "$property" 8s -set "$property" "round $round"

    # The client above has gone; a server that resets does so now.
    sleep 0.5

    if ! found=$(xprop -root "$property" 2>&1); then
        echo "round $round: a new client could not use the display: $found" >&2
        exit 1
    fi

    if [[ "$found" != "$property(STRING) = \"round $round\"" ]]; then
        echo "round $round: the server forgot the root window's property once its last client had gone: $found" >&2
        exit 1
    fi
done
