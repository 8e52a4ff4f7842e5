#!/usr/bin/env bash
# Builds everything and runs the whole test suite, end-to-end tests included (they start their own X server).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh test
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DKELVOR_BUILD_TESTS=ON
cmake --build build
cd build
ctest --output-on-failure --timeout 300
