# Shared helpers for the end-to-end tests: a private X server, the application in it, and the
# means to look at it and drive it as a user would.
# Usage: source this file, then call e2e_start "<app binary>" "<artifact dir>".

set -euo pipefail

E2E_DIR="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
SCREEN_WIDTH=1280
SCREEN_HEIGHT=1024
# The framework draws the window's title bar (26 pixels) and a one-pixel border around it.
TITLE_BAR_HEIGHT=26
BORDER=1

# How long a wait for something to show on the screen may take: far longer than it ever takes, and
# four times that for the sanitized application, which runs several times slower.
SCREEN_WAIT_SECONDS=30
[ -z "${ASAN_OPTIONS:-}" ] || SCREEN_WAIT_SECONDS=120

fail()
{
    echo "FAIL: $*" >&2
    [ -n "${ARTIFACTS:-}" ] && [ -n "${DISPLAY:-}" ] && import -window root "$ARTIFACTS/failure.png" 2>/dev/null || true
    exit 1
}

e2e_cleanup()
{
    [ -n "${APP_PID:-}" ] && kill "$APP_PID" 2>/dev/null || true
    [ -n "${WM_PID:-}" ] && kill "$WM_PID" 2>/dev/null || true
    [ -n "${XVFB_PID:-}" ] && kill "$XVFB_PID" 2>/dev/null || true
    [ -n "${APP_HOME:-}" ] && rm -rf "$APP_HOME"
    return 0
}

# Starts Xvfb on a free display with a window manager, and makes a fresh home folder.
e2e_start_display()
{
    ARTIFACTS="$1"
    mkdir -p "$ARTIFACTS"
    trap e2e_cleanup EXIT

    local displayFile
    displayFile="$(mktemp)"
    Xvfb -displayfd 3 -screen 0 "${SCREEN_WIDTH}x${SCREEN_HEIGHT}x24" -nolisten tcp 3>"$displayFile" 2>"$ARTIFACTS/xvfb.log" &
    XVFB_PID=$!

    for _ in $(seq 100); do
        [ -s "$displayFile" ] && break
        sleep 0.1
    done
    [ -s "$displayFile" ] || fail "Xvfb did not start"
    export DISPLAY=":$(head -n1 "$displayFile")"
    rm -f "$displayFile"

    LANG=C twm -f "$E2E_DIR/twmrc" >"$ARTIFACTS/twm.log" 2>&1 &
    WM_PID=$!

    APP_HOME="$(mktemp -d)"
}

# Launches the application (with any further arguments) with the fresh home folder and waits for
# its main window, the triangle of a fresh start drawn.
# With E2E_AS_OTHER_USER set, root runs it as the unprivileged user "nobody", for whom file
# permissions hold.
e2e_launch_app()
{
    local app="$1"
    local as_user=()
    local lsan_options="${LSAN_OPTIONS:-}" ubsan_options="${UBSAN_OPTIONS:-}"
    if [ -n "${E2E_AS_OTHER_USER:-}" ] && [ "$(id -u)" -eq 0 ]; then
        # Somewhere nobody can read the program (and any sanitizer suppressions) and write its home.
        cp "$app" "$APP_HOME/kelvor"
        app="$APP_HOME/kelvor"
        lsan_options="$(readable_suppressions "$lsan_options" lsan)"
        ubsan_options="$(readable_suppressions "$ubsan_options" ubsan)"
        chown -R nobody:nogroup "$APP_HOME"
        as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
    fi
    # Under AddressSanitizer, unwind fully on every allocation: the X libraries the framework loads
    # have no frame pointers, and the leak suppressions need the framework's frames above them.
    local asan_options="${ASAN_OPTIONS:-}"
    [ -z "$asan_options" ] || asan_options="$asan_options:fast_unwind_on_malloc=0"
    # The window reopens with the scene it was closed with; the tests start from the fresh triangle,
    # but for those that set E2E_KEEP_SCENE.
    local settings="$APP_HOME/.config/Kelvor Project.settings"
    if [ -z "${E2E_KEEP_SCENE:-}" ] && [ -f "$settings" ]; then
        sed -i '/name="filterState"/d' "$settings"
    fi
    # When it was started, in nanoseconds: the moment its own clocks start from, near enough.
    APP_LAUNCHED_NS=$(date +%s%N)
    HOME="$APP_HOME" ASAN_OPTIONS="$asan_options" LSAN_OPTIONS="$lsan_options" UBSAN_OPTIONS="$ubsan_options" \
        "${as_user[@]}" "$app" "${@:2}" >"$ARTIFACTS/app.stdout" 2>"$ARTIFACTS/app.stderr" &
    APP_PID=$!

    WINDOW_ID="$(wait_for_window '^Kelvor Project$')" || fail "no window titled 'Kelvor Project' appeared"
    expect_on_screen "launched.png" "the window's first paint" window_painted
}

# The main window has been painted where it now lies: the triangle's top side (row 190) is drawn,
# or with E2E_KEEP_SCENE, whatever scene it reopened with, the count line.
# Sets WINDOW_X, WINDOW_Y, WINDOW_WIDTH, WINDOW_HEIGHT and the editor's corner, EDITOR_X, EDITOR_Y.
window_painted()
{
    read -r WINDOW_X WINDOW_Y WINDOW_WIDTH WINDOW_HEIGHT < <(window_geometry "$WINDOW_ID")
    EDITOR_X=$((WINDOW_X + BORDER))
    EDITOR_Y=$((WINDOW_Y + BORDER + TITLE_BAR_HEIGHT))
    if [ -n "${E2E_KEEP_SCENE:-}" ]; then
        local text
        text="$(read_text "$1" 10 400 260 30)"
        SAW="the count line '$text'"
        [[ "$text" == "Number of balls: "* ]]
        return
    fi
    pixel_is 250 190 8080E6 "$1"
}

# Copies the suppressions file named in sanitizer options ($1) into the home folder, where another
# user can read it, and prints the options naming the copy.
readable_suppressions()
{
    local options="$1" name="$2" file
    file="$(echo "$options" | grep -o 'suppressions=[^:]*' | cut -d= -f2)" || true
    if [ -n "$file" ]; then
        cp "$file" "$APP_HOME/$name.supp"
        options="${options//$file/$APP_HOME/$name.supp}"
    fi
    echo "$options"
}

# Prints "x y width height" of a window, in screen pixels.
window_geometry()
{
    local x y width height
    eval "$(xdotool getwindowgeometry --shell "$1")"
    echo "$X $Y $WIDTH $HEIGHT"
}

screenshot()
{
    import -window root "$ARTIFACTS/$1"
}

# Prints the colour of one pixel of a screenshot as RRGGBB.
pixel()
{
    convert "$ARTIFACTS/$1" -format "%[hex:p{$2,$3}]" info: | cut -c1-6
}

# Clicks at a position in editor pixels.
click_editor()
{
    xdotool mousemove "$((EDITOR_X + $1))" "$((EDITOR_Y + $2))"
    sleep 0.05
    xdotool click 1
}

# Waits up to SCREEN_WAIT_SECONDS for the application to exit, and sets APP_EXIT_STATUS to its exit
# status.
# (Called directly, not in $(...): only this shell can wait for its own child.)
wait_for_exit()
{
    local deadline=$((SECONDS + SCREEN_WAIT_SECONDS))
    while kill -0 "$APP_PID" 2>/dev/null; do
        [ "$SECONDS" -lt "$deadline" ] || fail "the application did not quit"
        sleep 0.2
    done
    APP_EXIT_STATUS=0
    wait "$APP_PID" || APP_EXIT_STATUS=$?
    APP_PID=""
}

# Presses the close button at the right-hand end of the framework's title bar.
press_close_button()
{
    xdotool mousemove "$((WINDOW_X + WINDOW_WIDTH - BORDER - TITLE_BAR_HEIGHT / 2))" "$((WINDOW_Y + BORDER + TITLE_BAR_HEIGHT / 2))"
    # As a hand would: the pointer rests on the button a moment before it clicks.
    sleep 0.2
    xdotool click 1
}

# Waits for a visible window whose title matches $1 (for up to $2 seconds, SCREEN_WAIT_SECONDS by default) and
# prints its id. Searched for again and again rather than with --sync, which gives up with an X
# error when a window it is looking at goes away meanwhile.
wait_for_window()
{
    local deadline=$((SECONDS + ${2:-$SCREEN_WAIT_SECONDS})) window=""
    while [ "$SECONDS" -lt "$deadline" ]; do
        window="$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n1)" || true
        [ -n "$window" ] && echo "$window" && return 0
        sleep 0.1
    done
    return 1
}

# Succeeds when no visible window's title matches $1.
no_window()
{
    ! xdotool search --onlyvisible --name "$1" >/dev/null 2>&1
}

# Prints the titles of the application's visible top-level windows, one a line.
visible_window_titles()
{
    xdotool search --onlyvisible --pid "$APP_PID" 2>/dev/null | while read -r window; do
        xdotool getwindowname "$window"
    done
}

# Opens the title bar's "Options" menu and picks the item at the given row (0 for the first).
choose_option()
{
    local rows=("Audio/MIDI Settings..." "Save current state..." "Load a saved state..." "Reset to default state"
        "Clock: free, a tick every 60 ms" "Clock: MIDI clock from the MIDI input")
    # The button acts on mouse-down and lies at x 8, y 6 of the title bar, 60 pixels wide.
    xdotool mousemove "$((WINDOW_X + BORDER + 38))" "$((WINDOW_Y + BORDER + 13))" click 1
    local menu
    menu="$(wait_for_window '^menu$')" || fail "the Options menu did not open"
    sleep 0.3
    local mx my mw mh
    read -r mx my mw mh < <(window_geometry "$menu")
    # Rows are 22 pixels high after a 1-pixel border; separators are 10 pixels high. The example
    # scenes' submenu lies between the reset and the clocks.
    local offsets=(12 44 66 98 152 174)
    local index
    for index in "${!rows[@]}"; do
        [ "${rows[$index]}" = "$1" ] && break
    done
    [ "${rows[$index]}" = "$1" ] || fail "no menu item '$1'"
    click_until "$((mx + mw / 2))" "$((my + ${offsets[$index]}))" no_window '^menu$' \
        || fail "the menu item '$1' did not respond"
}

# Prints the row, from the top of menu window $1, of its item that reads $2 (shot into $3), once
# the menu is drawn; nothing if it never shows the item.
menu_row()
{
    local mx my mw mh row="" deadline=$((SECONDS + SCREEN_WAIT_SECONDS))
    while [ -z "$row" ] && [ "$SECONDS" -lt "$deadline" ]; do
        read -r mx my mw mh < <(window_geometry "$1")
        import -window root -crop "${mw}x${mh}+${mx}+${my}" +repage "$ARTIFACTS/$3"
        row="$("$E2E_DIR/list_row.py" "$ARTIFACTS/$3" "$2")"
    done
    echo "$row"
}

# Opens the title bar's "Options" menu, opens its submenu $1 and picks the item that reads $2.
choose_in_submenu()
{
    local menu submenu row mx my mw mh
    xdotool mousemove "$((WINDOW_X + BORDER + 38))" "$((WINDOW_Y + BORDER + 13))" click 1
    menu="$(wait_for_window '^menu$')" || fail "the Options menu did not open"
    row="$(menu_row "$menu" "$1" "options-menu.png")"
    [ -n "$row" ] || fail "the Options menu has no item '$1' (see options-menu.png)"
    read -r mx my mw mh < <(window_geometry "$menu")
    # The submenu opens beside its item, as a second window of the same name.
    second_menu() { submenu="$(xdotool search --onlyvisible --name '^menu$' 2>/dev/null | grep -vx "$menu" | head -n1)"; [ -n "$submenu" ]; }
    click_until "$((mx + mw / 2))" "$((my + row))" second_menu || fail "the submenu '$1' did not open"
    row="$(menu_row "$submenu" "$2" "submenu.png")"
    [ -n "$row" ] || fail "the submenu '$1' has no item '$2' (see submenu.png)"
    read -r mx my mw mh < <(window_geometry "$submenu")
    click_until "$((mx + mw / 2))" "$((my + row))" no_window '^menu$' || fail "the item '$2' of '$1' did not respond"
}

# Succeeds when the file dialog titled $1 has closed or asks whether to overwrite the file.
file_dialog_answered()
{
    no_window "^$1\$" || ! no_window '^File already exists$'
}

# Clicks the screen point $1,$2 until the command that follows succeeds, up to three times. On a
# loaded machine a window may ignore a click that comes before it has seen the pointer arrive;
# each click gets two seconds to take effect before the next.
click_until()
{
    local x="$1" y="$2"
    shift 2
    xdotool mousemove "$x" "$y"
    for _ in 1 2 3; do
        sleep 0.3
        xdotool click 1
        for _ in $(seq 1 10); do
            sleep 0.2
            "$@" && return 0
        done
    done
    return 1
}

# Presses key $2 with the pointer on the window titled $1 until the window closes, up to three
# times. A question's buttons answer to keys wherever they are drawn: on a loaded machine the
# framework may draw a just-mapped question laid out for a larger window than the one it got, with
# its buttons cut off, for seconds.
press_in_window_until_closed()
{
    for _ in 1 2 3; do
        wait_for_window "$1" 2 >/dev/null || return 0
        point_at_window "$1"
        xdotool key "$2"
        for _ in $(seq 1 15); do
            sleep 0.2
            no_window "$1" && return 0
        done
    done
    return 1
}

# In the framework's own file dialog titled $1, types the path $2 into the file name box and sets
# CONFIRM_X and CONFIRM_Y to the confirm button in the bottom-right corner.
enter_file_name()
{
    local dialog
    dialog="$(wait_for_window "^$1\$")" || fail "no '$1' dialog"
    sleep 0.5
    local dx dy dw dh
    read -r dx dy dw dh < <(window_geometry "$dialog")
    xdotool mousemove "$((dx + dw / 2))" "$((dy + dh - 63))" click 1
    xdotool key ctrl+a
    xdotool type --delay 5 "$2"
    xdotool key Return
    sleep 0.5
    CONFIRM_X=$((dx + dw - 55))
    CONFIRM_Y=$((dy + dh - 24))
}

# In the framework's own file dialog titled $1, chooses the file $2 with the confirm button.
choose_file()
{
    enter_file_name "$1" "$2"
    click_until "$CONFIRM_X" "$CONFIRM_Y" file_dialog_answered "$1" \
        || fail "the '$1' dialog did not take the file"
}

# Reads one line of text in a rectangle of a screenshot (x y width height, screen pixels) as a
# person would: enlarged, dark text on light, through OCR.
read_screen_text()
{
    local shot="$1" x="$2" y="$3" width="$4" height="$5"
    convert "$ARTIFACTS/$shot" -crop "${width}x${height}+${x}+${y}" +repage \
        -resize 400% -colorspace Gray -negate -threshold 50% "$ARTIFACTS/ocr-input.png"
    tesseract "$ARTIFACTS/ocr-input.png" - --psm 7 2>/dev/null | head -n1
}

# Prints the colour (RRGGBB) of an editor pixel in a screenshot.
editor_pixel()
{
    pixel "$1" "$((EDITOR_X + $2))" "$((EDITOR_Y + $3))"
}

# Whether a colour is within 3 of another on every channel (edges are anti-aliased).
colour_near()
{
    local actual="$1" expected="$2" channel
    for channel in 0 2 4; do
        local a=$((16#${actual:channel:2})) e=$((16#${expected:channel:2}))
        [ $((a > e ? a - e : e - a)) -le 3 ] || return 1
    done
}

# Takes screenshot $2 again and again, for up to $1 seconds, until the check that follows (a
# command, given the screenshot's name as its last argument) passes on it: the window shows a
# change a moment after it happens, later on a loaded machine. The check sets SAW to what it found.
screen_shows()
{
    local deadline=$((SECONDS + $1)) shot="$2"
    shift 2
    SAW="nothing"
    until screenshot "$shot" && "$@" "$shot"; do
        [ "$SECONDS" -lt "$deadline" ] || return 1
        sleep 0.2
    done
}

# Waits as screen_shows does, for up to SCREEN_WAIT_SECONDS, for screenshot $1 to pass the check
# that follows; if it never does, the test fails naming $2 and what was seen last.
expect_on_screen()
{
    local shot="$1" what="$2"
    shift 2
    screen_shows "$SCREEN_WAIT_SECONDS" "$shot" "$@" \
        || fail "$what: after ${SCREEN_WAIT_SECONDS} s the screen shows $SAW (last in $shot)"
}

# Presses key $1 until screenshot $2 passes the check that follows, up to three times, and fails
# naming $3 if it never does: a key pressed as a menu closes may go to the closing menu, not the
# window. Only for a key that does the same when pressed again.
press_key_until_shown()
{
    local key="$1" shot="$2" what="$3"
    shift 3
    for _ in 1 2 3; do
        press_keys "$key"
        screen_shows "$((SCREEN_WAIT_SECONDS / 3))" "$shot" "$@" && return 0
    done
    fail "$what: after key $key, three times, the screen shows $SAW (last in $shot)"
}

# For what must stay as it is, once expect_on_screen has seen it: takes screenshot $1 ten times
# over two seconds or more and fails naming $2 if the check that follows fails on any of them.
expect_held_on_screen()
{
    local shot="$1" what="$2"
    shift 2
    for _ in $(seq 1 10); do
        sleep 0.2
        screenshot "$shot"
        "$@" "$shot" || fail "$what: the screen changed to show $SAW (in $shot)"
    done
}

# Checks for expect_on_screen and expect_held_on_screen; each takes the screenshot's name last.
# The editor pixel $1,$2 is near colour $3.
pixel_is()
{
    local colour
    colour="$(editor_pixel "$4" "$1" "$2")"
    SAW="#$colour at $1,$2"
    colour_near "$colour" "$3"
}

# The editor pixel $1,$2 is not near colour $3.
pixel_is_not()
{
    ! pixel_is "$@"
}

# The line of text in the screen rectangle $2 (x y width height) reads $1.
screen_text_is()
{
    local text
    text="$(read_screen_text "$6" "$2" "$3" "$4" "$5")"
    SAW="'$text' at $2,$3"
    [ "$text" = "$1" ]
}

# Reads one line of text in a rectangle of the editor, in editor pixels.
read_text()
{
    read_screen_text "$1" "$((EDITOR_X + $2))" "$((EDITOR_Y + $3))" "$4" "$5"
}

# The line of text in the editor rectangle $2 (x y width height) reads $1.
text_is()
{
    screen_text_is "$1" "$((EDITOR_X + $2))" "$((EDITOR_Y + $3))" "$4" "$5" "$6"
}

# The count line reads "Number of balls: $1".
count_is()
{
    text_is "Number of balls: $1" 10 400 260 30 "$2"
}

# Whether, within $2 seconds, no visible window's title matches $1.
window_gone_within()
{
    local deadline=$((SECONDS + $2))
    until no_window "$1"; do
        [ "$SECONDS" -lt "$deadline" ] || return 1
        sleep 0.2
    done
}

# Waits, for up to SCREEN_WAIT_SECONDS, until no visible window's title matches $1.
wait_for_window_gone()
{
    window_gone_within "$1" "$SCREEN_WAIT_SECONDS" || fail "window '$1' is still open"
}

# Waits (for up to SCREEN_WAIT_SECONDS) until the window with the keyboard focus is $1: its id, or with
# "getwindowpid" as $3 its process. When a window above closes, the focus is on none for a moment
# until the window manager hands it on; keys typed then go nowhere, as a user's would.
wait_for_focus()
{
    local deadline=$((SECONDS + SCREEN_WAIT_SECONDS))
    until [ "$(xdotool getwindowfocus "${@:3}" 2>/dev/null)" = "$1" ]; do
        [ "$SECONDS" -lt "$deadline" ] || fail "$2: the keyboard focus is on '$(xdotool getwindowfocus "${@:3}" 2>/dev/null)', not on $1"
        sleep 0.1
    done
}

# Presses keys in the window that has the focus, as a user would: once one of the application's
# windows has it.
press_keys()
{
    [ -z "${APP_PID:-}" ] || wait_for_focus "$APP_PID" "keys $*" getwindowpid
    xdotool key --delay 100 "$@"
    sleep 0.5
}

# Opens a drop-down list at an editor point, moves down its items with the arrow key the given
# number of times and picks the item reached, as a user can, then waits until the box shows the
# item $4 in its text, which starts at editor x $5 and is $6 pixels wide. The first press reaches
# the first item, or, when an item is chosen already, the one after it. The keys reach the list
# through the main window, which keeps the X focus; a list only just opened on a loaded machine
# may not take them yet, and stays open. Then it is closed and opened again, up to three times,
# unless the box shows the item by then.
choose_in_box()
{
    local downs=() attempt
    for _ in $(seq 1 "$3"); do downs+=(Down); done
    for attempt in 1 2 3; do
        click_editor "$1" "$2"
        wait_for_window '^menu$' >/dev/null || fail "the list at $1,$2 did not open"
        wait_for_focus "$APP_PID" "the list at $1,$2" getwindowpid
        xdotool key --delay 50 "${downs[@]}" Return
        window_gone_within '^menu$' "$((SCREEN_WAIT_SECONDS / 4))" && break
        xdotool key Escape
        wait_for_window_gone '^menu$'
        screenshot "box-$1-$2.png"
        text_is "$4" "$5" "$(($2 - 8))" "$6" 16 "box-$1-$2.png" && break
        [ "$attempt" -lt 3 ] || fail "the list at $1,$2 took no keys, three times"
        echo "the list at $1,$2 took no keys; opening it again"
    done
    expect_on_screen "box-$1-$2.png" "the box at $1,$2 after choosing '$4'" text_is "$4" "$5" "$(($2 - 8))" "$6" 16
}

# How many "Note: " lines the application has printed so far.
note_lines()
{
    grep -c '^Note: ' "$ARTIFACTS/app.stdout" || true
}

# Waits, for up to SCREEN_WAIT_SECONDS, until the application has printed at least this many
# "Note: " lines (a loaded machine may take a while to handle a click), then a moment more for a
# line too many; the caller checks the exact count.
wait_for_note_lines()
{
    local deadline=$((SECONDS + SCREEN_WAIT_SECONDS))
    while [ "$(note_lines)" -lt "$1" ] && [ "$SECONDS" -lt "$deadline" ]; do
        sleep 0.1
    done
    sleep 0.2
}

# Moves the pointer onto the middle of a window: the window manager gives the keyboard to the
# window under the pointer.
point_at_window()
{
    local window x y width height
    window="$(wait_for_window "$1")" || fail "no window '$1' to point at"
    read -r x y width height < <(window_geometry "$window")
    xdotool mousemove "$((x + width / 2))" "$((y + height / 2))"
    sleep 0.3
}

# Presses "Cancel" in the framework's own file dialog titled $1 until the dialog closes (a loaded
# machine may miss a click that comes before the pointer is seen to arrive).
cancel_file_dialog()
{
    local dialog dx dy dw dh
    dialog="$(wait_for_window "^$1\$")" || fail "no '$1' dialog"
    read -r dx dy dw dh < <(window_geometry "$dialog")
    click_until "$((dx + dw - 148))" "$((dy + dh - 24))" no_window "^$1\$" || fail "the '$1' dialog did not cancel"
}

# Opens the drop-down list at an editor point and clicks the item that reads $3, found in the open
# list by its text, not by its place: the items a device list holds depend on the system. Waits
# until the box shows it, its text starting at editor x $4 and $5 pixels wide.
choose_in_box_by_text()
{
    local x="$1" y="$2" text="$3" menu mx my mw mh row="" deadline
    click_editor "$x" "$y"
    menu="$(wait_for_window '^menu$')" || fail "the list at $x,$y did not open"
    deadline=$((SECONDS + SCREEN_WAIT_SECONDS))
    # The list may be drawn a moment after it opens.
    while [ -z "$row" ] && [ "$SECONDS" -lt "$deadline" ]; do
        read -r mx my mw mh < <(window_geometry "$menu")
        import -window root -crop "${mw}x${mh}+${mx}+${my}" +repage "$ARTIFACTS/list-$x-$y.png"
        row="$("$E2E_DIR/list_row.py" "$ARTIFACTS/list-$x-$y.png" "$text")"
    done
    [ -n "$row" ] || fail "the list at $x,$y has no item '$text' (last in list-$x-$y.png)"
    # A list only just under the pointer may miss the click (the pointer's arrival is what
    # highlights the item): clicked again while it stays open.
    xdotool mousemove "$((mx + mw / 2))" "$((my + row))"
    for _ in 1 2 3; do
        sleep 0.2
        xdotool click 1
        window_gone_within '^menu$' "$((SCREEN_WAIT_SECONDS / 6))" && break
    done
    wait_for_window_gone '^menu$'
    expect_on_screen "box-$x-$y.png" "the box at $x,$y after choosing '$text'" text_is "$text" "$4" "$((y - 8))" "$5" 16
}
