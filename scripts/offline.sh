#!/usr/bin/env bash
# Runs a command in a network namespace of its own with only the loopback
# interface up, so that nothing it starts can reach another machine (servers
# on 127.0.0.1 still work). The tests run this way, since every editor that
# a test opens may start the daily update check; it serves as well to open an
# editor by hand while developing:
#
#     bash scripts/offline.sh build/VorlaZoral_artefacts/Release/Standalone/VorlaZoral
#
# As root the namespace is made directly; any other user gets a user
# namespace too (mapped to root inside it), which makes the network
# namespace possible without privileges.
set -euo pipefail

if [[ $# == 0 ]]; then
    echo "usage: offline.sh <command> [arguments...]" >&2
    exit 2
fi

if ! command -v unshare >/dev/null || ! command -v ip >/dev/null; then
    echo "offline: unshare (util-linux) and ip (iproute2) are needed to run a command offline" >&2
    exit 1
fi

as_user=()
if [[ $(id -u) != 0 ]]; then
    as_user=(--map-root-user)
fi

exec unshare "${as_user[@]}" --net -- sh -c 'ip link set lo up && exec "$@"' offline "$@"
