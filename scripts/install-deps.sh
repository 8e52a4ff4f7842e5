#!/usr/bin/env bash
# Installs, with apt, the Debian packages that building needs; with "test", testing too; with
# "fuzz", fuzzing too.
# Packages already present are left alone; nothing is fetched when all are there.
set -euo pipefail

build_packages=(
    cmake ninja-build g++ pkg-config ccache
    # JUCE's modules and CMake package, with the libraries they build against.
    juce-modules-source
    # The framework draws its text with a system font.
    fontconfig fonts-dejavu-core
)

test_packages=(
    libgtest-dev clang-format
    # A private X server, a plain window manager, and the tools that drive and look at the window.
    xvfb twm xfonts-base xdotool imagemagick
    # Reads the text in screenshots.
    tesseract-ocr
)

fuzz_packages=(
    # libFuzzer comes with clang's runtime libraries.
    clang libclang-rt-14-dev
)

packages=("${build_packages[@]}")
case "${1:-}" in
    test) packages+=("${test_packages[@]}") ;;
    fuzz) packages+=("${test_packages[@]}" "${fuzz_packages[@]}") ;;
esac

missing=()
for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done

[ "${#missing[@]}" -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
$sudo apt-get update
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
