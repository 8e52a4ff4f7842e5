#!/usr/bin/env bash
# Builds everything and runs the whole test suite, end-to-end tests included (they start their own X server).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh test
cmake --preset test
cmake --build --preset test
ctest --preset test
