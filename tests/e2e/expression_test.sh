#!/usr/bin/env bash
# The dynamics and the note length are choices of the "Options" menu: chosen there, the notes
# played (as recorded) sound at velocities that follow each bounce and last the length chosen;
# both are kept in the settings file and played with again at the next start.
source "$(dirname "$0")/lib.sh"

app="$1"
e2e_start_display "$2/expression"
check_recording() { /usr/bin/python3 "$E2E_DIR/../midi/check_recording.py" "$@"; }
settings="$APP_HOME/.config/Kelvor Project.settings"

# Drops balls at these editor points, then waits until the recording holds a second of their
# bounces that check_recording accepts with the options given after "--".
play_and_check()
{
    local take="$1" count=0
    shift
    while [ "$1" != "--" ]; do
        click_editor "$1" "$2"
        shift 2
        count=$((count + 1))
    done
    shift
    for _ in $(seq 300); do
        check_recording "$take" --reaches 3 "$@" >"$ARTIFACTS/check.txt" 2>&1 && return 0
        sleep 0.2
    done
    fail "the recording $take: $(cat "$ARTIFACTS/check.txt")"
}

take="$APP_HOME/impact.mid"
e2e_launch_app "$app" --record "$take"
choose_in_submenu "Dynamics" "From the impact"
choose_in_submenu "Note length" "500 ms"
wait_for_focus "$WINDOW_ID" "the main window"
press_keys r
play_and_check "$take" 250 230 220 250 280 250 -- --length 500 --velocities-vary
press_close_button
wait_for_exit
grep -q 'name="dynamics" val="impact"' "$settings" || fail "the settings file does not keep the dynamics: $(cat "$settings")"
grep -q 'name="noteLength" val="500 ms"' "$settings" || fail "the settings file does not keep the note length: $(cat "$settings")"

# Started again, it plays with what it kept.
take="$APP_HOME/kept.mid"
e2e_launch_app "$app" --record "$take"
press_keys r
play_and_check "$take" 250 230 220 250 -- --length 500 --velocities-vary
choose_in_submenu "Note length" "100 ms"
choose_in_submenu "Dynamics" "The ball's"
press_close_button
wait_for_exit
grep -q 'name="noteLength" val="100 ms"' "$settings" || fail "the settings file does not keep 100 ms"

echo "PASS: the dynamics and the note length chosen in the Options menu play as chosen and are kept"
