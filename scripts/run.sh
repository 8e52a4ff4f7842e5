#!/usr/bin/env bash
# Builds the instrument and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build --target Kelvor_Standalone
exec "build/Kelvor_artefacts/Release/Standalone/Kelvor Project" "$@"
