#!/usr/bin/env bash
# The plug-in libraries hold the core and the plug-in's own code, and none of the other front-ends':
# no renderer, script, command line, recorder, MIDI device or standalone window code, and nothing of
# the built-in sound (its synthesizer, its files, its queue) nor the synthesizer library it plays.
#   symbols_test.sh LIBRARY...
set -euo pipefail

others='Renderer|RenderScript|CommandLine|NoteRecorder|NoteOutput|SystemMidiDevices|StandaloneInstrument|TickTimer|KelvorAudioProcessor|BuiltInSound|Synthesizer|SoundFile|SoundEventQueue|SoundScheduler'
failed=0

for library in "$@"; do
    symbols="$(nm -C --defined-only "$library")"

    # The plug-in's own instrument is there: the check reads real symbols.
    if ! grep -q 'HostedInstrument::process' <<<"$symbols"; then
        echo "FAIL: $library holds no HostedInstrument::process" >&2
        failed=1
    fi

    found="$(grep -oE "(^| |\()($others)::[A-Za-z_~]+" <<<"$symbols" | sed 's/^[ (]//' | sort -u || true)"

    # Nor does it call FluidSynth, defined or not.
    found="$found$(nm -C "$library" | grep -oE '(new_)?fluid_[a-z_]+' | sort -u || true)"

    if [ -n "$found" ]; then
        echo "FAIL: $library holds code of another front-end:" >&2
        echo "$found" >&2
        failed=1
    else
        echo "ok: $library"
    fi
done

exit "$failed"
