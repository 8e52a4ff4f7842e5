#!/usr/bin/env bash
# Builds the Release benchmark and prints the project's performance figures.
# An optional argument names a folder (under build/) for the images of the measured scenes.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh test
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build --target KelvorBenchmark
cd build
./KelvorBenchmark "$@" 2> >(grep -v '^ALSA lib' >&2)
