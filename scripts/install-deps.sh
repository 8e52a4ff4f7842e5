#!/usr/bin/env bash
# Installs, with apt, the Debian packages that building needs; with "test", testing too; with
# "fuzz", fuzzing too; with "package", building and checking the Debian package too; with "daw",
# playing the plug-ins in Ardour (scripts/daw-test.sh).
# Packages already present are left alone; nothing is fetched when all are there.
set -euo pipefail

build_packages=(
    cmake ninja-build g++ pkg-config ccache
    # JUCE's modules and CMake package, with the libraries they build against.
    juce-modules-source
    # The framework draws its text with a system font.
    fontconfig fonts-dejavu-core
    # The built-in sound: the General MIDI synthesizer, the FLAC library that the framework's FLAC
    # writer calls, and JACK's headers for the framework's JACK device (it opens libjack at run time).
    libfluidsynth-dev libflac-dev libjack-jackd2-dev
    # A General MIDI sound font at /usr/share/sounds/sf2/default-GM.sf2, for playing and rendering.
    timgm6mb-soundfont
)

test_packages=(
    libgtest-dev clang-format
    # A private X server, a plain window manager, and the tools that drive and look at the window.
    xvfb twm xfonts-base xdotool imagemagick
    # Reads the text in screenshots.
    tesseract-ocr
    # Reads the MIDI files the instrument writes, with a parser of its own.
    python3-mido
    # The LV2 hosts' own library lists the plug-in and its ports.
    lilv-utils
    # A plain LV2 host under a JACK server with the dummy driver, and a JACK client for Python.
    jalv jackd2 python3-jack-client
    # Read the audio the built-in sound plays: Python's wave with numpy, sox and flac for FLAC files;
    # the window's sound is recorded from the same JACK server by the same client.
    python3-numpy sox flac
    # A real ALSA sequencer: Debian's kernel (whose modules hold the sequencer and the virtual MIDI
    # devices) under qemu, a static busybox for its boot image, and ALSA's own MIDI tools.
    qemu-system-x86 linux-image-amd64 busybox-static alsa-utils
)

fuzz_packages=(
    # libFuzzer comes with clang's runtime libraries.
    clang libclang-rt-14-dev
)

package_packages=(
    # CPack's DEB generator computes the dependencies with dpkg-shlibdeps.
    dpkg-dev
    # Draws the icon's PNG from its SVG at build time.
    librsvg2-bin
    # Check the package and the files it installs.
    lintian desktop-file-utils appstream man-db file
)

daw_packages=(
    # Ardour 7: its headless Lua tool (ardour7-lua) and its VST3 scanner.
    ardour
    # ACE Reasonable Synth, the synth that the plug-in plays in the exported sessions.
    ardour-lv2-plugins
    # Reads the MIDI files Ardour records, with a parser of its own, and the audio it exports.
    python3-mido python3-numpy
    # Runs Ardour's tool, to tell a crash of its own from one in the plug-in by the backtrace.
    gdb
)

packages=("${build_packages[@]}")
case "${1:-}" in
    test) packages+=("${test_packages[@]}") ;;
    fuzz) packages+=("${test_packages[@]}" "${fuzz_packages[@]}") ;;
    # The package's checks run the end-to-end window test against the installed application.
    package) packages+=("${test_packages[@]}" "${package_packages[@]}") ;;
    daw) packages+=("${daw_packages[@]}") ;;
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
