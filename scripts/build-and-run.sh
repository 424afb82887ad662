#!/usr/bin/env bash
# Builds the three deliverables, installs the plug-ins where hosts look for
# them (~/.vst3, ~/.lv2) and starts the standalone program.
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=${BUILD_DIR:-build}

# Only the deliverables: the tests and benchmarks are built by the test
# command (scripts/build-and-test.sh) in the same build folder.
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$build_dir" --parallel "$(nproc)" --target VorlaZoralVst3 VorlaZoralLv2 VorlaZoralStandalone
cmake --install "$build_dir"
exec "$build_dir/VorlaZoral_artefacts/Release/Standalone/VorlaZoral"
