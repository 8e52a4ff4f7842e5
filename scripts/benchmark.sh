#!/usr/bin/env bash
# Builds the Release benchmark and prints every performance figure of the project in one table,
# then the feedback-loop measurement.
#   scripts/benchmark.sh [--images FOLDER]   (FOLDER, under build/, receives the measured scenes)
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh test
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DKELVOR_BUILD_TESTS=ON >/dev/null
cmake --build build --target KelvorBenchmark Kelvor_Standalone >/dev/null

# Start-up and memory are measured in processes of their own; the rest in the benchmark itself.
read -r startup_median startup_p99 < <(tests/benchmarks/startup.sh "build/Kelvor_artefacts/Release/Standalone/Kelvor Project" 7)
peak_memory="$(cd build && ./KelvorBenchmark --measure-peak-memory 2>/dev/null)"

cd build
./KelvorBenchmark --startup "$startup_median" "$startup_p99" --peak-memory "$peak_memory" "$@" 2> >(grep -v '^ALSA lib' >&2)
