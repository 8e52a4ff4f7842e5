#!/usr/bin/env bash
# Plays the LV2 and VST3 plug-ins in a real DAW, Ardour 7 with no window (ardour7-lua on its dummy
# backend), records what they play and checks it (tests/daw/run.sh): the notes in time with the
# song at two tempi and sample rates, through a stop and a second roll; the parameters as Ardour
# lists them and their automation lanes; a setup of balls kept in a saved session, exported offline
# again and again to the same audio. Installs Ardour if it is missing. Needs no display or sound
# card.
#   scripts/daw-test.sh             builds the plug-ins with the release preset first, in build/
#   scripts/daw-test.sh BUILD_DIR   plays the plug-ins already built in BUILD_DIR (CI: build-test)
# Logs and sessions are kept in BUILD_DIR/daw-test/ (build/daw-test/).
set -euo pipefail
cd "$(dirname "$0")/.."

started=$SECONDS
scripts/install-deps.sh daw

build="${1:-}"
if [ -z "$build" ]; then
    build=build
    cmake --preset release >/dev/null
    # The LV2 build loads the plug-in to describe it, and the plug-in opens an X display even with no
    # window: with DISPLAY unset it takes :0, and dies if another program's X server there goes away.
    # A display that does not exist keeps it to itself.
    DISPLAY=:9999 cmake --build --preset release
fi

status=0
tests/daw/run.sh "$build/Kelvor_artefacts/Release" "$build/daw-test" || status=$?
echo "DAW test took $((SECONDS - started)) s"
exit "$status"
