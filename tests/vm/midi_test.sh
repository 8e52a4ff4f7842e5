#!/usr/bin/env bash
# The standalone on a real ALSA sequencer: boots Debian's kernel in a virtual machine, with the
# sequencer, Midi Through and virtual raw MIDI devices, and runs the application there under Xvfb
# against ALSA's own tools (midi_guest.sh).
# Usage: tests/vm/midi_test.sh APPLICATION ARTIFACT_DIR
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
output="$2/vm-midi"
rm -rf "$output"
mkdir -p "$output"
printf 'APP=%q\n' "$(realpath "$1")" >"$output/env.sh"

# The guest's tesseract (bin/tesseract) asks here: each request is an image and its arguments.
answer_text_requests()
{
    local arguments request
    mkdir -p "$output/ocr"
    while :; do
        for arguments in "$output"/ocr/*.args; do
            [ -e "$arguments" ] || continue
            request="${arguments%.args}"
            mapfile -t options <"$arguments"
            tesseract "$request.png" "${options[@]}" >"$request.out" 2>/dev/null || true
            rm -f "$arguments"
            touch "$request.done"
        done
        sleep 0.05
    done
}
answer_text_requests &
answering=$!
trap 'kill "$answering" 2>/dev/null || true' EXIT

"$here/run.sh" "$output" "$here/midi_guest.sh"
