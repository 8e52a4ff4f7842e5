#!/usr/bin/env bash
# A user plays the instrument in its window: clicks drop balls, keys rebuild the polygon and show
# the help, the boxes choose scale, key and channels, and "Reset to default state" starts afresh.
source "$(dirname "$0")/lib.sh"

app="$1"
e2e_start_display "$2/play"
e2e_launch_app "$app"

kinematic_blue="8080E6"
names_in_f_sharp_major=" F# G# A# B C# D# F "
names_in_f_sharp_blues=" F# A B C C# E "

# An empty pentagon: the count line reads 0, the flat top side is at pixel row 152, none at 190.
pentagon_shown()
{
    count_is 0 "$1" || return 1
    pixel_is 250 152 "$kinematic_blue" "$1" || { SAW="no top side at row 152: $SAW"; return 1; }
    pixel_is_not 250 190 "$kinematic_blue" "$1" || { SAW="the triangle's top side: $SAW"; return 1; }
}

# The help window, 300 x 300 inside its frame, begins with "Controls:" 20 pixels inside, below its
# 26-pixel title bar. A window only just mapped may not have its size or its drawing yet.
help_shown()
{
    local hx hy hw hh text
    read -r hx hy hw hh < <(window_geometry "$help")
    text="$(read_screen_text "$1" $((hx + 21)) $((hy + 106)) 120 20)"
    SAW="a ${hw}x${hh} help window (302x328 fits its 300 x 300 screen) beginning with '$text'"
    [ "$hw" -eq 302 ] && [ "$hh" -eq 328 ] && [ "$text" = "Controls:" ]
}

# The boxes show the output channel 10 and the scale major.
boxes_shown()
{
    text_is "10" 367 22 70 16 "$1" || { SAW="the output channel box reading $SAW"; return 1; }
    text_is "major" 117 482 90 16 "$1" || { SAW="the scale box reading $SAW"; return 1; }
}

# A fresh editor: no balls, a triangle, the scale box back to random.
reset_shown()
{
    count_is 0 "$1" || return 1
    pixel_is 250 190 "$kinematic_blue" "$1" || { SAW="no triangle's top side: $SAW"; return 1; }
    text_is "random" 117 482 90 16 "$1" || { SAW="the scale box reading $SAW"; return 1; }
}

# A click inside the triangle drops one ball and prints one note.
click_editor 250 250
wait_for_note_lines 1
[ "$(note_lines)" -eq 1 ] || fail "a click inside printed $(note_lines) note lines"
expect_on_screen one-ball.png "the count line after a click inside" count_is 1

# A click outside it does nothing: no note by the time key 5, pressed after it, has shown a
# pentagon (the window takes the click before the key).
click_editor 450 300

# Key 5, with no click first, shows a pentagon: its flat top at pixel row 152, none at 190.
press_keys 5
expect_on_screen pentagon.png "after key 5" pentagon_shown
[ "$(note_lines)" -eq 1 ] || fail "a click outside printed a note"

# H opens the help; keys do nothing while it is open; Escape closes it; H opens it again.
press_keys h
help="$(wait_for_window '^Kelvor Information$')" || fail "H opened no window titled 'Kelvor Information'"
expect_on_screen help.png "the help window" help_shown
# Keys with the pointer over the main window, then over the help: neither reaches the editor.
press_keys 7 r
wait_for_window '^Kelvor Information$' >/dev/null || fail "keys 7 and R closed the help"
point_at_window '^Kelvor Information$'
press_keys 7 r Escape
wait_for_window_gone '^Kelvor Information$'
expect_on_screen after-help.png "the pentagon after keys pressed over the help" pentagon_shown
expect_held_on_screen after-help.png "the pentagon after keys pressed over the help" pentagon_shown
wait_for_focus "$WINDOW_ID" "after the help closed"
press_keys h
wait_for_window '^Kelvor Information$' >/dev/null || fail "H, pressed again in the main window, opened no help"
point_at_window '^Kelvor Information$'
press_keys Escape
wait_for_window_gone '^Kelvor Information$'

# The boxes: with no MIDI devices the Midi in list offers only the own port; the others take a choice.
click_editor 183 10
wait_for_window '^menu$' >/dev/null || fail "the Midi in list did not open"
screenshot "midi-in-list.png"
press_keys Escape
choose_in_box 433 10 3 3 367 70        # input channel 3
choose_in_box 433 30 10 10 367 70      # output channel 10
choose_in_box 183 490 1 major 117 90   # scale: from random to major
choose_in_box 340 490 7 "F#" 312 30    # key: F#
expect_on_screen boxes.png "the boxes after the choices" boxes_shown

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
expect_on_screen five-balls.png "the count line after five clicks" count_is 5

# The scales after random, major and minor: blues, in the same key.
choose_in_box 183 490 4 blues 117 90     # scale: from major to blues, four down
before="$(note_lines)"
for x in 235 255 265 245 250; do
    click_editor "$x" 250
    sleep 0.2
done
wait_for_note_lines $((before + 5))
while read -r line; do
    name="$(echo "$line" | sed -E 's/^Note: ([A-G]#?)[0-9]+, [0-9]+$/\1/')"
    [[ "$names_in_f_sharp_blues" == *" $name "* ]] || fail "'$line' is not in F# blues"
done < <(grep '^Note: ' "$ARTIFACTS/app.stdout" | tail -n 5)

# "Reset to default state" brings a fresh editor: no balls, a triangle, the scale back to random.
choose_option "Reset to default state"
expect_on_screen reset.png "after the reset" reset_shown

# And the fresh editor has the keyboard at once.
press_keys 4
expect_on_screen square.png "the triangle's top side after key 4" pixel_is_not 250 190 "$kinematic_blue"

grep -v '^ALSA lib\|^$' "$ARTIFACTS/app.stderr" >"$ARTIFACTS/unexpected-stderr.txt" || true
[ ! -s "$ARTIFACTS/unexpected-stderr.txt" ] || fail "unexpected errors: $(cat "$ARTIFACTS/unexpected-stderr.txt")"
echo "PASS: clicks, keys, help window, boxes and reset behave as a player expects"
