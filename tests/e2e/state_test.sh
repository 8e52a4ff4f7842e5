#!/usr/bin/env bash
# "Save current state..." writes the scene to a file, also over an existing one after the overwrite
# question; "Load a saved state..." of a file that holds no state says so in one line and leaves
# the world as it was, and of the saved file brings its scene back.
source "$(dirname "$0")/lib.sh"

app="$1"
: "${KELVOR_VERSION:?the version the build gives the application}"
e2e_start_display "$2/state"
e2e_launch_app "$app"

saved="$APP_HOME/saved.kelvor"

# Waits up to SCREEN_WAIT_SECONDS for the record to reach the file (the application writes it
# after the dialog has closed), then checks it.
expect_record_in()
{
    local deadline=$((SECONDS + SCREEN_WAIT_SECONDS))
    until grep -q 'application=' "$1" 2>/dev/null || [ "$SECONDS" -ge "$deadline" ]; do
        sleep 0.2
    done
    [ -s "$1" ] || fail "no state written to $1"
    grep -q 'application="Kelvor Project"' "$1" || fail "$1 does not name the application"
    grep -q "version=\"$KELVOR_VERSION\"" "$1" || fail "$1 does not name the version"
    grep -q '<Scene ' "$1" || fail "$1 holds no scene"
}

expect_only_main_window()
{
    local titles
    titles="$(visible_window_titles)"
    [ "$titles" = "Kelvor Project" ] || fail "$1: windows open: $(echo "$titles" | tr '\n' '|')"
    kill -0 "$APP_PID" || fail "$1: the application is gone"
}

# A world unlike a fresh one: a pentagon (its flat top side at pixel row 152) with three balls.
kinematic_blue="8080E6"
pentagon_with_three_balls()
{
    count_is 3 "$1" || return 1
    pixel_is 250 152 "$kinematic_blue" "$1" || { SAW="no pentagon's top side: $SAW"; return 1; }
}
# The first key after the window opens may come before the editor has the keyboard (a loaded
# machine starts slowly): 5 is pressed until the empty pentagon shows.
empty_pentagon()
{
    count_is 0 "$1" || return 1
    pixel_is 250 152 "$kinematic_blue" "$1" || { SAW="no pentagon's top side: $SAW"; return 1; }
}
press_key_until_shown 5 pentagon.png "key 5" empty_pentagon
for ball in 1 2 3; do
    click_editor 250 250
    wait_for_note_lines "$ball"
done
[ "$(note_lines)" -eq 3 ] || fail "three clicks printed $(note_lines) note lines"
expect_on_screen before-saving.png "the pentagon with three balls" pentagon_with_three_balls

choose_option "Save current state..."
choose_file "Save current state" "$saved"
expect_record_in "$saved"
expect_only_main_window "after saving to a new file"

echo "something else" >"$saved"
choose_option "Save current state..."
choose_file "Save current state" "$saved"
wait_for_window '^File already exists$' >/dev/null || fail "no overwrite question"
screenshot "overwrite-question.png"
# Return answers with the question's first button, "Overwrite".
press_in_window_until_closed '^File already exists$' Return \
    || fail "the overwrite question did not take the answer"
expect_record_in "$saved"
expect_only_main_window "after overwriting"

# Each in a folder of its own: the framework's dialog keeps the last file chosen selected in its
# list, which wins over a path typed for a file of the same folder.
mkdir -p "$APP_HOME/empty" "$APP_HOME/random"
: >"$APP_HOME/empty/empty.kelvor"
head -c 4096 /dev/urandom >"$APP_HOME/random/random.kelvor"
for file in "$APP_HOME/empty/empty.kelvor" "$APP_HOME/random/random.kelvor"; do
    choose_option "Load a saved state..."
    choose_file "Load a saved state" "$file"
    alert="$(wait_for_window '^Error whilst loading$')" || fail "no message after loading $(basename "$file")"
    read -r ax ay aw ah < <(window_geometry "$alert")
    expect_on_screen "not-a-state.png" "the message" \
        screen_text_is "Not a saved state: nothing was changed." $((ax + 75)) $((ay + 60)) $((aw - 85)) 24
    press_in_window_until_closed '^Error whilst loading$' Return || fail "the message did not close"
    expect_only_main_window "after loading $(basename "$file")"
done
expect_on_screen after-bad-loads.png "the world after the files that hold no state" pentagon_with_three_balls

# The saved scene again over a fresh triangle: the pentagon and its balls come back.
press_key_until_shown 3 triangle.png "key 3" count_is 0
choose_option "Load a saved state..."
choose_file "Load a saved state" "$saved"
expect_on_screen after-loading.png "the world after loading" pentagon_with_three_balls
expect_only_main_window "after loading the saved scene"
[ "$(note_lines)" -eq 3 ] || fail "loading printed $(($(note_lines) - 3)) note lines"
echo "PASS: saved and overwrote scene files, said what could not be loaded, loaded the scene"
