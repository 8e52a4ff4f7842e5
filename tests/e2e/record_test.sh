#!/usr/bin/env bash
# Recording what is played: --help, --version and a bad --record answer without a window; with
# --record the file holds the notes played, whether the application is closed by its close
# button, asked to quit by SIGTERM, or killed outright with SIGKILL (losing only the last seconds).
source "$(dirname "$0")/lib.sh"

app="$1"
e2e_start_display "$2/record"
check_recording() { /usr/bin/python3 "$E2E_DIR/../midi/check_recording.py" "$@"; }

# Without a display the framework's window could not open: these must answer before it would.
for option in --help --version; do
    out="$(env -u DISPLAY "$app" "$option" 2>&1)" || fail "$option exited with status $?"
    echo "$out" | grep -q "kelvor-project\|Kelvor Project" || fail "$option printed '$out'"
done
status=0
out="$(env -u DISPLAY "$app" --record "$APP_HOME/no/such/folder/take.mid" 2>&1)" || status=$?
[ "$status" -eq 2 ] || fail "a --record into a missing folder exited with status $status"
[ "$out" = "kelvor-project: cannot record to $APP_HOME/no/such/folder/take.mid: the folder $APP_HOME/no/such/folder does not exist" ] \
    || fail "a --record into a missing folder printed '$out'"

# Drops a ball at each of these editor points and waits for its note line.
click_balls()
{
    local count=0
    while [ $# -gt 0 ]; do
        click_editor "$1" "$2"
        shift 2
        count=$((count + 1))
        wait_for_note_lines "$count"
    done
    [ "$(note_lines)" -eq "$count" ] || fail "$count clicks printed $(note_lines) note lines"
}

# The notes the clicks printed, as "Note: A#4, 58" lines give them.
printed_notes()
{
    grep '^Note: ' "$ARTIFACTS/app.stdout" | sed 's/.*, //' | tr '\n' ' '
}

# 1. Three balls, then the close button: the file holds the notes the console printed.
take="$APP_HOME/take.mid"
e2e_launch_app "$app" --record "$take"
click_balls 250 250 230 260 270 260
# Each ball falls onto a side within a simulated second, three seconds of real time.
sleep 4
screenshot "three-balls.png"
press_close_button
wait_for_exit 15
[ "$APP_EXIT_STATUS" -eq 0 ] || fail "the application exited with status $APP_EXIT_STATUS"
cp "$take" "$ARTIFACTS/closed.mid"
check_recording "$take" --notes "$(printed_notes)" || fail "the recording after the close button"

# Starts a recording, drops five balls, spins the polygon half a turn a second so that they keep
# sounding, and waits until the application has run this many seconds.
play_spinning_for()
{
    rm -f "$take" "$ARTIFACTS/app.stdout"
    e2e_launch_app "$app" --record "$take"
    click_balls 250 250 230 260 270 260 250 230 240 280
    press_keys r r r r
    while [ $((($(date +%s%N) - APP_LAUNCHED_NS) / 1000000)) -lt $(($1 * 1000)) ]; do sleep 0.05; done
}

# 2. SIGTERM at 7 s quits as the close button does. The periodic update came at 4 s and the next
# is due at 8: notes after 5.5 s can only be there because the signal brought the file up to date.
play_spinning_for 7
kill -TERM "$APP_PID"
wait_for_exit 15
[ "$APP_EXIT_STATUS" -eq 0 ] || fail "SIGTERM: the application exited with status $APP_EXIT_STATUS"
cp "$take" "$ARTIFACTS/terminated.mid"
check_recording "$take" --notes "$(printed_notes)" --reaches 5.5 || fail "the recording after SIGTERM"

# 3. SIGKILL just after the update due at 8 s: the file is whole and holds the first 7 s. Killed
# while an update is being written, the recording would be whole too, with that update's unfinished
# file left beside it; the kill comes between two updates, so none may be there.
play_spinning_for 8
written_after_launch_ms() { echo $((($(stat -c %.9Y "$take" | tr -d .) - APP_LAUNCHED_NS) / 1000000)); }
for _ in $(seq 200); do
    [ -f "$take" ] && [ "$(written_after_launch_ms)" -gt 7500 ] && break
    sleep 0.05
done
[ -f "$take" ] && [ "$(written_after_launch_ms)" -gt 7500 ] || fail "SIGKILL: no update of the recording came after 8 s"
kill -KILL "$APP_PID"
wait "$APP_PID" 2>/dev/null || true
APP_PID=""
[ -f "$take" ] || fail "SIGKILL: no recording"
cp "$take" "$ARTIFACTS/killed.mid"
check_recording "$take" --notes "$(printed_notes)" --reaches 7 || fail "the recording after SIGKILL"
ls -a "$APP_HOME" | grep -q '\.partial$' && fail "SIGKILL: a partial file was left beside the recording"

echo "PASS: --help, --version and a bad --record without a window; recordings whole after the close button, SIGTERM and SIGKILL"
