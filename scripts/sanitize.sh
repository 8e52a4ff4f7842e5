#!/usr/bin/env bash
# Builds the project with a sanitizer and runs the tests under it (CMakePresets.json says which).
#   scripts/sanitize.sh address   AddressSanitizer + UndefinedBehaviorSanitizer (with LeakSanitizer)
#   scripts/sanitize.sh thread    ThreadSanitizer, on the in-process tests (MIDI threads meet the instrument there)
set -euo pipefail
cd "$(dirname "$0")/.."

kind="${1:?usage: scripts/sanitize.sh address|thread}"

case "$kind" in
    address | thread) ;;
    *)
        echo "unknown sanitizer '$kind'" >&2
        exit 2
        ;;
esac

scripts/install-deps.sh test
cmake --preset "$kind"
cmake --build --preset "$kind"
ctest --preset "$kind"
