#!/usr/bin/env bash
# Builds the libFuzzer target with clang (AddressSanitizer + UndefinedBehaviorSanitizer) and fuzzes
# the MIDI input path, starting from the seed corpus in tests/fuzz/corpus.
#   scripts/fuzz.sh [seconds] [executions]   (by default one hour or ten million, whichever first)
# New inputs collect in build-fuzz/corpus; a crashing input is written to build-fuzz/ and can be
# replayed with build-test/KelvorFuzzReplay <file>.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-3600}"
executions="${2:-10000000}"

scripts/install-deps.sh fuzz
cmake --preset fuzz
cmake --build --preset fuzz
mkdir -p build-fuzz/corpus
cd build-fuzz
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
./KelvorMidiFuzzer -max_total_time="$seconds" -runs="$executions" -max_len=4096 -timeout=10 \
    -rss_limit_mb=4096 -print_final_stats=1 -artifact_prefix=./ corpus ../tests/fuzz/corpus
