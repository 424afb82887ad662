#!/usr/bin/env bash
# Installs every Debian 12 package needed to build, run and test the effect.
# Works as root and as a user who may use sudo: it asks for root only when a
# package is missing, and then through sudo only when not root already.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config ccache clang libclang-rt-14-dev
    juce-modules-source
    libasound2-dev libcurl4-openssl-dev libssl-dev libfreetype-dev libfontconfig1-dev
    libx11-dev libxext-dev libxrandr-dev libxinerama-dev libxcursor-dev libxtst-dev
    libgtest-dev libbenchmark-dev libfftw3-dev
    xvfb xauth x11-utils lv2-dev sordi
    util-linux iproute2
    fonts-dejavu-core fonts-dejavu-extra
)

missing=()
for package in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null || true)
    [[ "$status" == installed ]] || missing+=("$package")
done

if [[ ${#missing[@]} == 0 ]]; then
    echo "install-deps: every package is installed"
    exit 0
fi

as_root=()
if [[ $(id -u) != 0 ]]; then
    if ! command -v sudo >/dev/null; then
        echo "install-deps: missing packages (${missing[*]}); run this script as root, or install sudo" >&2
        exit 1
    fi
    as_root=(sudo)
fi

"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
