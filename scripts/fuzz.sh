#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (AddressSanitizer + UndefinedBehaviorSanitizer) and fuzzes
# one of them from its seed corpus: the MIDI input path (midi, tests/fuzz/corpus), or the loading of
# a project's state by the plug-in (state, tests/fuzz/state-corpus).
#   scripts/fuzz.sh [seconds] [executions] [midi|state]   (by default one hour or ten million, midi)
# New inputs collect in build-fuzz/corpus (build-fuzz/state-corpus); a crashing input is written to
# build-fuzz/ and can be replayed with build-test/KelvorFuzzReplay <file> (KelvorStateFuzzReplay).
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-3600}"
executions="${2:-10000000}"
target="${3:-midi}"

case "$target" in
    midi) fuzzer=KelvorMidiFuzzer corpus=corpus seeds=../tests/fuzz/corpus max_len=4096 ;;
    # A project with a full polygon is over 100 KB; most of what matters is in its first 64.
    state) fuzzer=KelvorStateFuzzer corpus=state-corpus seeds=../tests/fuzz/state-corpus max_len=65536 ;;
    *) echo "fuzz.sh: no such target: $target (midi or state)" >&2; exit 2 ;;
esac

scripts/install-deps.sh fuzz
cmake --preset fuzz
cmake --build --preset fuzz
mkdir -p "build-fuzz/$corpus"
cd build-fuzz
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
"./$fuzzer" -max_total_time="$seconds" -runs="$executions" -max_len="$max_len" -timeout=10 \
    -rss_limit_mb=4096 -print_final_stats=1 -artifact_prefix=./ "$corpus" "$seeds"
