#!/usr/bin/env bash
# Checks a built kelvor-project package: what it holds, lintian, the validators of the desktop
# entry and the AppStream metainfo, and then, installed on this machine, the application's window
# and its command line, kelvor-render rendering the example, the manual pages, and a purge that
# leaves none of its files behind.
#   tests/package/check.sh <package.deb> <artifact dir>
# Run as root or with sudo; the machine's package state is as before when it ends, pass or fail.
set -euo pipefail

deb="$(realpath "$1")"
artifacts="$(realpath -m "$2")"
repo="$(cd "$(dirname "$0")/../.." && pwd)"
mkdir -p "$artifacts"

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive

fail()
{
    echo "FAIL: $*" >&2
    exit 1
}

# A package that was not installed before this check is never left installed by it.
if dpkg-query -W -f='${Status}' kelvor-project 2>/dev/null | grep -q "install ok installed"; then
    fail "kelvor-project is installed already; remove it first (apt-get purge kelvor-project)"
fi
purge_package()
{
    if dpkg-query -W -f='${Status}' kelvor-project 2>/dev/null | grep -q "ok installed"; then
        $sudo apt-get purge -y -q kelvor-project >/dev/null
    fi
}
trap purge_package EXIT

# The package's own fields.
name="$(dpkg-deb -f "$deb" Package)"
version="$(dpkg-deb -f "$deb" Version)"
architecture="$(dpkg-deb -f "$deb" Architecture)"
depends="$(dpkg-deb -f "$deb" Depends)"
[ "$name" = kelvor-project ] || fail "the package is called '$name'"
project_version="$(sed -n 's/^project(KelvorProject VERSION \([0-9.]*\).*/\1/p' "$repo/CMakeLists.txt")"
[ "$version" = "$project_version" ] || fail "the package's version is '$version', the project's '$project_version'"
[ "$(basename "$deb")" = "${name}_${version}_${architecture}.deb" ] || fail "the file is called $(basename "$deb")"
# dpkg-shlibdeps found the libraries the program links, with their versions.
for library in libc6 libstdc++6 libasound2 libfreetype6 libfluidsynth3; do
    [[ ", $depends," == *", $library ("* ]] || fail "Depends lacks a versioned $library: $depends"
done
echo "Depends: $depends"
# The built-in sound's General MIDI sound font is recommended.
recommends="$(dpkg-deb -f "$deb" Recommends)"
[[ ", $recommends," == *", timgm6mb-soundfont | sf2-soundfont-gm,"* ]] || fail "Recommends lacks a GM sound font: $recommends"
echo "Recommends: $recommends"

# The files every installation must have.
dpkg-deb -c "$deb" >"$artifacts/contents.txt"
# The paths in dpkg-deb's listing, which may hold spaces (the plug-ins' bundles are named as the
# hosts show them).
packaged_paths() { sed -E 's/^([^ ]+ +){5}//' "$artifacts/contents.txt"; }
expected=(
    ./usr/bin/kelvor-project
    ./usr/bin/kelvor-render
    ./usr/share/applications/kelvor-project.desktop
    ./usr/share/icons/hicolor/scalable/apps/kelvor-project.svg
    ./usr/share/icons/hicolor/256x256/apps/kelvor-project.png
    ./usr/share/man/man1/kelvor-project.1.gz
    ./usr/share/man/man1/kelvor-render.1.gz
    ./usr/share/doc/kelvor-project/copyright
    ./usr/share/doc/kelvor-project/changelog.gz
    ./usr/share/doc/kelvor-project/examples/first-piece.txt
    ./usr/share/doc/kelvor-project/examples/expression.txt
    "./usr/lib/lv2/Kelvor Project.lv2/manifest.ttl"
    "./usr/lib/lv2/Kelvor Project.lv2/dsp.ttl"
    "./usr/lib/lv2/Kelvor Project.lv2/ui.ttl"
    "./usr/lib/lv2/Kelvor Project.lv2/libKelvor Project.so"
    "./usr/lib/vst3/Kelvor Project.vst3/Contents/x86_64-linux/Kelvor Project.so"
)
# Every example scene, and the script it is made from.
for script in "$repo"/examples/scenes/*.txt; do
    name="$(basename "$script" .txt)"
    expected+=("./usr/share/kelvor-project/scenes/$name.kelvor" "./usr/share/doc/kelvor-project/examples/scenes/$name.txt")
done
for path in "${expected[@]}"; do
    packaged_paths | grep -qxF "$path" || fail "the package has no $path"
done
metainfo="$(packaged_paths | grep '^\./usr/share/metainfo/.*\.metainfo\.xml$')" \
    || fail "the package has no AppStream metainfo"
metainfo="${metainfo#.}"

# The changelog's latest entry is this version's, so that a new version needs a new entry.
extracted="$artifacts/extracted"
rm -rf "$extracted"
dpkg-deb -x "$deb" "$extracted"
changelog_version="$(zcat "$extracted/usr/share/doc/kelvor-project/changelog.gz" | dpkg-parsechangelog -l - -S Version)"
[ "$changelog_version" = "$version" ] || fail "the changelog's latest entry is $changelog_version, the package $version"
grep -q "<release version=\"$version\"" "$extracted$metainfo" || fail "the metainfo has no release $version"
# The metainfo names every command the package holds, and no other.
metainfo_binaries="$(sed -n 's|.*<binary>\(.*\)</binary>.*|\1|p' "$extracted$metainfo" | sort)"
packaged_binaries="$(packaged_paths | sed -n 's|^\./usr/bin/\(..*\)$|\1|p' | sort)"
[ "$metainfo_binaries" = "$packaged_binaries" ] \
    || fail "the metainfo names the commands $(echo $metainfo_binaries), the package holds $(echo $packaged_binaries)"
file -b "$extracted/usr/share/icons/hicolor/256x256/apps/kelvor-project.png" | grep -q '^PNG image data, 256 x 256' \
    || fail "the icon's bitmap is not a 256-pixel PNG"
for program in "$extracted"/usr/bin/* "$extracted"/usr/lib/lv2/*/*.so "$extracted"/usr/lib/vst3/*/Contents/*/*.so; do
    file -b "$program" | grep -q ', stripped$' || fail "$(basename "$program") is not stripped"
done
cmp -s "$extracted/usr/share/doc/kelvor-project/examples/first-piece.txt" "$repo/examples/first-piece.txt" \
    || fail "the packaged example script differs from examples/first-piece.txt"
# A packaged scene is a saved state that Python's own XML parser reads, with its balls.
/usr/bin/python3 -c 'import sys, xml.etree.ElementTree as x; r = x.parse(sys.argv[1]).getroot(); sys.exit(r.tag != "KelvorState" or not r.find("Scene").findall("Ball"))' \
    "$extracted/usr/share/kelvor-project/scenes/slow-pentagon.kelvor" || fail "the packaged scene slow-pentagon.kelvor is no scene"

# Lintian: no errors and no warnings. What it still reports are notes (I:): the programs are built
# with the project's compiler flags, not Debian's, so that the package build shares its objects
# with the other builds through ccache (hardening-no-fortify-functions). A warning that has to
# stay belongs in a lintian override in the package, with its reason.
lintian_status=0
lintian --fail-on error,warning --display-info "$deb" >"$artifacts/lintian.txt" 2>&1 || lintian_status=$?
cat "$artifacts/lintian.txt"
! grep -q '^[EW]: ' "$artifacts/lintian.txt" || fail "lintian reports errors or warnings"
[ "$lintian_status" -eq 0 ] || fail "lintian failed with status $lintian_status"

# Install it as a user would, dependencies from the archive.
$sudo apt-get install -y -q "$deb" >"$artifacts/apt-install.log" 2>&1 || {
    cat "$artifacts/apt-install.log" >&2
    fail "apt-get install of the package failed"
}
dpkg -L kelvor-project >"$artifacts/installed-files.txt"
for program in kelvor-project kelvor-render; do
    [ -x "/usr/bin/$program" ] || fail "no /usr/bin/$program after installing"
    [ "$(command -v "$program")" = "/usr/bin/$program" ] || fail "$program runs $(command -v "$program"), not /usr/bin/$program"
done

desktop-file-validate /usr/share/applications/kelvor-project.desktop || fail "desktop-file-validate failed"
appstreamcli validate --no-net "$metainfo" || fail "appstreamcli validate failed"
# The desktop entry names the installed command and icon.
grep -qx 'Exec=kelvor-project' /usr/share/applications/kelvor-project.desktop || fail "the desktop entry runs something else"
grep -qx 'Icon=kelvor-project' /usr/share/applications/kelvor-project.desktop || fail "the desktop entry shows another icon"
# Every command the metainfo names is installed.
while read -r binary; do
    [ -x "/usr/bin/$binary" ] || fail "the metainfo names $binary, which is not installed"
done < <(sed -n 's|.*<binary>\(.*\)</binary>.*|\1|p' "$metainfo")

# The installed application opens its window, as the end-to-end test checks on the built one;
# its screenshots go to a folder emptied first, so that none is left from an earlier run.
rm -rf "$artifacts/window"
window_test()
{
    local status=0
    "$repo/tests/e2e/window_test.sh" /usr/bin/kelvor-project "$artifacts" 2>"$artifacts/window-test.stderr" || status=$?
    cat "$artifacts/window-test.stderr" >&2
    return "$status"
}
if ! window_test; then
    # xdotool's window search dies with an X "BadWindow" error when a window it is looking at is
    # destroyed under it, as the framework's windows can be while the application starts on a
    # loaded machine. That says nothing about the package, so such a run, and only such, is
    # repeated once.
    grep -q 'BadWindow' "$artifacts/window-test.stderr" || fail "the installed application's window test failed"
    echo "The window search met a window that was going away; running the window test again"
    window_test || fail "the installed application's window test failed"
fi

# The installed application's command line answers without a display, before any window would
# open: --help and --version print and succeed, an unknown argument is refused with status 2.
help_text="$(env -u DISPLAY /usr/bin/kelvor-project --help)" || fail "kelvor-project --help exited with status $?"
[[ "$help_text" == "Usage: kelvor-project [--record FILE.mid]"* ]] || fail "kelvor-project --help prints '$help_text'"
app_version="$(env -u DISPLAY /usr/bin/kelvor-project --version)" || fail "kelvor-project --version exited with status $?"
[ "$app_version" = "Kelvor Project $version" ] || fail "kelvor-project --version prints '$app_version'"
status=0
refusal="$(env -u DISPLAY /usr/bin/kelvor-project --no-such-option 2>&1 >/dev/null)" || status=$?
[ "$status" -eq 2 ] || fail "kelvor-project --no-such-option exited with status $status"
[ "$(printf '%s\n' "$refusal" | wc -l)" -eq 1 ] || fail "kelvor-project --no-such-option printed '$refusal'"
echo "kelvor-project --version: $app_version"

render_version="$(env -u DISPLAY /usr/bin/kelvor-render --version)" || fail "kelvor-render --version exited with status $?"
[ "$render_version" = "kelvor-render (Kelvor Project) $version" ] || fail "kelvor-render --version prints '$render_version'"
echo "kelvor-render --version: $render_version"

# The installed kelvor-render renders the packaged example, without a display, into a MIDI file
# that mido (a parser this project did not write) reads, holding the notes it says it wrote.
rendered="$artifacts/first-piece.mid"
rm -f "$rendered"
render_report="$(env -u DISPLAY /usr/bin/kelvor-render --script /usr/share/doc/kelvor-project/examples/first-piece.txt \
    --seconds 60 --out "$rendered")" || fail "kelvor-render failed on the example, status $?"
printf '%s\n' "$render_report" >"$artifacts/render.stdout"
reported="$(printf '%s\n' "$render_report" | sed -n 's/^Wrote .*: \([0-9]*\) notes in .*/\1/p')"
[ -n "$reported" ] || fail "kelvor-render did not say how many notes it wrote: $render_report"
read_notes="$(/usr/bin/python3 - "$rendered" <<'PYTHON'
import sys

import mido

midi = mido.MidiFile(sys.argv[1])
print(sum(1 for track in midi.tracks for message in track if message.type == "note_on"))
PYTHON
)" || fail "mido cannot read the rendered $rendered"
[ "$read_notes" -ge 1 ] || fail "the rendered example holds no note"
[ "$read_notes" -eq "$reported" ] || fail "the rendered example holds $read_notes notes, kelvor-render reported $reported"
echo "kelvor-render: the example rendered to $read_notes notes, read back with mido"

# Both manual pages render without a warning, each names its command, and each describes every
# option its program's --help lists, and no other.
for page in kelvor-project kelvor-render; do
    source="/usr/share/man/man1/$page.1.gz"
    warnings="$(MANWIDTH=80 man --warnings -l "$source" 2>&1 >"$artifacts/$page.man.txt")" || fail "man -l $source failed"
    [ -z "$warnings" ] || fail "man reports for $page: $warnings"
    grep -q "^NAME" "$artifacts/$page.man.txt" || fail "the $page page has no NAME section"
    grep -q "^ *$page " "$artifacts/$page.man.txt" || fail "the $page page does not name $page"
    help_options="$(env -u DISPLAY "/usr/bin/$page" --help | grep -o -- '--[a-z][a-z-]*' | sort -u)"
    page_options="$(zcat "$source" | sed 's/\\-/-/g' | grep -o -- '--[a-z][a-z-]*' | sort -u)"
    [ "$help_options" = "$page_options" ] \
        || fail "the $page page's options ($(echo $page_options)) are not those of its --help ($(echo $help_options))"
done
grep -q 'Kelvor Project.settings' "$artifacts/kelvor-project.man.txt" || fail "the kelvor-project page does not name the settings file"

# The plug-ins where hosts look for them: lilv (the library of the LV2 hosts) finds the LV2 one in
# its default folders, with its name, and the VST3 bundle is in the VST3 folder of the system.
lv2_uri="$(sed -n 's/^set(KELVOR_LV2_URI "\(.*\)")$/\1/p' "$repo/CMakeLists.txt")"
# Other plug-ins may be installed too (a musician's, Ardour's): ours must be among them.
env -u LV2_PATH lv2ls | grep -qxF "$lv2_uri" || fail "lv2ls lists '$(env -u LV2_PATH lv2ls | tr '\n' ' ')', not $lv2_uri"
env -u LV2_PATH lv2info "$lv2_uri" | grep -q "Name: *Kelvor Project$" || fail "lv2info does not name the installed plug-in"
[ -f "/usr/lib/vst3/Kelvor Project.vst3/Contents/x86_64-linux/Kelvor Project.so" ] || fail "no VST3 bundle in /usr/lib/vst3"
echo "plug-ins: $lv2_uri listed by lv2ls; the VST3 bundle in /usr/lib/vst3"

# Purge, then nothing the package installed is left: no file, and no folder that no other
# package holds.
$sudo apt-get purge -y -q kelvor-project >"$artifacts/apt-purge.log" 2>&1 || fail "apt-get purge failed"
! dpkg-query -W -f='${Status}' kelvor-project 2>/dev/null | grep -q "ok installed" || fail "kelvor-project is still installed"
left=()
while read -r path; do
    if [ -d "$path" ]; then
        dpkg-query -S "$path" >/dev/null 2>&1 || left+=("$path/")
    elif [ -e "$path" ] || [ -L "$path" ]; then
        left+=("$path")
    fi
done <"$artifacts/installed-files.txt"
[ "${#left[@]}" -eq 0 ] || fail "left behind after the purge: ${left[*]}"

echo "PASS: $(basename "$deb"): lintian without errors, desktop entry and metainfo valid, installed, window opened, command lines answered without a display, example rendered, manual pages rendered, plug-ins found by the LV2 host library, purged without a trace"
