#!/usr/bin/env bash
# A user plays the instrument in its window: clicks drop balls, keys rebuild the polygon and show
# the help, the boxes choose scale, key and channels, and "Reset to default state" starts afresh.
source "$(dirname "$0")/lib.sh"

app="$1"
e2e_start_display "$2/play"
e2e_launch_app "$app"

kinematic_blue="8080E6"
names_in_f_sharp_major=" F# G# A# B C# D# F "

# Reads the count line until it shows the expected count, for up to about 5 seconds: the window
# repaints a moment after what changed the count.
expect_count()
{
    local text
    for _ in $(seq 1 10); do
        screenshot "$2"
        text="$(read_text "$2" 10 400 260 30)"
        [ "$text" = "Number of balls: $1" ] && return 0
        sleep 0.3
    done
    fail "$3: the count line reads '$text'"
}

# A click inside the triangle drops one ball and prints one note.
click_editor 250 250
wait_for_note_lines 1
[ "$(note_lines)" -eq 1 ] || fail "a click inside printed $(note_lines) note lines"
expect_count 1 "one-ball.png" "after a click inside"

# A click outside it does nothing.
click_editor 450 300
sleep 0.3
[ "$(note_lines)" -eq 1 ] || fail "a click outside printed a note"

# Key 5, with no click first, shows a pentagon: its flat top at pixel row 152, none at 190.
press_keys 5
expect_count 0 "pentagon.png" "after key 5"
expect_colour "$(editor_pixel pentagon.png 250 152)" "$kinematic_blue" "the pentagon's top side"
expect_not_colour "$(editor_pixel pentagon.png 250 190)" "$kinematic_blue" "the triangle's top side, which should be gone,"

# H opens the help; keys do nothing while it is open; Escape closes it; H opens it again.
press_keys h
help="$(wait_for_window '^Kelvor Information$')" || fail "H opened no window titled 'Kelvor Information'"
# The help text starts 20 pixels inside the screen, below the 26-pixel title bar. A window only
# just mapped may not have its size or its drawing yet: look again for up to about 5 seconds.
for _ in $(seq 10); do
    screenshot "help.png"
    read -r hx hy hw hh < <(window_geometry "$help")
    help_text="$(read_screen_text help.png $((hx + 21)) $((hy + 106)) 120 20)"
    [ "$hw" -eq 302 ] && [ "$hh" -eq 328 ] && [ "$help_text" = "Controls:" ] && break
    sleep 0.5
done
[ "$hw" -eq 302 ] && [ "$hh" -eq 328 ] || fail "the help window is ${hw}x${hh}, not fitted to its 300 x 300 screen"
[ "$help_text" = "Controls:" ] || fail "the help does not begin with 'Controls:' but '$help_text'"
# Keys with the pointer over the main window, then over the help: neither reaches the editor.
press_keys 7 r
wait_for_window '^Kelvor Information$' >/dev/null || fail "keys 7 and R closed the help"
point_at_window '^Kelvor Information$'
press_keys 7 r Escape
wait_for_window_gone '^Kelvor Information$'
screenshot "after-help.png"
expect_colour "$(editor_pixel after-help.png 250 152)" "$kinematic_blue" "the pentagon after keys pressed over the help"
wait_for_focus "$WINDOW_ID" "after the help closed"
press_keys h
wait_for_window '^Kelvor Information$' >/dev/null || fail "H, pressed again in the main window, opened no help"
point_at_window '^Kelvor Information$'
press_keys Escape
wait_for_window_gone '^Kelvor Information$'

# The boxes: with no MIDI devices the device lists offer nothing; the others take a choice.
click_editor 183 10
wait_for_window '^menu$' >/dev/null || fail "the Midi in list did not open"
screenshot "midi-in-list.png"
press_keys Escape
choose_in_box 433 10 3   # input channel 3
choose_in_box 433 30 10  # output channel 10
choose_in_box 183 490 1  # scale: from random to major
choose_in_box 340 490 7  # key: F#
screenshot "boxes.png"
[ "$(read_text boxes.png 367 22 70 16)" = "10" ] || fail "the output channel box does not show 10"
[ "$(read_text boxes.png 117 482 90 16)" = "major" ] || fail "the scale box does not show major"

# Now every click plays a note of F# major.
before="$(note_lines)"
for x in 230 250 270 240 260; do
    click_editor "$x" 260
    sleep 0.2
done
wait_for_note_lines $((before + 5))
[ "$(note_lines)" -eq $((before + 5)) ] || fail "five clicks printed $(($(note_lines) - before)) note lines"
while read -r line; do
    name="$(echo "$line" | sed -E 's/^Note: ([A-G]#?)[0-9]+, [0-9]+$/\1/')"
    [[ "$names_in_f_sharp_major" == *" $name "* ]] || fail "'$line' is not in F# major"
done < <(grep '^Note: ' "$ARTIFACTS/app.stdout" | tail -n 5)
expect_count 5 "five-balls.png" "after five clicks"

# "Reset to default state" brings a fresh editor: no balls, a triangle, the scale back to random.
choose_option "Reset to default state"
expect_count 0 "reset.png" "after the reset"
expect_colour "$(editor_pixel reset.png 250 190)" "$kinematic_blue" "the triangle after the reset"
[ "$(read_text reset.png 117 482 90 16)" = "random" ] || fail "the scale box does not show random after the reset"

# And the fresh editor has the keyboard at once.
press_keys 4
expect_pixel_leaves_colour square.png 250 190 "$kinematic_blue" "the triangle's top side after key 4"

grep -v '^ALSA lib\|^$' "$ARTIFACTS/app.stderr" >"$ARTIFACTS/unexpected-stderr.txt" || true
[ ! -s "$ARTIFACTS/unexpected-stderr.txt" ] || fail "unexpected errors: $(cat "$ARTIFACTS/unexpected-stderr.txt")"
echo "PASS: clicks, keys, help window, boxes and reset behave as a player expects"
