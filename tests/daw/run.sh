#!/usr/bin/env bash
# Plays the plug-ins in Ardour 7, headless, and checks what they did.
#   tests/daw/run.sh <build folder of the plug-ins> <artifact dir>
# The build folder holds LV2/Kelvor Project.lv2 and VST3/Kelvor Project.vst3. Each scenario is an
# ardour7-lua script run once a line of the table below, with a session and its printed lines kept
# in the artifact dir; check.py checks them. "setup" runs three times on one session (create, export,
# reopen), with its plug-in's state rewritten on disk after the first. Needs no display, sound card
# or JACK: Ardour runs on its dummy backend, in real time. Exits 1 if any check failed.
#
# Ardour 7.3's tool runs under gdb: it crashes now and then on its own (a SIGSEGV or a broken heap
# while exporting or reopening a session, an abort while exiting). A crash with a frame in the
# plug-in's library is the plug-in's fault and fails the run with its backtrace; one wholly inside
# Ardour, before the script finished, runs the scenario once more, and is said so.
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
# KELVOR_DAW_RUNS picks lines of the table instead, ";" between them (to play one again and again).
if [ -n "${KELVOR_DAW_RUNS:-}" ]; then
    IFS=';' read -r -a runs <<<"$KELVOR_DAW_RUNS"
fi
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

# Runs one ardour7-lua script, as /usr/bin/ardour7-lua does, under gdb; the script prints to
# OUT and ERR, gdb to OUT.gdb (see crash_report.py). Says how it ended in $crash: "" (it exited),
# "host SIG" (crashed inside Ardour) or "plugin SIG" (crashed with the plug-in's code on the stack),
# and in $finished whether the script got as far as its DONE before that. The time limit only stops
# a hung run.
tool_run() {
    local out="$1" err="$2"
    shift 2
    local done_before done_after
    done_before="$(grep -c '^DONE' "$out" 2>/dev/null || true)"
    timeout -k 10 300 gdb -q -nx -batch -x "$here/crash_report.py" \
        -ex "set environment LD_LIBRARY_PATH /usr/lib/ardour7${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}" \
        -ex "set environment ARDOUR_DATA_PATH /usr/share/ardour7" \
        -ex "set environment ARDOUR_CONFIG_PATH /etc/ardour7" \
        -ex "set environment ARDOUR_DLL_PATH /usr/lib/ardour7" \
        -ex "set environment VAMP_PATH /usr/lib/ardour7/vamp" \
        -ex "set logging file $out.gdb" -ex "set logging overwrite on" -ex "set logging redirect on" -ex "set logging enabled on" \
        -ex run -ex "python crash_report()" \
        --args /usr/lib/ardour7/luasession "$@" >>"$out" 2>>"$err" || true
    done_after="$(grep -c '^DONE' "$out" 2>/dev/null || true)"
    finished=$([ "$done_after" -gt "$done_before" ] && echo yes || echo no)
    crash=""
    local signal
    signal="$(sed -n 's/^CRASHED \([^ ]*\) \([0-9-]*\)$/\1 (signal \2)/p' "$out.gdb" 2>/dev/null | head -1)"
    if [ -n "$signal" ]; then
        if grep -q '^PLUGIN_FRAMES [1-9]' "$out.gdb"; then crash="plugin $signal"; else crash="host $signal"; fi
        # Every crash is kept, with the run it ended, for the log.
        cp "$out.gdb" "$out.crash-$((++crashes)).gdb"
    fi
}

# The crashing thread's frames, indented, for the log.
show_frames() {
    sed -n 's/^FRAME /        #/p' "$1" | head -40
}

# Runs a scenario's script (three of them, on one session, for "setup"); its printed lines go to
# $name.out. Sets $outcome: "ran", "plugin" (the plug-in crashed Ardour) or "host" (Ardour crashed
# inside itself before the script finished).
play_scenario() {
    rm -rf "$artifacts/$name" "$artifacts/$name".{out,err,out.gdb}
    : >"$artifacts/$name.out"
    : >"$artifacts/$name.err"
    local out="$artifacts/$name.out" err="$artifacts/$name.err"
    local steps=("")
    [ "$scenario" = setup ] && steps=(create export reopen)
    outcome=ran
    for step in "${steps[@]}"; do
        if [ "$scenario" = setup ]; then
            if [ "$step" = export ]; then
                /usr/bin/python3 "$here/plugin_state.py" put-scene "$artifacts/$name" "$name" "$SETUP_BALLS" >>"$out" 2>>"$err" || true
            fi
            tool_run "$out" "$err" "$here/setup.lua" "$step" "$format" "$artifacts/$name" "$bpm" "$rate"
        else
            tool_run "$out" "$err" "$here/$scenario.lua" "$format" "$artifacts/$name" "$bpm" "$rate"
        fi
        case "$crash" in
            plugin*)
                echo "FAIL $label: Ardour's tool crashed, ${crash#plugin }, with the plug-in's code on the stack${step:+ ($step)}; the crashing thread:"
                show_frames "$out.gdb"
                echo "    (every thread: $out.gdb)"
                outcome=plugin
                return
                ;;
            host*)
                if [ "$finished" = yes ]; then
                    # What the script printed is whole: a crash while it exits does not undo it.
                    echo "$label: Ardour's tool crashed, ${crash#host }, inside itself while exiting${step:+ ($step)}, after the script finished; the run counts (frames: $out.gdb)"
                else
                    echo "$label: Ardour's tool crashed, ${crash#host }, inside itself${step:+ ($step)}, no frame in the plug-in; the crashing thread:"
                    show_frames "$out.gdb"
                    outcome=host
                    host_crash="${crash#host }"
                    return
                fi
                ;;
        esac
    done
}

failed=0
passed=0
crashes=0
for run in "${runs[@]}"; do
    read -r scenario format bpm rate <<<"$run"
    name="$scenario-${format,,}-$bpm-$rate"
    label="$format $bpm bpm $rate Hz"
    started=$SECONDS
    # A run is judged by what the script printed, not by the tool's exit status: ardour7-lua 7.3
    # can abort while exiting after a run that went well.
    play_scenario
    if [ "$outcome" = host ]; then
        echo "$scenario, $label: Ardour's tool crashed, $host_crash, inside itself; retrying once"
        play_scenario
    fi
    echo "$scenario, $label: Ardour ran for $((SECONDS - started)) s"
    if [ "$outcome" != ran ]; then
        failed=$((failed + 1))
        [ "$outcome" = host ] && echo "FAIL $label: Ardour's tool crashed inside itself a second time"
        continue
    fi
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
    [[ " ${runs[*]} " == *"grid LV2 $setting"*"grid VST3 $setting"* ]] || continue
    result="$(/usr/bin/python3 "$here/check.py" same-notes "$artifacts/grid-lv2-$bpm-$rate.out" \
        "$artifacts/grid-vst3-$bpm-$rate.out" "LV2 and VST3 at $bpm bpm $rate Hz" 2>&1)" || true
    echo "$result"
    if [[ "$result" == PASS* ]]; then passed=$((passed + 1)); else failed=$((failed + 1)); fi
done

echo
echo "DAW checks: $passed passed, $failed failed (logs and sessions in $artifacts)"
[ "$failed" -eq 0 ] && [ "$passed" -gt 0 ]
