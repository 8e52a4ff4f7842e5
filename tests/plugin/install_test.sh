#!/usr/bin/env bash
# The plug-ins installed by `cmake --install` into the standard folders under a prefix, and the
# installed LV2 bundle as the LV2 hosts' own library (lilv's lv2ls and lv2info) reads it.
#   install_test.sh BUILD_DIR WORK_DIR LV2_URI
set -euo pipefail

build="$1"
work="$2"
uri="$3"
prefix="$work/prefix"

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

rm -rf "$work"
mkdir -p "$work"
cmake --install "$build" --prefix "$prefix" >"$work/install.log"

lv2="$prefix/lib/lv2/Kelvor Project.lv2"
vst3="$prefix/lib/vst3/Kelvor Project.vst3"
for file in "$lv2/manifest.ttl" "$lv2/dsp.ttl" "$lv2/ui.ttl" "$lv2/libKelvor Project.so" \
    "$vst3/Contents/x86_64-linux/Kelvor Project.so"; do
    [ -f "$file" ] || fail "not installed: $file"
done
# Nothing else: no build files beside the bundles.
extra=$(find "$prefix" -type f | grep -v -e "^$lv2/" -e "^$vst3/" || true)
[ -z "$extra" ] || fail "installed besides the bundles: $extra"

export LV2_PATH="$prefix/lib/lv2"
listed=$(lv2ls)
[ "$listed" = "$uri" ] || fail "lv2ls listed '$listed', not '$uri'"

lv2info "$uri" >"$work/lv2info.txt"
grep -q "Name: *Kelvor Project$" "$work/lv2info.txt" || fail "lv2info shows another name"
# A Turtle description of the plug-in as lilv read it: its ports and what each carries.
lv2info -p "$work/plugin.ttl" "$uri" >/dev/null

/usr/bin/python3 - "$work/plugin.ttl" <<'PYTHON'
import re
import sys

text = open(sys.argv[1]).read()
ports = re.findall(r"\[(.*?)\]", text, re.S)

def ports_with(*needles):
    return [port for port in ports if all(needle in port for needle in needles)]

def symbol(port):
    return re.search(r'lv2:symbol "([^"]+)"', port).group(1)

midi = "midi#MidiEvent>"
midi_in = ports_with("InputPort", "AtomPort", midi)
midi_out = ports_with("OutputPort", "AtomPort", midi)
audio_in = ports_with("InputPort", "AudioPort")
audio_out = ports_with("OutputPort", "AudioPort")

problems = []
if [symbol(p) for p in midi_in] != ["in"]:
    problems.append("MIDI input ports: %s" % [symbol(p) for p in midi_in])
if [symbol(p) for p in midi_out] != ["out"]:
    problems.append("MIDI output ports: %s" % [symbol(p) for p in midi_out])
if audio_in:
    problems.append("audio inputs: %s" % [symbol(p) for p in audio_in])
if len(audio_out) != 2:
    problems.append("audio outputs: %s" % [symbol(p) for p in audio_out])
for port in midi_in + midi_out:
    size = re.search(r"resize-port#minimumSize> (\d+)", port)
    if not size or int(size.group(1)) < 65536:
        problems.append("port %s asks for a buffer of %s bytes" % (symbol(port), size.group(1) if size else "no"))
if problems:
    sys.exit("FAIL: " + "; ".join(problems))
PYTHON

echo "installed and listed: $uri"
