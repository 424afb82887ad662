#!/bin/sh
# Runs lv2_validate (sord_validate against the installed LV2 specifications)
# on the description files of the built LV2 bundle and fails on every error or
# warning it reports, except the findings listed below.
#
# The listed findings come from the description files that JUCE 7.0.5's LV2
# wrapper writes for every plug-in; no build setting changes them:
#  - lv2:portProperty (lv2:enumeration, lv2:toggled) on the lv2:Parameter
#    resources, whose declared domain is lv2:Port; LV2 hosts read these hints
#    for parameters as well, so they stay;
#  - doap:maintainer and doap:release on the plug-in, which is not typed
#    doap:Project;
#  - ui:noUserResize listed as lv2:extensionData (it is a feature) and
#    opts:interface listed as lv2:optionalFeature (it is extension data);
#  - the state key "<plug-in URI>:Program" of the program preset in
#    manifest.ttl, which no file declares as a property.
# A finding of any other kind, or one of these kinds on other resources, fails.
#
# Usage: validate-lv2-bundle.sh <lv2_validate> <bundle folder>
set -u

validator=$1
bundle=$2

for file in manifest.ttl dsp.ttl ui.ttl; do
    if [ ! -f "$bundle/$file" ]; then
        echo "FAILED: $bundle/$file does not exist"
        exit 1
    fi
done

uri=$(sed -n 's/^<\([^>]*\)>$/\1/p' "$bundle/manifest.ttl" | head -n 1)

if [ -z "$uri" ]; then
    echo "FAILED: no plug-in URI in $bundle/manifest.ttl"
    exit 1
fi

report=$("$validator" "$bundle/manifest.ttl" "$bundle/dsp.ttl" "$bundle/ui.ttl" 2>&1)

if ! printf '%s\n' "$report" | grep -q "^Found [0-9]* errors among"; then
    echo "FAILED: $validator did not run to the end:"
    printf '%s\n' "$report"
    exit 1
fi

# One finding per line: message <TAB> subject <TAB> predicate <TAB> object.
findings=$(printf '%s\n' "$report" | awk '
    function flush() { if (message != "") print message "\t" subject "\t" predicate "\t" object; message = "" }
    /^(error|warning): / { flush(); message = $0; n = 0; subject = predicate = object = ""; next }
    /^Found [0-9]+ errors/ { flush(); next }
    message != "" && NF > 0 {
        sub(/^[ \t]+/, "");
        n++;
        if (n == 1) subject = $0; else if (n == 2) predicate = $0; else if (n == 3) object = $0;
    }
    END { flush() }')

lv2='http://lv2plug.in/ns/lv2core#'
doap='http://usefulinc.com/ns/doap#'

unexpected=$(printf '%s\n' "$findings" | awk -F '\t' -v uri="$uri" -v lv2="$lv2" -v doap="$doap" '
    NF == 0 { next }
    $1 == "error: Subject not in domain <" lv2 "Port>" && index($2, uri ":") == 1 && $3 == lv2 "portProperty" \
        && ($4 == lv2 "enumeration" || $4 == lv2 "toggled") { next }
    $1 == "error: Subject not in domain <" doap "Project>" && $2 == uri && ($3 == doap "maintainer" || $3 == doap "release") { next }
    $1 == "error: Object not in range <" lv2 "ExtensionData>" && $2 == uri ":UI" && $3 == lv2 "extensionData" \
        && $4 == "http://lv2plug.in/ns/extensions/ui#noUserResize" { next }
    $1 == "error: Object not in range <" lv2 "Feature>" && $2 == uri ":UI" && $3 == lv2 "optionalFeature" \
        && $4 == "http://lv2plug.in/ns/ext/options#interface" { next }
    ($1 == "error: Use of undefined property" || $1 == "error: Property <" uri ":Program> has no label") && $3 == uri ":Program" { next }
    { print }')

known=$(printf '%s\n' "$findings" | grep -c .)

if [ -n "$unexpected" ]; then
    echo "FAILED: lv2_validate reports problems in $bundle:"
    printf '%s\n' "$unexpected" | tr '\t' ' '
    exit 1
fi

echo "ok: $bundle validates (only the $known known findings of JUCE's generated description files)"
exit 0
