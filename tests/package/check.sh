#!/usr/bin/env bash
# Checks a built kelvor-project package: what it holds, lintian, the validators of the desktop
# entry and the AppStream metainfo, and then, installed on this machine, the application's window,
# kelvor-render, the manual pages, and a purge that leaves none of its files behind.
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
for library in libc6 libstdc++6 libasound2 libfreetype6; do
    [[ ", $depends," == *", $library ("* ]] || fail "Depends lacks a versioned $library: $depends"
done
echo "Depends: $depends"

# The files every installation must have.
dpkg-deb -c "$deb" >"$artifacts/contents.txt"
expected=(
    ./usr/bin/kelvor-project
    ./usr/share/applications/kelvor-project.desktop
    ./usr/share/icons/hicolor/scalable/apps/kelvor-project.svg
    ./usr/share/icons/hicolor/256x256/apps/kelvor-project.png
    ./usr/share/man/man1/kelvor-project.1.gz
    ./usr/share/doc/kelvor-project/copyright
    ./usr/share/doc/kelvor-project/changelog.gz
)
for path in "${expected[@]}"; do
    awk '{ print $6 }' "$artifacts/contents.txt" | grep -qxF "$path" || fail "the package has no $path"
done
metainfo="$(awk '{ print $6 }' "$artifacts/contents.txt" | grep '^\./usr/share/metainfo/.*\.metainfo\.xml$')" \
    || fail "the package has no AppStream metainfo"
metainfo="${metainfo#.}"
# kelvor-render comes with its page, or, in a build that does not have it yet, neither comes.
has_render=no
awk '{ print $6 }' "$artifacts/contents.txt" | grep -qxF ./usr/bin/kelvor-render && has_render=yes
has_render_page=no
awk '{ print $6 }' "$artifacts/contents.txt" | grep -qxF ./usr/share/man/man1/kelvor-render.1.gz && has_render_page=yes
[ "$has_render" = "$has_render_page" ] || fail "kelvor-render installed: $has_render, its manual page: $has_render_page"

# The changelog's latest entry is this version's, so that a new version needs a new entry.
extracted="$artifacts/extracted"
rm -rf "$extracted"
dpkg-deb -x "$deb" "$extracted"
changelog_version="$(zcat "$extracted/usr/share/doc/kelvor-project/changelog.gz" | dpkg-parsechangelog -l - -S Version)"
[ "$changelog_version" = "$version" ] || fail "the changelog's latest entry is $changelog_version, the package $version"
grep -q "<release version=\"$version\"" "$extracted$metainfo" || fail "the metainfo has no release $version"
file -b "$extracted/usr/share/icons/hicolor/256x256/apps/kelvor-project.png" | grep -q '^PNG image data, 256 x 256' \
    || fail "the icon's bitmap is not a 256-pixel PNG"
for program in "$extracted"/usr/bin/*; do
    file -b "$program" | grep -q ', stripped$' || fail "$(basename "$program") is not stripped"
done

# Lintian: no errors and no warnings. What it still reports are notes (I:): the program is built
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
[ -x /usr/bin/kelvor-project ] || fail "no /usr/bin/kelvor-project after installing"

desktop-file-validate /usr/share/applications/kelvor-project.desktop || fail "desktop-file-validate failed"
appstreamcli validate --no-net "$metainfo" || fail "appstreamcli validate failed"
# The desktop entry names the installed command and icon.
grep -qx 'Exec=kelvor-project' /usr/share/applications/kelvor-project.desktop || fail "the desktop entry runs something else"
grep -qx 'Icon=kelvor-project' /usr/share/applications/kelvor-project.desktop || fail "the desktop entry shows another icon"
# Every command the metainfo names is installed.
while read -r binary; do
    [ -x "/usr/bin/$binary" ] || fail "the metainfo names $binary, which is not installed"
done < <(sed -n 's|.*<binary>\(.*\)</binary>.*|\1|p' "$metainfo")

# The installed application opens its window, as the end-to-end test checks on the built one.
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

if [ "$has_render" = yes ]; then
    render_version="$(kelvor-render --version)" || fail "kelvor-render --version failed"
    [[ "$render_version" == *"$version"* ]] || fail "kelvor-render --version prints '$render_version'"
    echo "kelvor-render --version: $render_version"
fi

# Both manual pages render without a warning, and each names its command; kelvor-render's from
# the source tree while the package does not hold it.
for page in kelvor-project kelvor-render; do
    source="/usr/share/man/man1/$page.1.gz"
    [ -e "$source" ] || [ "$page" != kelvor-render ] || source="$repo/packaging/$page.1"
    warnings="$(MANWIDTH=80 man --warnings -l "$source" 2>&1 >"$artifacts/$page.man.txt")" || fail "man -l $source failed"
    [ -z "$warnings" ] || fail "man reports for $page: $warnings"
    grep -q "^NAME" "$artifacts/$page.man.txt" || fail "the $page page has no NAME section"
    grep -q "^ *$page " "$artifacts/$page.man.txt" || fail "the $page page does not name $page"
done
grep -q 'Kelvor Project.settings' "$artifacts/kelvor-project.man.txt" || fail "the kelvor-project page does not name the settings file"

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

echo "PASS: $(basename "$deb"): lintian without errors, desktop entry and metainfo valid, installed, window opened, manual pages rendered, purged without a trace"
