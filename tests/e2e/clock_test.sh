#!/usr/bin/env bash
# The clock is a choice of the "Options" menu: with MIDI clock chosen and no clock coming, the
# world holds still (a dropped ball stays where it appeared, a turning triangle does not turn); the
# choice is kept in the settings file for the next start; the free clock sets the world moving again.
source "$(dirname "$0")/lib.sh"

app="$1"
e2e_start_display "$2/clock"
e2e_launch_app "$app"

kinematic_blue="8080E6"

# The square of the editor the triangle turns in, whatever its angle, in screen pixels.
world_area() { echo "240x240+$((EDITOR_X + 130))+$((EDITOR_Y + 130))"; }

# Prints "pixels x y": how many pixels of the world's area show a ball in screenshot $1, and their
# mean position in editor pixels. An awake ball is drawn pink (more red than green or blue); the
# background is grey-blue and the polygon blue.
ball_pixels()
{
    convert "$ARTIFACTS/$1" -crop "$(world_area)" +repage -depth 8 txt:- \
        | awk -F'[(),: ]+' 'NR > 1 && $3 > $4 && $3 > $5 { n++; sx += $1; sy += $2 }
            END { if (n) printf "%d %d %d\n", n, 130 + sx / n, 130 + sy / n; else print "0 0 0" }'
}

# A ball is drawn (its position into BALL_X, BALL_Y) and the count line reads 1.
ball_drawn()
{
    local pixels
    read -r pixels BALL_X BALL_Y < <(ball_pixels "$1")
    count_is 1 "$1" || return 1
    SAW="a ball of $pixels pixels at $BALL_X,$BALL_Y"
    [ "$pixels" -gt 0 ]
}

# The ball is drawn 3 or more pixels away from $1,$2.
ball_moved_from()
{
    local pixels x y
    read -r pixels x y < <(ball_pixels "$3")
    SAW="a ball of $pixels pixels at $x,$y, first drawn at $1,$2"
    [ "$pixels" -gt 0 ] && [ $(((x - $1) * (x - $1) + (y - $2) * (y - $2))) -ge 9 ]
}

# Empties the world (key 3 builds a new triangle), sets it turning an eighth of a turn a second
# (R) and drops a ball, which is drawn at once where it appeared; shots named $1-*.png.
drop_ball_in_turning_triangle()
{
    local count
    # Keys go to the main window once it has the keyboard back from the menu.
    wait_for_focus "$WINDOW_ID" "$1: the main window"
    press_key_until_shown 3 "$1-empty.png" "$1: the empty triangle" count_is 0
    count="$(note_lines)"
    press_keys r
    click_editor 250 250
    wait_for_note_lines "$((count + 1))"
    [ "$(note_lines)" -eq "$((count + 1))" ] || fail "$1: a click printed $(($(note_lines) - count)) note lines"
    expect_on_screen "$1-ball.png" "$1: the dropped ball" ball_drawn
}

# The free clock's ticks move the world: the dropped ball is drawn elsewhere, and the triangle
# turns (its top side leaves row 190).
expect_world_moves()
{
    drop_ball_in_turning_triangle "$1"
    expect_on_screen "$1-moved.png" "$1: the ball, with the free clock" ball_moved_from "$BALL_X" "$BALL_Y"
    expect_on_screen "$1-turned.png" "$1: the triangle's top side, with the free clock" pixel_is_not 250 190 "$kinematic_blue"
}

# The world's area of screenshot $2 is the same as in screenshot $1, pixel for pixel.
world_as_in()
{
    local differing
    convert "$ARTIFACTS/$1" -crop "$(world_area)" +repage "$ARTIFACTS/world-before.png"
    convert "$ARTIFACTS/$2" -crop "$(world_area)" +repage "$ARTIFACTS/world-now.png"
    differing="$(compare -metric AE "$ARTIFACTS/world-before.png" "$ARTIFACTS/world-now.png" null: 2>&1 || true)"
    SAW="a world with ${differing%% *} pixels unlike $1"
    [ "${differing%% *}" = "0" ]
}

# With no clock the world holds still: once the ball is drawn, the world's area stays as it was
# then for seconds, in which the free clock would move the ball and turn the triangle within a few
# of its 60 ms ticks.
expect_world_holds_still()
{
    drop_ball_in_turning_triangle "$1"
    expect_held_on_screen "$1-still.png" "$1: with no clock coming" world_as_in "$1-ball.png"
}

expect_world_moves free

choose_option "Clock: MIDI clock from the MIDI input"
expect_world_holds_still waiting

press_close_button
wait_for_exit
settings="$APP_HOME/.config/Kelvor Project.settings"
grep -q 'name="clock" val="midi-clock"' "$settings" || fail "the settings file does not keep the clock: $(cat "$settings")"

e2e_launch_app "$app"
expect_world_holds_still kept
choose_option "Clock: free, a tick every 60 ms"
expect_world_moves free-again
press_close_button
wait_for_exit
grep -q 'name="clock" val="free"' "$settings" || fail "the settings file does not keep the free clock"

echo "PASS: MIDI clock chosen in the Options menu holds the world until clock comes, and the choice is kept"
