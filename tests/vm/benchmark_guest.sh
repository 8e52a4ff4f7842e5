#!/usr/bin/env bash
# Inside the virtual machine (see scripts/benchmark.sh): the cost of a look at the devices on a
# real ALSA sequencer, with Midi Through and four virtual cards listed.
# Usage: tests/vm/benchmark_guest.sh BENCHMARK
set -euo pipefail
modprobe snd-seq-dummy
modprobe snd-virmidi midi_devs=4
cd /tmp/output
# The console holds the firmware's last line unended.
echo
"$1" --system-midi 2> >(grep -v '^ALSA lib' >&2)
