#!/usr/bin/env bash
# Plays the plug-ins in Ardour 7, headless, and checks what they did.
#   tests/daw/run.sh <build folder of the plug-ins> <artifact dir>
# The build folder holds LV2/Kelvor Project.lv2 and VST3/Kelvor Project.vst3. Each scenario is an
# ardour7-lua script run once a line of the table below, with a session and its printed lines kept
# in the artifact dir; check.py checks them. "setup" runs three times on one session (create, export,
# reopen), with its plug-in's state rewritten on disk after the first. Needs no display, sound card
# or JACK: Ardour runs on its dummy backend, in real time. Exits 1 if any check failed.
set -euo pipefail

plugins="$(realpath "$1")"
artifacts="$(realpath -m "$2")"
here="$(cd "$(dirname "$0")" && pwd)"

# scenario  format  bpm  sample rate
runs=(
    "grid LV2 100 48000"
    "grid LV2 140 44100"
    "grid VST3 100 48000"
    "grid VST3 140 44100"
    "automation LV2 100 48000"
    "automation VST3 100 48000"
    "setup LV2 100 48000"
    "setup VST3 100 48000"
)
# The setup scenario's plug-in holds this many balls at rest.
SETUP_BALLS=50

rm -rf "$artifacts"
mkdir -p "$artifacts"

# A private home: Ardour's configuration, the probe script it loads, the VST3 bundle and the
# scanner's cache of it are made afresh every run and never touch the user's.
work="$(mktemp -d /tmp/kelvor-daw.XXXXXX)"
trap 'rm -rf "$work"' EXIT
export HOME="$work/home"
mkdir -p "$HOME/.config/ardour7/scripts" "$HOME/.config/ardour7/export" "$HOME/.vst3"
cp "$here/probe.lua" "$HOME/.config/ardour7/scripts/kelvor_daw_probe.lua"
# Exports without dither: the same music gives the same data.
cp "$here"/export/*.preset "$HOME/.config/ardour7/export/"

# A JUCE plug-in opens an X display even with no window; one that does not exist keeps it from
# taking the display of whatever else runs here.
export DISPLAY=:9999
# Ours, and Ardour's own synth from Debian's ardour-lv2-plugins.
export LV2_PATH="$plugins/LV2:/usr/lib/lv2"
export KELVOR_DAW_LUA="$here"

# ardour7-lua never scans for VST3 plug-ins: it reads the cache that Ardour's scanner writes for the
# bundles in its search path, ~/.vst3 among them.
cp -a "$plugins/VST3/Kelvor Project.vst3" "$HOME/.vst3/"
LD_LIBRARY_PATH=/usr/lib/ardour7 /usr/lib/ardour7/ardour-vst3-scanner -f "$HOME/.vst3/Kelvor Project.vst3" \
    >"$artifacts/vst3-scan.log" 2>&1
if ! grep -qs "Kelvor Project" "$HOME"/.cache/ardour7/vst/*.v3i; then
    echo "FAIL: Ardour's VST3 scanner did not enter the plug-in in its cache (see $artifacts/vst3-scan.log)"
    exit 1
fi

failed=0
passed=0
for run in "${runs[@]}"; do
    read -r scenario format bpm rate <<<"$run"
    name="$scenario-${format,,}-$bpm-$rate"
    label="$format $bpm bpm $rate Hz"
    started=$SECONDS
    # A run is judged by what the script printed, not by the tool's exit status: ardour7-lua 7.3
    # can abort while exiting after a run that went well. The time limit only stops a hung run.
    if [ "$scenario" = setup ]; then
        session="$artifacts/$name"
        {
            timeout 300 ardour7-lua "$here/setup.lua" create "$format" "$session" "$bpm" "$rate" || true
            /usr/bin/python3 "$here/plugin_state.py" put-scene "$session" "$name" "$SETUP_BALLS" || true
            timeout 300 ardour7-lua "$here/setup.lua" export "$format" "$session" "$bpm" "$rate" || true
            timeout 300 ardour7-lua "$here/setup.lua" reopen "$format" "$session" "$bpm" "$rate" || true
        } >"$artifacts/$name.out" 2>"$artifacts/$name.err"
    else
        timeout 300 ardour7-lua "$here/$scenario.lua" "$format" "$artifacts/$name" "$bpm" "$rate" \
            >"$artifacts/$name.out" 2>"$artifacts/$name.err" || true
    fi
    echo "$scenario, $label: Ardour ran for $((SECONDS - started)) s"
    checked=0
    /usr/bin/python3 "$here/check.py" "$scenario" "$artifacts/$name.out" "$label" >"$artifacts/$name.checks" || checked=$?
    cat "$artifacts/$name.checks"
    passed=$((passed + $(grep -c '^PASS' "$artifacts/$name.checks" || true)))
    failed=$((failed + $(grep -c '^FAIL' "$artifacts/$name.checks" || true)))
    # A checker that stopped without saying what failed counts as a failure too.
    if [ "$checked" -ne 0 ] && ! grep -q '^FAIL' "$artifacts/$name.checks"; then
        echo "FAIL $label: the checker stopped with status $checked"
        failed=$((failed + 1))
    fi
done

# The same song in both formats: the same notes.
for setting in "100 48000" "140 44100"; do
    read -r bpm rate <<<"$setting"
    result="$(/usr/bin/python3 "$here/check.py" same-notes "$artifacts/grid-lv2-$bpm-$rate.out" \
        "$artifacts/grid-vst3-$bpm-$rate.out" "LV2 and VST3 at $bpm bpm $rate Hz" 2>&1)" || true
    echo "$result"
    if [[ "$result" == PASS* ]]; then passed=$((passed + 1)); else failed=$((failed + 1)); fi
done

echo
echo "DAW checks: $passed passed, $failed failed (logs and sessions in $artifacts)"
[ "$failed" -eq 0 ] && [ "$passed" -gt 0 ]
