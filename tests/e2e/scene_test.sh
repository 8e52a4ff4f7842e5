#!/usr/bin/env bash
# The standalone keeps the scene: one built with clicks and keys is saved through the Options
# menu's dialog, the application reopens as it was left, "Reset to default state" gives the fresh
# triangle, and the saved scene loads with the same picture and plays the same notes. A digit
# taken back with Ctrl+Z brings the scene back. An example scene opens from the menu.
source "$(dirname "$0")/lib.sh"

app="$1"
e2e_start_display "$2/scene"
first_notes() { /usr/bin/python3 "$E2E_DIR/first_notes.py" "$@"; }

scene="$APP_HOME/built.kelvor"
first_take="$APP_HOME/first.mid"
second_take="$APP_HOME/second.mid"
notes_compared=12

kinematic_blue="8080E6"
# A pentagon (its flat top side at row 152) holding $1 balls.
pentagon_with() { count_is "$1" "$2" && pixel_is 250 152 "$kinematic_blue" "$2"; }
# A triangle (its top side at row 190) holding $1 balls.
triangle_with() { count_is "$1" "$2" && pixel_is 250 190 "$kinematic_blue" "$2"; }
# The editor's world, between the boxes above and below, in screenshot $1 cut into $2.
world_of() { convert "$ARTIFACTS/$1" -crop "500x440+${EDITOR_X}+$((EDITOR_Y + 40))" +repage "$ARTIFACTS/$2"; }
# Screenshot $2's world is the picture of $1, pixel for pixel.
same_world_as() {
    world_of "$2" "now-world.png"
    local differing
    differing="$(compare -metric AE "$ARTIFACTS/$1" "$ARTIFACTS/now-world.png" null: 2>&1 || true)"
    SAW="$differing pixels unlike $1"
    [ "$differing" = "0" ]
}
# Waits until recording $1 holds at least $2 notes (it is brought up to date every few seconds).
wait_for_recorded_notes() {
    local deadline=$((SECONDS + 4 * SCREEN_WAIT_SECONDS))
    until [ "$(first_notes count "$1")" -ge "$2" ]; do
        [ "$SECONDS" -lt "$deadline" ] || fail "$1 holds $(first_notes count "$1") notes, not $2"
        sleep 0.5
    done
}

# 1. With MIDI clock and none coming, the world holds still: a pentagon, three balls and a spin
# step, saved as they are; then the free clock plays it.
e2e_launch_app "$app" --record "$first_take"
choose_option "Clock: MIDI clock from the MIDI input"
press_key_until_shown 5 pentagon.png "key 5" pentagon_with 0
for ball in 1 2 3; do
    click_editor $((220 + 20 * ball)) 250
    wait_for_note_lines "$ball"
done
press_keys r
expect_on_screen built.png "the built scene" pentagon_with 3
world_of built.png built-world.png
choose_option "Save current state..."
choose_file "Save current state" "$scene"
deadline=$((SECONDS + SCREEN_WAIT_SECONDS))
until [ "$(grep -c '<Ball ' "$scene" 2>/dev/null)" = 3 ] || [ "$SECONDS" -ge "$deadline" ]; do sleep 0.2; done
[ "$(grep -c '<Ball ' "$scene")" = 3 ] || fail "the saved scene holds $(grep -c '<Ball ' "$scene") balls, not 3"
grep -q 'sides="5"' "$scene" || fail "the saved scene is no pentagon"
choose_option "Clock: free, a tick every 60 ms"
wait_for_recorded_notes "$first_take" "$notes_compared"
# Closed with MIDI clock, the window reopens still and plays nothing before the load below.
choose_option "Clock: MIDI clock from the MIDI input"
press_close_button
wait_for_exit
[ "$APP_EXIT_STATUS" -eq 0 ] || fail "the application exited with status $APP_EXIT_STATUS"

# 2. Started again, the window is as it was left: the pentagon and its balls.
E2E_KEEP_SCENE=1 e2e_launch_app "$app" --record "$second_take"
expect_on_screen reopened.png "the window reopened with its three balls" count_is 3

# 3. "Reset to default state": the fresh triangle, empty. The clock is kept: MIDI clock, still.
choose_option "Reset to default state"
expect_on_screen reset.png "the fresh start" triangle_with 0

# 4. The saved scene: the same picture, and with the free clock the same notes as after saving.
choose_option "Load a saved state..."
choose_file "Load a saved state" "$scene"
expect_on_screen loaded.png "the loaded scene, as it was saved" same_world_as built-world.png
no_window '^Loaded in part$' || fail "loading the saved scene left something out"
choose_option "Clock: free, a tick every 60 ms"
wait_for_recorded_notes "$second_take" "$notes_compared"
cp "$first_take" "$second_take" "$scene" "$ARTIFACTS/"
first_notes same "$notes_compared" "$first_take" "$second_take" >"$ARTIFACTS/notes.txt" \
    || fail "the loaded scene plays other notes: $(cat "$ARTIFACTS/notes.txt")"

# 5. A digit clears the balls; Ctrl+Z brings them back, Ctrl+Shift+Z clears them again.
press_key_until_shown 4 square.png "key 4" count_is 0
press_keys ctrl+z
expect_on_screen undone.png "the pentagon and its balls brought back by Ctrl+Z" count_is 3
press_keys ctrl+shift+z
expect_on_screen redone.png "the square again after Ctrl+Shift+Z" count_is 0

# 6. An example scene from the menu: nine sides, six balls.
choose_in_submenu "Example scenes" "Whole tone nonagon"
expect_on_screen example.png "the example scene" count_is 6
no_window '^Loaded in part$' || fail "the example scene left something out"
echo "PASS: a scene saved, reopened, reset, loaded with its picture and notes, undone and redone; an example opened"
