#!/usr/bin/env bash
# Installs every Debian 12 package needed to build, run and test the effect.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config ccache clang libclang-rt-14-dev
    juce-modules-source
    libasound2-dev libcurl4-openssl-dev libfreetype-dev libfontconfig1-dev
    libx11-dev libxext-dev libxrandr-dev libxinerama-dev libxcursor-dev libxtst-dev
    libgtest-dev libbenchmark-dev libfftw3-dev
    xvfb xauth lv2-dev sordi
    util-linux iproute2
    fonts-dejavu-core fonts-dejavu-extra
)

export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${packages[@]}"
