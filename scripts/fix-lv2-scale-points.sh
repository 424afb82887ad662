#!/bin/sh
# Rewrites the scale points in the dsp.ttl of an LV2 bundle written by JUCE
# 7.0.5's LV2 helper so that each rdf:value is in the same units as the
# parameter's lv2:minimum and lv2:maximum.
#
# The helper writes the scale points of choice and switch parameters as
# normalised values (0, 1/3, 2/3, 1 for four choices) next to the plain range
# (0 to 3); a host that offers the choice texts then sends 1/3 for the second
# text, which the plug-in reads as the first choice, and shows the wrong text
# for a stored value. Scale point i of n becomes min + i * (max - min) / (n - 1).
# Blocks whose scale points are not the normalised 0 .. 1 series are left as
# they are, so running this twice changes nothing more.
#
# Usage: fix-lv2-scale-points.sh <bundle folder>
set -eu

ttl="$1/dsp.ttl"
[ -f "$ttl" ] || { echo "fix-lv2-scale-points: $ttl not found" >&2; exit 1; }

awk '
    function firstNumber (line,    fields) {
        sub (/^[ \t]+/, "", line)
        split (line, fields, /[ \t;]+/)
        return fields[2]
    }

    function flush (    i, n, lo, hi, isParameter, normalised, v) {
        n = 0; lo = ""; hi = ""; isParameter = 0

        for (i = 1; i <= count; i++) {
            if (buffer[i] ~ /^[ \t]*a lv2:Parameter[ \t]*;/) isParameter = 1
            else if (buffer[i] ~ /^[ \t]*lv2:minimum[ \t]/) lo = firstNumber (buffer[i]) + 0
            else if (buffer[i] ~ /^[ \t]*lv2:maximum[ \t]/) hi = firstNumber (buffer[i]) + 0
            else if (buffer[i] ~ /^[ \t]*rdf:value[ \t]/) { n++; line[n] = i; value[n] = firstNumber (buffer[i]) + 0 }
        }

        normalised = isParameter && n >= 2 && lo != "" && hi != "" && ! (lo == 0 && hi == 1)

        for (i = 1; normalised && i <= n; i++) {
            v = value[i] - (i - 1) / (n - 1)
            if (v > 1e-5 || v < -1e-5) normalised = 0
        }

        for (i = 1; normalised && i <= n; i++)
            sub (/rdf:value[ \t]+[^ \t;]+/, "rdf:value " sprintf ("%.9g", lo + (i - 1) * (hi - lo) / (n - 1)), buffer[line[i]])

        for (i = 1; i <= count; i++) print buffer[i]
        count = 0
    }

    /^[ \t]*$/ { flush(); print; next }
    { buffer[++count] = $0 }
    END { flush() }
' "$ttl" > "$ttl.tmp"

mv "$ttl.tmp" "$ttl"
