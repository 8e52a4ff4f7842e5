#!/usr/bin/env bash
# Builds the instrument (kelvor-render and the LV2 and VST3 plug-ins beside it) and starts it;
# arguments go to the instrument, as in scripts/run.sh --record take.mid.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DKELVOR_BUILD_TESTS=OFF
# The plug-ins too, so that `cmake --install build` finds them built.
cmake --build build --target Kelvor_Standalone kelvor-render Kelvor_LV2 Kelvor_VST3

# The framework's window needs an X display (XWayland counts); without one it cannot start.
# (--help and --version answer without a window.)
if [ -z "${DISPLAY:-}" ] && [[ " $* " != *" --help "* && " $* " != *" --version "* ]]; then
    echo "Built build/Kelvor_artefacts/Release/Standalone/Kelvor Project, but there is no display to show it on (DISPLAY is not set)." >&2
    exit 1
fi

exec "build/Kelvor_artefacts/Release/Standalone/Kelvor Project" "$@"
