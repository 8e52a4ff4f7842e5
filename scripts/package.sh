#!/usr/bin/env bash
# Builds the Debian package build-package/kelvor-project_<version>_<arch>.deb with CPack, then
# checks it: lintian, the desktop entry and AppStream validators, and an install on this machine
# with the application started from /usr/bin, the manual pages rendered and a purge that leaves
# nothing behind (tests/package/check.sh). Installing and removing packages needs root or sudo.
set -euo pipefail
cd "$(dirname "$0")/.."

started=$SECONDS
scripts/install-deps.sh package

# A build folder of its own, without the tests. Without them, "all" is the application,
# kelvor-render, the plug-ins, and the icon and pages.
cmake --preset package >/dev/null
cmake --build --preset package

# A package left from an earlier version would otherwise be checked in this one's place.
rm -f build-package/kelvor-project_*.deb
(cd build-package && cpack)

deb="$(ls build-package/kelvor-project_*.deb)"
echo "Built $deb in $((SECONDS - started)) s"
tests/package/check.sh "$deb" build-package/package-check
echo "Built and checked $deb in $((SECONDS - started)) s"
