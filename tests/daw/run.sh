#!/usr/bin/env bash
# Plays the plug-ins in Ardour 7, headless, and checks what they did.
#   tests/daw/run.sh <build folder of the plug-ins> <artifact dir>
# The build folder holds LV2/Kelvor Project.lv2 and VST3/Kelvor Project.vst3. Each scenario is an
# ardour7-lua script run once a line of the table below, with a session and its printed lines kept
# in the artifact dir; check.py checks them. "setup" runs three times on one session (create, export,
# reopen), with its plug-in's state rewritten on disk after the first. Needs no display, sound card
# or JACK: Ardour runs on its dummy backend, in real time. Exits 1 if any check failed.
#
# Ardour 7.3's tool runs under gdb. Its exports broke its heap now and then on processors with
# AVX-512, until it was kept from its AVX-512 routines (ARDOUR_FPU_FLAGS, below); should it crash
# all the same, a crash with a frame in the plug-in's library is the plug-in's fault and fails the
# run with its backtrace; one wholly inside Ardour, before the script finished, runs the scenario
# once more, and is said so.
set -euo pipefail

plugins="$(realpath "$1")"
artifacts="$(realpath -m "$2")"
here="$(cd "$(dirname "$0")" && pwd)"
# The example scenes the build made beside the plug-ins, which the presets check reads.
export KELVOR_DAW_SCENES="$(realpath -m "$plugins/../../scenes")"
KELVOR_DAW_PRESET_NAMES="$(/usr/bin/python3 "$here/check.py" preset-names "$KELVOR_DAW_SCENES")"
export KELVOR_DAW_PRESET_NAMES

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
    "presets LV2 100 48000"
    "presets VST3 100 48000"
)
# KELVOR_DAW_RUNS picks lines of the table instead, ";" between them (to play one again and again).
if [ -n "${KELVOR_DAW_RUNS:-}" ]; then
    IFS=';' read -r -a runs <<<"$KELVOR_DAW_RUNS"
fi
# The setup scenario's plug-in holds this many balls at rest.
SETUP_BALLS=50

if ! command -v gdb >/dev/null; then
    echo "FAIL: gdb, which runs Ardour's tool here, is not installed (scripts/install-deps.sh daw)"
    exit 1
fi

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

# Ardour 7.3's mixing routines for AVX-512 processors write up to 7 samples past the end of a buffer
# whose last few samples they reach aligned (mended in Ardour in April 2024: "Fix potential memory
# corruption in AVX512f DSP"). An offline export mixes its delay lines into a buffer of one block in
# two pieces, and on such a processor that broke the heap now and then: the crashes in the export
# graph's teardown, in closing the session, in malloc after an export, with Ardour's own synth alone
# in a session too. Ardour takes the processor's features from ARDOUR_FPU_FLAGS when it is set:
# here the ones this processor has, but AVX-512 (flush-to-zero 1, denormals-are-zero 2, SSE 4,
# SSE2 8, which every x86-64 processor has; AVX 16 and FMA 64 if it has them).
fpu_flags=""
if [ "$(uname -m)" = x86_64 ]; then
    cpu_flags=" $(grep -m1 '^flags' /proc/cpuinfo | cut -d: -f2) "
    fpu_flags=15
    [[ "$cpu_flags" == *" avx "* ]] && fpu_flags=$((fpu_flags | 16))
    [[ "$cpu_flags" == *" fma "* ]] && fpu_flags=$((fpu_flags | 64))
fi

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

# Runs one ardour7-lua script, as /usr/bin/ardour7-lua does, under gdb; the script prints to OUT
# and ERR, gdb to OUT.gdb (see crash_report.py). Says how it ended in $crash: "" (it exited),
# "host SIG" (crashed inside Ardour) or "plugin SIG" (crashed with the plug-in's code on the stack),
# and in $finished whether the script printed its DONE before that. The time limit only stops a
# hung run.
tool_run() {
    local out="$1" err="$2"
    shift 2
    timeout -k 10 300 gdb -q -nx -batch -x "$here/crash_report.py" \
        -ex "set environment LD_LIBRARY_PATH /usr/lib/ardour7${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}" \
        -ex "set environment ARDOUR_DATA_PATH /usr/share/ardour7" \
        -ex "set environment ARDOUR_CONFIG_PATH /etc/ardour7" \
        -ex "set environment ARDOUR_DLL_PATH /usr/lib/ardour7" \
        -ex "set environment VAMP_PATH /usr/lib/ardour7/vamp" \
        ${fpu_flags:+-ex "set environment ARDOUR_FPU_FLAGS $fpu_flags"} \
        -ex "set logging file $out.gdb" -ex "set logging overwrite on" -ex "set logging redirect on" -ex "set logging enabled on" \
        -ex run -ex "python crash_report()" \
        --args /usr/lib/ardour7/luasession "$@" >"$out" 2>>"$err" || true
    finished=$(grep -q '^DONE' "$out" && echo yes || echo no)
    crash=""
    local signal
    signal="$(sed -n 's/^CRASHED \([^ ]*\) \([0-9-]*\)$/\1, signal \2/p' "$out.gdb" 2>/dev/null | head -1)"
    if [ -n "$signal" ]; then
        if grep -q '^PLUGIN_FRAMES [1-9]' "$out.gdb"; then crash="plugin $signal"; else crash="host $signal"; fi
        # Every crash is kept for the log.
        crashes=$((crashes + 1))
        cp "$out.gdb" "$artifacts/$name.crash-$crashes.gdb"
    fi
}

# The crashing thread's frames, indented, for the log.
show_frames() {
    sed -n 's/^FRAME /        #/p' "$1" | head -40
}

# One run of Ardour for a scenario (STEP: "" or setup's create, export, reopen). Its printed lines
# go to $name.out once it ran: a crash inside Ardour before the script finished runs it once more,
# from where it began, and one with the plug-in on the stack fails. Sets $outcome: "ran", "plugin"
# or "host" (Ardour crashed inside itself twice).
play_step() {
    local step="$1" out="$artifacts/$name${1:+.$1}.step"
    local script=("$here/$scenario.lua" "$format")
    [ "$scenario" = setup ] && script=("$here/setup.lua" "$step" "$format")
    for attempt in 1 2; do
        # A session is made afresh by the run that creates it.
        [[ "$step" == "" || "$step" == create ]] && rm -rf "${artifacts:?}/$name"
        tool_run "$out" "$artifacts/$name.err" "${script[@]}" "$artifacts/$name" "$bpm" "$rate"
        case "$crash" in
            plugin*)
                echo "FAIL $label: Ardour's tool crashed (${crash#plugin }) with the plug-in's code on the stack${step:+ ($step)}; the crashing thread:"
                show_frames "$out.gdb"
                echo "    (every thread: $artifacts/$name.crash-$crashes.gdb)"
                outcome=plugin
                return
                ;;
            host*)
                if [ "$finished" = yes ]; then
                    # What the script printed is whole: a crash while it exits does not undo it.
                    echo "$label: Ardour's tool crashed (${crash#host }) inside itself while exiting${step:+ ($step)}, after the script finished; the run counts ($artifacts/$name.crash-$crashes.gdb)"
                else
                    echo "$label: Ardour's tool crashed (${crash#host }) inside itself${step:+ ($step)}, no frame in the plug-in; the crashing thread:"
                    show_frames "$out.gdb"
                    if [ "$attempt" = 1 ]; then
                        echo "$scenario, $label: Ardour's tool crashed (${crash#host }) inside itself; retrying once"
                        continue
                    fi
                    echo "FAIL $label: Ardour's tool crashed inside itself a second time${step:+ ($step)}"
                    outcome=host
                    return
                fi
                ;;
        esac
        cat "$out" >>"$artifacts/$name.out"
        outcome=ran
        return
    done
}

# Runs a scenario: one run of Ardour, or for "setup" three on one session, its plug-in's state
# rewritten on disk after the first. Sets $outcome as play_step does.
play_scenario() {
    rm -rf "${artifacts:?}/$name" "$artifacts/$name".*
    : >"$artifacts/$name.out"
    : >"$artifacts/$name.err"
    if [ "$scenario" != setup ]; then
        play_step ""
        return
    fi
    for step in create export reopen; do
        if [ "$step" = export ]; then
            /usr/bin/python3 "$here/plugin_state.py" put-scene "$artifacts/$name" "$name" "$SETUP_BALLS" \
                >>"$artifacts/$name.out" 2>>"$artifacts/$name.err" || true
        fi
        play_step "$step"
        [ "$outcome" = ran ] || return 0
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
    echo "$scenario, $label: Ardour ran for $((SECONDS - started)) s"
    if [ "$outcome" != ran ]; then
        failed=$((failed + 1))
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
