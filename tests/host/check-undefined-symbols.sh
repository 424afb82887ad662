#!/bin/sh
# Fails when a built plug-in library needs a symbol or a library that the
# dynamic linker cannot resolve ("ldd -r" resolves every relocation).
# Usage: check-undefined-symbols.sh <library>...
set -u

status=0

for library in "$@"; do
    if [ ! -f "$library" ]; then
        echo "FAILED: $library does not exist"
        status=1
        continue
    fi

    report=$(ldd -r "$library" 2>&1)

    if printf '%s\n' "$report" | grep -E "undefined symbol|not found" >/dev/null; then
        echo "FAILED: $library has unresolved symbols or libraries:"
        printf '%s\n' "$report" | grep -E "undefined symbol|not found"
        status=1
    else
        echo "ok: $library"
    fi
done

exit $status
