#!/usr/bin/env bash
# Inside the virtual machine (see midi_test.sh): the real application on a real ALSA sequencer,
# played into and listened to by ALSA's own tools, as other programs would.
set -euo pipefail
VM_DIR="$(cd "$(dirname "$0")" && pwd)"
# shellcheck source=/dev/null
. /tmp/output/env.sh
# shellcheck source=../e2e/lib.sh
. "$VM_DIR/../e2e/lib.sh"
# Under software emulation everything takes several times longer.
SCREEN_WAIT_SECONDS=90
# Text is read in the host, at its own speed.
export PATH="$VM_DIR/bin:$PATH"

LISTENERS=()
stop_listeners()
{
    for pid in "${LISTENERS[@]}"; do kill "$pid" 2>/dev/null || true; done
    LISTENERS=()
}
trap 'stop_listeners; e2e_cleanup' EXIT

# Starts a tool that writes what it receives into $1; the rest is its command line.
listen()
{
    local file="$ARTIFACTS/$1"
    shift
    "$@" >"$file" 2>&1 &
    LISTENERS+=($!)
}

# Waits until what $1 holds has at least $2 Note Ons, each followed by its Note Off, and fails
# naming $3 otherwise.
wait_for_ended_notes()
{
    local deadline=$((SECONDS + SCREEN_WAIT_SECONDS)) ons=0 offs=0 left=0
    while [ "$SECONDS" -lt "$deadline" ]; do
        read -r ons offs left < <("$VM_DIR/notes_ended.py" "$ARTIFACTS/$1" || true)
        [ "$ons" -ge "$2" ] && [ "$left" -eq 0 ] && { echo "$1: $ons Note Ons, $offs Note Offs, none left sounding"; return 0; }
        sleep 0.5
    done
    fail "$3: $1 received $ons Note Ons and $offs Note Offs, $left notes left sounding"
}

# Clicks balls into the triangle.
drop_balls()
{
    local i
    for i in $(seq 1 "$1"); do
        click_editor "$((210 + (i * 9) % 80))" "$((240 + (i * 7) % 40))"
        sleep 0.2
    done
}

# The sequencer address (client:port) of the instrument's own port, as aconnect lists it: $1 is
# -i for the port that others read from (its output), -o for the one they write to (its input).
own_port()
{
    aconnect "$1" | awk '/^client [0-9]+: .Kelvor Project/ { client = $2 } client && /^ +[0-9]+ .Kelvor Project/ { sub(":", "", client); print client ":" $1; exit }'
}

wait_for_stderr()
{
    local deadline=$((SECONDS + SCREEN_WAIT_SECONDS))
    until grep -qF "$1" "$ARTIFACTS/app.stderr"; do
        [ "$SECONDS" -lt "$deadline" ] || fail "the application never said '$1': $(cat "$ARTIFACTS/app.stderr")"
        sleep 0.2
    done
}

modprobe snd-seq-dummy
e2e_start_display /tmp/output/artifacts

echo "== [${SECONDS} s] notes reach another program through Midi Through"
listen through.txt aseqdump -p 14:0
e2e_launch_app "$APP"
choose_in_box_by_text 183 30 "Midi Through Port-0" 117 100
drop_balls 3
wait_for_ended_notes through.txt 3 "through Midi Through"

echo "== [${SECONDS} s] the own output port: listed, and a program connected to it hears the notes"
choose_in_box_by_text 183 30 "Kelvor Project" 117 100
port="$(own_port -i)"
[ -n "$port" ] || fail "aconnect -l lists no port of the instrument's: $(aconnect -l)"
listen own-out.txt aseqdump -p "$port"
drop_balls 2
wait_for_ended_notes own-out.txt 2 "from the own port"

echo "== [${SECONDS} s] the own input port: a program playing into it drops balls"
choose_in_box_by_text 183 10 "Kelvor Project" 117 100
port="$(own_port -o)"
[ -n "$port" ] || fail "aconnect -o lists no input port of the instrument's: $(aconnect -l)"
press_keys 4
expect_on_screen emptied.png "the square after key 4" count_is 0
python3 -c 'import mido; f = mido.MidiFile(); t = mido.MidiTrack(); f.tracks.append(t)
for n in (60, 64, 67): t.append(mido.Message("note_on", note=n, velocity=100, time=0)); t.append(mido.Message("note_off", note=n, time=96))
f.save("/tmp/three.mid")'
aplaymidi -p "$port" /tmp/three.mid
expect_on_screen dropped.png "three Note Ons into the own port" count_is 3
# A flood, as from a runaway program: 100,000 Note Ons in a second. The world stops at its limit
# and the window still answers.
python3 -c 'import mido; f = mido.MidiFile(ticks_per_beat=10000); t = mido.MidiTrack(); f.tracks.append(t)
t.append(mido.MetaMessage("set_tempo", tempo=1000000))
for i in range(100000): t.append(mido.Message("note_on", note=40 + i % 40, velocity=100, time=0 if i == 0 else 1))
f.save("/tmp/flood.mid")'
aplaymidi -p "$port" /tmp/flood.mid
expect_on_screen flooded.png "the world after a flood into the own port" count_is 1000
press_keys 4
expect_on_screen emptied-again.png "the square after the flood and key 4" count_is 0

echo "== [${SECONDS} s] a device that comes after the start is offered, and plays again after an unplug"
modprobe snd-virmidi midi_devs=1
listen virmidi.txt amidi -p hw:0,0 -d
choose_in_box_by_text 183 30 "VirMIDI 0-0" 117 100
drop_balls 2
wait_for_ended_notes virmidi.txt 2 "into the virtual device"
# As an unplug does: the driver lets go of the card (rmmod would wait for the port to close).
kill "${LISTENERS[-1]}"
echo snd_virmidi.0 >/sys/bus/platform/drivers/snd_virmidi/unbind
wait_for_stderr 'Midi out: "VirMIDI 0-0" has gone'
echo snd_virmidi.0 >/sys/bus/platform/drivers/snd_virmidi/bind
wait_for_stderr 'Midi out: "VirMIDI 0-0" is back'
listen virmidi-again.txt amidi -p hw:0,0 -d
drop_balls 2
wait_for_ended_notes virmidi-again.txt 2 "into the virtual device plugged in again"

echo "== [${SECONDS} s] a stalled application leaves no note sounding"
choose_in_box_by_text 183 30 "Midi Through Port-0" 117 100
listen stalled.txt aseqdump -p 14:0
press_keys 3 r r r
drop_balls 9
for _ in $(seq 1 8); do
    kill -STOP "$APP_PID"
    sleep 0.4
    kill -CONT "$APP_PID"
    sleep 0.3
done
press_keys 5
wait_for_ended_notes stalled.txt 9 "through eight stalls of 0.4 s"

echo "== [${SECONDS} s] the choices are kept for the next start"
press_close_button
wait_for_exit
stop_listeners
listen kept.txt aseqdump -p 14:0
e2e_launch_app "$APP"
expect_on_screen kept-box.png "the Midi out box after a restart" text_is "Midi Through Port-0" 117 22 100 16
drop_balls 2
wait_for_ended_notes kept.txt 2 "after a restart, with nothing chosen again"
echo "PASS after ${SECONDS} s"
