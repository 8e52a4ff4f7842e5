#!/usr/bin/env bash
# Fails when any of the project's own C++ sources is not formatted as .clang-format says.
set -euo pipefail
cd "$(dirname "$0")/.."
find files core physics music sound ui standalone plugin render tests \( -name '*.cpp' -o -name '*.h' \) -print0 2>/dev/null \
    | xargs -0 clang-format --dry-run -Werror
