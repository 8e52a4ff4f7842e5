#!/usr/bin/env bash
# Recording what is played: --help, --version and a bad --record answer without a window; with
# --record the file holds the notes played, whether the application is closed by its close
# button, asked to quit by SIGTERM or SIGINT, or killed outright with SIGKILL (losing only the last
# seconds).
source "$(dirname "$0")/lib.sh"

app="$1"
e2e_start_display "$2/record"
check_recording() { /usr/bin/python3 "$E2E_DIR/../midi/check_recording.py" "$@"; }

# Without a display the framework's window could not open: these must answer before it would.
for option in --help --version; do
    out="$(env -u DISPLAY "$app" "$option" 2>&1)" || fail "$option exited with status $?"
    echo "$out" | grep -q "kelvor-project\|Kelvor Project" || fail "$option printed '$out'"
done
# A folder that is missing, and one that cannot be written (not even by root): one line, status 2.
for target in "$APP_HOME/no/such/folder/take.mid" /proc/take.mid; do
    case "$target" in
        /proc/*) reason="the folder /proc cannot be written" ;;
        *) reason="the folder $APP_HOME/no/such/folder does not exist" ;;
    esac
    status=0
    out="$(env -u DISPLAY "$app" --record "$target" 2>&1)" || status=$?
    [ "$status" -eq 2 ] || fail "a --record to $target exited with status $status"
    [ "$out" = "kelvor-project: cannot record to $target: $reason" ] || fail "a --record to $target printed '$out'"
done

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
# Each ball falls onto a side within a simulated second, three seconds of real time: the periodic
# updates show when all three have sounded.
for _ in $(seq 150); do
    check_recording "$take" --notes "$(printed_notes)" >/dev/null 2>&1 && break
    sleep 0.2
done
screenshot "three-balls.png"
press_close_button
wait_for_exit
[ "$APP_EXIT_STATUS" -eq 0 ] || fail "the application exited with status $APP_EXIT_STATUS"
cp "$take" "$ARTIFACTS/closed.mid"
check_recording "$take" --notes "$(printed_notes)" || fail "the recording after the close button"

# Starts a recording, drops five balls and spins the polygon half a turn a second so that they
# keep sounding.
play_spinning()
{
    rm -f "$take" "$ARTIFACTS/app.stdout"
    e2e_launch_app "$app" --record "$take"
    click_balls 250 250 230 260 270 260 250 230 240 280
    press_keys r r r r
}

# 2. SIGTERM and SIGINT quit as the close button does, and bring the file up to date. Whatever the
# machine's speed: the signal comes right after a periodic update, and the file's last update must
# come before the next periodic one could (4 s after), hold notes the periodic one did not, and the
# application must have quit with status 0. Should the machine be too slow to tell, it tries again.
modified_ns() { stat -c %.9Y "$take" | tr -d .; }
for signal in TERM INT; do
    for attempt in 1 2 3; do
        play_spinning
        # A periodic update that holds every ball's note (each takes a few seconds to land).
        periodic_ns=0
        for _ in $(seq 600); do
            if [ -f "$take" ] && [ "$(modified_ns)" != "$periodic_ns" ]; then
                periodic_ns="$(modified_ns)"
                cp "$take" "$ARTIFACTS/before-$signal.mid"
                check_recording "$ARTIFACTS/before-$signal.mid" --notes "$(printed_notes)" >/dev/null && break
            fi
            sleep 0.05
        done
        check_recording "$ARTIFACTS/before-$signal.mid" --notes "$(printed_notes)" >/dev/null \
            || fail "SIG$signal: no periodic update of the recording held every ball"
        # The spinning balls play on for a moment, so that there is something new to write.
        sleep 1
        kill -"$signal" "$APP_PID"
        wait_for_exit
        [ "$APP_EXIT_STATUS" -eq 0 ] || fail "SIG$signal: the application exited with status $APP_EXIT_STATUS"
        [ $((($(modified_ns) - periodic_ns) / 1000000)) -lt 4000 ] && break
        echo "SIG$signal: the last update came 4 s or more after the periodic one; trying again"
        [ "$attempt" -lt 3 ] || fail "SIG$signal: three times too slow to tell the signal's update from a periodic one"
    done
    cp "$take" "$ARTIFACTS/after-$signal.mid"
    check_recording "$take" --notes "$(printed_notes)" --after "$ARTIFACTS/before-$signal.mid" || fail "the recording after SIG$signal"
done

# 3. SIGKILL just after a periodic update that holds every ball and reaches 7 s of the recording:
# the file is whole and holds them. Killed while an update is being written, the recording would be
# whole too, with that update's unfinished file left beside it; the kill comes right after an
# update, 4 s before the next, so none may be there.
play_spinning
written_ns=0
deadline=$((SECONDS + 7 + SCREEN_WAIT_SECONDS))
until [ -f "$take" ] && [ "$(modified_ns)" != "$written_ns" ] && written_ns="$(modified_ns)" \
    && cp "$take" "$ARTIFACTS/before-KILL.mid" \
    && check_recording "$ARTIFACTS/before-KILL.mid" --notes "$(printed_notes)" --reaches 7 >/dev/null; do
    [ "$SECONDS" -lt "$deadline" ] \
        || fail "SIGKILL: no update of the recording reached 7 s: $(check_recording "$ARTIFACTS/before-KILL.mid" --notes "$(printed_notes)" --reaches 7)"
    sleep 0.05
done
kill -KILL "$APP_PID"
wait "$APP_PID" 2>/dev/null || true
APP_PID=""
[ -f "$take" ] || fail "SIGKILL: no recording"
cp "$take" "$ARTIFACTS/killed.mid"
check_recording "$take" --notes "$(printed_notes)" --reaches 7 || fail "the recording after SIGKILL"
ls -a "$APP_HOME" | grep -q '\.partial$' && fail "SIGKILL: a partial file was left beside the recording"

echo "PASS: --help, --version and a bad --record without a window; recordings whole after the close button, SIGTERM, SIGINT and SIGKILL"
