#!/usr/bin/env bash
# The built-in sound in the real window, under a JACK server of its own (the dummy driver: no sound
# card) as the audio device of the Options menu's settings: "Built-in sound" is chosen in the
# "Midi out" box as a user would, clicks drop balls, and a second JACK client records what the
# application plays. Every note the application played (its --record file) has an onset in the
# recording at its time, no onset comes without a note, and every printed note is heard. Once the
# balls are gone the sound dies away. The choice is kept: at the next start the box shows it and
# the balls sound without choosing again. When the JACK server goes away while the balls sound,
# one line on standard error says so, and the window plays on and closes cleanly.
source "$(dirname "$0")/lib.sh"

app="$1"
e2e_start_display "$2/sound"
SOUND_DIR="$E2E_DIR/../sound"

# A server no other program on the machine knows of: every JACK client here finds it by this name.
export JACK_DEFAULT_SERVER="kelvor-e2e-$$"
export JACK_NO_AUDIO_RESERVATION=1
JACKD_PID=""
RECORDER_PID=""
sound_cleanup()
{
    exec 4>&- 2>/dev/null || true
    [ -n "$RECORDER_PID" ] && kill "$RECORDER_PID" 2>/dev/null || true
    e2e_cleanup
    [ -n "$JACKD_PID" ] && kill "$JACKD_PID" 2>/dev/null || true
    return 0
}
trap sound_cleanup EXIT

# Periods of 1024 frames (21 ms): a machine busy with other work still rarely misses one.
jackd --no-realtime -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 1024 >"$ARTIFACTS/jackd.log" 2>&1 &
JACKD_PID=$!
jack_wait --wait --timeout 30 >/dev/null || fail "the JACK server did not start"

# The audio device, as the settings dialog keeps it once chosen: JACK, playing to the server's outputs.
mkdir -p "$APP_HOME/.config"
settings="$APP_HOME/.config/Kelvor Project.settings"
cat >"$settings" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<PROPERTIES>
  <VALUE name="audioSetup">
    <DEVICESETUP deviceType="JACK" audioOutputDeviceName="system" audioInputDeviceName="" audioDeviceRate="48000.0"/>
  </VALUE>
</PROPERTIES>
XML

# Starts the recorder, which listens to the application's outputs as soon as they appear; its
# commands go through file descriptor 4.
start_recorder()
{
    RECORDING="$ARTIFACTS/$1"
    rm -f "$ARTIFACTS/recorder.fifo"
    mkfifo "$ARTIFACTS/recorder.fifo"
    /usr/bin/python3 "$SOUND_DIR/jack_record.py" "Kelvor Project" "$RECORDING" \
        <"$ARTIFACTS/recorder.fifo" >"$RECORDING.log" 2>&1 &
    RECORDER_PID=$!
    exec 4>"$ARTIFACTS/recorder.fifo"
}

# Waits up to $2 seconds for a line of the recorder's.
wait_for_recorder()
{
    local deadline=$((SECONDS + $2))
    until grep -q "^$1" "$RECORDING.log"; do
        [ "$SECONDS" -lt "$deadline" ] || fail "the recorder never said '$1': $(cat "$RECORDING.log")"
        kill -0 "$RECORDER_PID" 2>/dev/null || fail "the recorder ended: $(cat "$RECORDING.log")"
        sleep 0.1
    done
}

# Opens the "Midi out" list and picks its last item, "Built-in sound", whatever MIDI outputs the
# machine has: with nothing chosen, the first Up reaches the last item.
choose_built_in_sound()
{
    click_editor 183 30
    wait_for_window '^menu$' >/dev/null || fail "the Midi out list did not open"
    # The open list takes the keys that reach the application's window. With nothing chosen, Up
    # reaches the last item, the own port; the built-in sound comes before it.
    wait_for_focus "$APP_PID" "the Midi out list" getwindowpid
    xdotool key --delay 50 Up Up Return
    wait_for_window_gone '^menu$'
}

# The "Midi out" box shows the built-in sound.
box_shows_built_in_sound()
{
    text_is "Built-in sound" 117 22 100 16 "$1"
}

# The notes the clicks printed, as "Note: A#4, 58" lines give them.
printed_notes()
{
    grep '^Note: ' "$ARTIFACTS/app.stdout" | sed 's/.*, //' | tr '\n' ' '
}

# How many Note Ons that sound (of a velocity above 0) the recording file holds so far.
notes_in()
{
    /usr/bin/python3 -c "import sys; sys.path.insert(0, '$E2E_DIR/../midi'); import notes; print(len(notes.note_ons('$1')))" 2>/dev/null || echo 0
}

# Drops balls at these editor points, one after another, each once the last one's note is printed,
# and sets the polygon turning; then waits until the recording file holds every printed note and
# at least $2 notes in all.
drop_balls_and_hear_them()
{
    local take="$1" enough="$2" count=0
    shift 2
    while [ $# -gt 0 ]; do
        click_editor "$1" "$2"
        shift 2
        count=$((count + 1))
        wait_for_note_lines "$count"
    done
    press_keys r
    for _ in $(seq 300); do
        if /usr/bin/python3 "$E2E_DIR/../midi/check_recording.py" "$take" --notes "$(printed_notes)" >/dev/null 2>&1 \
            && [ "$(notes_in "$take")" -ge "$enough" ]; then
            return 0
        fi
        sleep 0.2
    done
    fail "the balls did not sound: $(/usr/bin/python3 "$E2E_DIR/../midi/check_recording.py" "$take" --notes "$(printed_notes)"), $(notes_in "$take") notes"
}

# A square clears the balls; once the last notes have died away the window closes and the recorder
# writes what it heard. Nothing is cut off in the middle of a sound.
finish_and_check()
{
    local take="$1"
    press_keys 4
    echo "silence 1" >&4
    wait_for_recorder "silent" 60
    press_close_button
    wait_for_exit
    [ "$APP_EXIT_STATUS" -eq 0 ] || fail "the application exited with status $APP_EXIT_STATUS"
    echo stop >&4
    exec 4>&-
    wait_for_recorder "xruns at frames:" 60
    wait "$RECORDER_PID" || fail "the recorder failed: $(cat "$RECORDING.log")"
    RECORDER_PID=""
    cp "$take" "$ARTIFACTS/"
    /usr/bin/python3 "$SOUND_DIR/check_live_sound.py" "$RECORDING" "$take" --notes "$(printed_notes)" \
        --xruns "$(sed -n 's/^xruns at frames://p' "$RECORDING.log")" >"$RECORDING.check" \
        || fail "$(tail -n 1 "$RECORDING.check") (see $RECORDING.check)"
}

# 1. Chosen in the box: three balls in a turning triangle.
start_recorder "first.wav"
take="$APP_HOME/first.mid"
e2e_launch_app "$app" --record "$take"
wait_for_recorder "recording" 30
choose_built_in_sound
expect_on_screen chosen.png "the Midi out box" box_shows_built_in_sound
drop_balls_and_hear_them "$take" 30 250 250 230 260 270 260
finish_and_check "$take"
grep -q 'name="midiOutput" val="built-in sound"' "$settings" || fail "the settings file does not keep the choice: $(cat "$settings")"
cp "$ARTIFACTS/app.stdout" "$ARTIFACTS/first.stdout"

# 2. The next start: the box shows the choice, and a ball sounds without choosing again.
start_recorder "kept.wav"
take="$APP_HOME/kept.mid"
e2e_launch_app "$app" --record "$take"
wait_for_recorder "recording" 30
expect_on_screen kept.png "after a restart the Midi out box" box_shows_built_in_sound
# Four balls: a click may give its ball a velocity of 0, which sounds nothing, or one so low, or
# bouncing so fast, that its notes are too quiet or too close to be told apart; the check needs
# three note times to be heard.
drop_balls_and_hear_them "$take" 10 250 250 270 260 230 260 250 230
finish_and_check "$take"
grep -q '^Built-in sound: ' "$ARTIFACTS/app.stderr" && fail "the built-in sound complained: $(cat "$ARTIFACTS/app.stderr")"

# 3. The JACK server goes away while a ball sounds: one line says so, and the window plays on.
e2e_launch_app "$app"
click_editor 250 250
wait_for_note_lines 1
press_keys r
kill "$JACKD_PID"
wait "$JACKD_PID" || true
JACKD_PID=""
for _ in $(seq 300); do
    grep -q '^Built-in sound: ' "$ARTIFACTS/app.stderr" && break
    sleep 0.1
done
said="$(grep '^Built-in sound: ' "$ARTIFACTS/app.stderr" || true)"
[ "$said" = 'Built-in sound: the audio device "system" (JACK) stopped: no sound until an audio device plays; choose one in Options, Audio/MIDI Settings' ] \
    || fail "when the JACK server went away the application said: $(cat "$ARTIFACTS/app.stderr")"
click_editor 260 250
wait_for_note_lines 2
[ "$(note_lines)" -eq 2 ] || fail "the window did not play on without its audio device"
press_close_button
wait_for_exit
[ "$APP_EXIT_STATUS" -eq 0 ] || fail "without its audio device the application exited with status $APP_EXIT_STATUS"
[ "$(grep -c '^Built-in sound: ' "$ARTIFACTS/app.stderr")" -eq 1 ] || fail "more than one line about the audio device: $(cat "$ARTIFACTS/app.stderr")"

echo "PASS: the built-in sound chosen in the window plays every note on JACK, the choice is kept, and a server that goes away is told"
