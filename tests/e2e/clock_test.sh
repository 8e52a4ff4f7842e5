#!/usr/bin/env bash
# The clock is a choice of the "Options" menu: with MIDI clock chosen and no clock coming, the
# world holds still (a dropped ball stays where it appeared); the choice is kept in the settings
# file for the next start; the free clock sets the ball falling again.
source "$(dirname "$0")/lib.sh"

app="$1"
e2e_start_display "$2/clock"
e2e_launch_app "$app"

# Drops a ball, then tells whether the window changes over the next second and a half: the free
# clock's ticks move the ball, while with no clock nothing moves.
world_moves()
{
    local count
    count="$(note_lines)"
    click_editor 250 250
    wait_for_note_lines "$((count + 1))"
    screenshot "$1-a.png"
    sleep 1.5
    screenshot "$1-b.png"
    local differing
    differing="$(compare -metric AE "$ARTIFACTS/$1-a.png" "$ARTIFACTS/$1-b.png" null: 2>&1 || true)"
    [ "${differing%% *}" != "0" ]
}

world_moves free || fail "the free clock did not move the world"

choose_option "Clock: MIDI clock from the MIDI input"
press_keys 3
world_moves waiting && fail "with MIDI clock chosen and no clock coming, the world moved"

press_close_button
wait_for_exit 15
settings="$APP_HOME/.config/Kelvor Project.settings"
grep -q 'name="clock" val="midi-clock"' "$settings" || fail "the settings file does not keep the clock: $(cat "$settings")"

e2e_launch_app "$app"
world_moves kept && fail "after a restart the MIDI clock choice was not kept"
choose_option "Clock: free, a tick every 60 ms"
world_moves free-again || fail "the free clock chosen again did not move the world"
press_close_button
wait_for_exit 15
grep -q 'name="clock" val="free"' "$settings" || fail "the settings file does not keep the free clock"

echo "PASS: MIDI clock chosen in the Options menu holds the world until clock comes, and the choice is kept"
