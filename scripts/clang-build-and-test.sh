#!/usr/bin/env bash
# Builds the effect's library and its unit tests with Clang and runs them, so
# that the code stays portable between the two compilers (the AVX2 kernels'
# per-function targets in particular) and gives the same bits with both (the
# golden checksums). GUI tests run under a virtual X server, the whole run in
# a network namespace of its own without outside access.
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=${CLANG_BUILD_DIR:-build-clang}
jobs=$(nproc)

# -O1 keeps the build quick (Release adds JUCE's -O3); the arithmetic, and so
# every checksum, is the same at any optimisation level.
flags="-O1 -DNDEBUG"
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_FLAGS_RELWITHDEBINFO="$flags" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$flags" \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DVORLA_BUILD_HOST_TESTS=OFF -DVORLA_BUILD_BENCHMARKS=OFF
cmake --build "$build_dir" --parallel "$jobs" --target VorlaUnitTests

unshare -n sh -c 'ip link set lo up && exec xvfb-run -a -s "-screen 0 1920x1080x24" "$1" --gtest_brief=1' \
    sh "$build_dir/tests/VorlaUnitTests"
