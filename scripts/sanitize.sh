#!/usr/bin/env bash
# Builds the project with a sanitizer and runs the tests under it.
#   scripts/sanitize.sh address   AddressSanitizer + UndefinedBehaviorSanitizer (with LeakSanitizer)
#   scripts/sanitize.sh thread    ThreadSanitizer, on the in-process tests (MIDI threads meet the editor there)
set -euo pipefail
cd "$(dirname "$0")/.."

kind="${1:?usage: scripts/sanitize.sh address|thread}"
build="build-$kind"

scripts/install-deps.sh test
# Optimised a little, with debug information, so that reports name the lines and runs stay short.
# The plug-in formats are left out: their build loads the plug-in into a helper program, which an
# instrumented library cannot be loaded into. The instrument they host is tested in-process here.
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKELVOR_SANITIZER="$kind" \
    -DKELVOR_FORMATS=Standalone \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g"
cmake --build "$build"
cd "$build"

case "$kind" in
    address)
        export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:halt_on_error=1"
        export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:suppressions=$PWD/../tests/sanitizers/ubsan.supp"
        export LSAN_OPTIONS="suppressions=$PWD/../tests/sanitizers/lsan.supp"
        # The full-polygon containment runs take too long under the sanitizer; the Release suite has them.
        ctest --output-on-failure --timeout 900 -LE containment
        ;;
    thread)
        export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1"
        ctest --output-on-failure --timeout 900 -L unit
        ;;
    *)
        echo "unknown sanitizer '$kind'" >&2
        exit 2
        ;;
esac
