#!/usr/bin/env bash
# Builds the unit tests with AddressSanitizer (leak checking included) and
# UndefinedBehaviorSanitizer and runs them, then builds them with Clang and
# ThreadSanitizer and runs them again (any finding of either pass fails), then
# builds everything normally and runs every test through ctest: unit tests, and
# the host tests that load the built VST3 and LV2 bundles and start the
# standalone program. GUI tests run under a virtual X server.
# RUN_SANITIZERS=0 leaves out both sanitizer passes.
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=${BUILD_DIR:-build}
sanitizer_build_dir=${SANITIZER_BUILD_DIR:-build-sanitizers}
tsan_build_dir=${TSAN_BUILD_DIR:-build-tsan}
jobs=$(nproc)
# GUI tests need an X display: each run gets a virtual X server of its own.
with_x_server=(bash scripts/with-x-server.sh)

# Every test runs offline (scripts/offline.sh): an editor that a test opens
# may start the daily update check, which must never reach the maker's server
# from a test. Test servers on 127.0.0.1 still work.
offline() {
    bash scripts/offline.sh "$@"
}

# Builds, and fails when the compiler warned: the project's files build without
# warnings, and so (quietened in CMakeLists.txt) do the framework's.
build() {
    local log status=0
    log=$(mktemp)
    cmake --build "$@" 2>&1 | tee "$log" || status=$?
    if [[ $status == 0 ]] && grep -q "warning:" "$log"; then
        echo "build-and-test: the build printed compiler warnings (above)" >&2
        status=1
    fi
    rm -f "$log"
    return "$status"
}

if [[ "${RUN_SANITIZERS:-1}" != 0 ]]; then
    # -O1 keeps the instrumented build quick and its stacks readable; -g1 gives
    # file and line in the reports.
    sanitizer_flags="-O1 -g1 -DNDEBUG"
    cmake -S . -B "$sanitizer_build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_C_FLAGS_RELWITHDEBINFO="$sanitizer_flags" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$sanitizer_flags" \
        -DVORLA_SANITIZERS=ON -DVORLA_BUILD_HOST_TESTS=OFF -DVORLA_BUILD_BENCHMARKS=OFF
    build "$sanitizer_build_dir" --parallel "$jobs" --target VorlaUnitTests

    # Every finding ends the run with a non-zero status: memory errors and leaks
    # (LeakSanitizer needs ptrace, which a container may forbid), and undefined
    # behaviour (built not to recover, so the first report aborts).
    ASAN_OPTIONS=detect_leaks=1:halt_on_error=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1 \
    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
        offline "${with_x_server[@]}" "$sanitizer_build_dir/tests/VorlaUnitTests" --gtest_brief=1

    # ThreadSanitizer cannot share a build with AddressSanitizer: a build of
    # its own, same flags. It reports data races and lock-order inversions
    # (potential deadlocks, with both stacks) between the audio, message and
    # worker threads; the first report ends the run with a non-zero status.
    # This build uses Clang, so that the library (its AVX2 kernels in
    # particular) and the unit tests, golden checksums included, are also
    # proven with the second compiler without a build of their own.
    cmake -S . -B "$tsan_build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_C_FLAGS_RELWITHDEBINFO="$sanitizer_flags" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$sanitizer_flags" \
        -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
        -DVORLA_TSAN=ON -DVORLA_BUILD_HOST_TESTS=OFF -DVORLA_BUILD_BENCHMARKS=OFF
    build "$tsan_build_dir" --parallel "$jobs" --target VorlaUnitTests

    # Without address-space randomisation: ThreadSanitizer's fixed memory
    # layout clashes with the wide mmap randomisation of recent kernels
    # ("unexpected memory mapping").
    TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
        offline setarch "$(uname -m)" -R \
        "${with_x_server[@]}" "$tsan_build_dir/tests/VorlaUnitTests" --gtest_brief=1
fi

cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release
build "$build_dir" --parallel "$jobs"
offline "${with_x_server[@]}" \
    ctest --test-dir "$build_dir" --output-on-failure --parallel "$jobs" --timeout 900
