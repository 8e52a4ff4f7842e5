#!/usr/bin/env bash
# Builds the Release benchmark and prints every performance figure of the project: the world's tick
# on the engine as the framework ships it and on the tuned one, side by side, with where the step
# goes; paint, notes, MIDI input, the recording, the renderer (MIDI and audio files), start-up,
# memory and how soon the window answers a key with the world busy; then the feedback loop and the
# tick against the number of balls (the ball limit's measurements), the plug-in's audio thread and
# the standalone's built-in sound; last, a look at the MIDI devices on a real sequencer, in the
# MIDI test's virtual machine.
#   scripts/benchmark.sh [--images FOLDER]   (FOLDER, under build-test/, receives the measured scenes)
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh test
# The benchmarks are built in the test build's folder, with the same Release configuration.
cmake --preset test >/dev/null
cmake --build --preset benchmark >/dev/null

# Start-up, memory and the window's answer to a key are measured in processes of their own; the
# rest in the benchmark itself.
read -r startup_median startup_p99 < <(tests/benchmarks/startup.sh "build-test/Kelvor_artefacts/Release/Standalone/Kelvor Project" 7)
read -r key_median key_p99 full_key_median full_key_p99 < <(tests/benchmarks/key_answer.sh "build-test/Kelvor_artefacts/Release/Standalone/Kelvor Project" 7)
peak_memory="$(cd build-test && ./KelvorBenchmark --measure-peak-memory 2>/dev/null)"

cd build-test
quiet_alsa() { grep -v '^ALSA lib' >&2; }

# The stock engine's figures first, in a process of its own (both engines cannot share one).
./KelvorBenchmarkStock --engine-figures >benchmark-stock-engine.tsv 2> >(quiet_alsa)
./KelvorBenchmark --stock-figures benchmark-stock-engine.tsv --startup "$startup_median" "$startup_p99" \
    --peak-memory "$peak_memory" "$@" 2> >(quiet_alsa)
# How soon the window shows what a key did while the world is busy, rows of the same table.
printf '| %-62s | %9s | %9s | %-4s |\n' "Key 4 to the empty square shown, 300 balls at 2 pi rad/s" "$key_median" "$key_p99" ms \
    "Key 4 to the empty square shown, 1000 balls at 2 pi rad/s" "$full_key_median" "$full_key_p99" ms
# The feedback loop at the ball limit, then at the next round counts above it: the limit's measurement.
for limit in 1000 1250 1500; do
    ./KelvorBenchmark --feedback-loop --limit "$limit" 2> >(quiet_alsa | sort -u)
done
echo
./KelvorBenchmark --ball-counts 2> >(quiet_alsa)
# The plug-in's audio thread, in real time.
./KelvorBenchmark --plugin-blocks 2> >(quiet_alsa)
# The standalone's audio callback playing the built-in sound, in real time.
./KelvorBenchmark --built-in-sound 2> >(quiet_alsa)
# A full polygon's scene saved, loaded and undone.
./KelvorBenchmark --scenes 2> >(quiet_alsa)
# A look at the devices on a real ALSA sequencer: in the virtual machine, under software emulation,
# so only its ratio to the loopback's look beside it carries over.
mkdir -p vm-benchmark
../tests/vm/run.sh vm-benchmark ../tests/vm/benchmark_guest.sh "$PWD/KelvorBenchmark" | grep -a '^| '
