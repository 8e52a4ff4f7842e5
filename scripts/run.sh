#!/usr/bin/env bash
# Builds the instrument (kelvor-render and the LV2 and VST3 plug-ins beside it) and starts it;
# arguments go to the instrument, as in scripts/run.sh --record take.mid.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release

# The framework's window needs an X display (XWayland counts); without one it cannot start.
# (--help and --version answer without a window.)
if [ -z "${DISPLAY:-}" ] && [[ " $* " != *" --help "* && " $* " != *" --version "* ]]; then
    echo "Built build/Kelvor_artefacts/Release/Standalone/Kelvor Project, but there is no display to show it on (DISPLAY is not set)." >&2
    exit 1
fi

exec "build/Kelvor_artefacts/Release/Standalone/Kelvor Project" "$@"
