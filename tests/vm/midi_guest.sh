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

# The sequencer address (client:port) of the first port of the program with process id $1, as
# aconnect lists it: $2 is -i for a port that others read from (an output), -o for one they write
# to (an input).
port_of()
{
    aconnect "$2" | awk -v pid="pid=$1]" '/^client [0-9]+: / { client = $2; sub(":", "", client); mine = index($0, pid) > 0; next }
        mine && $1 ~ /^[0-9]+$/ { print client ":" $1; exit }'
}

# Waits until the program with process id $1 has a port (see port_of) and prints it.
wait_for_port()
{
    local deadline=$((SECONDS + SCREEN_WAIT_SECONDS)) port
    until port="$(port_of "$1" "$2")" && [ -n "$port" ]; do
        [ "$SECONDS" -lt "$deadline" ] || fail "process $1 has no port in aconnect $2: $(aconnect -l)"
        sleep 0.2
    done
    echo "$port"
}

# Starts a listener with a port of its own, as a synth started later would, and wires the port $2
# to it with aconnect; what it receives goes into $1.
listen_wired()
{
    listen "$1" aseqdump
    aconnect "$2" "$(wait_for_port "${LISTENERS[-1]}" -o)"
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

echo "== [${SECONDS} s] with nothing chosen, no client comes and goes in the patchbay"
# The sequencer announces every client that starts; the instrument's looks at the devices each
# make one for a moment.
listen announced.txt aseqdump -p 0:1
e2e_launch_app "$APP"
starts="$(grep -c 'Client start' "$ARTIFACTS/announced.txt" || true)"
sleep 3.5
[ "$(grep -c 'Client start' "$ARTIFACTS/announced.txt" || true)" -eq "$starts" ] ||
    fail "a client came and went while nothing was chosen: $(cat "$ARTIFACTS/announced.txt")"

echo "== [${SECONDS} s] notes reach another program through Midi Through"
listen through.txt aseqdump -p 14:0
choose_in_box_by_text 183 30 "Midi Through Port-0" 117 100
drop_balls 3
wait_for_ended_notes through.txt 3 "through Midi Through"

echo "== [${SECONDS} s] the own output port: listed, and a program connected to it hears the notes"
choose_in_box_by_text 183 30 "Kelvor Project" 117 100
listen_wired own-out.txt "$(wait_for_port "$APP_PID" -i)"
drop_balls 2
wait_for_ended_notes own-out.txt 2 "from the own port"

echo "== [${SECONDS} s] the own input port: a program playing into it drops balls"
choose_in_box_by_text 183 10 "Kelvor Project" 117 100
port="$(wait_for_port "$APP_PID" -o)"
press_keys 4
expect_on_screen emptied.png "the square after key 4" count_is 0
python3 -c 'import mido; f = mido.MidiFile(); t = mido.MidiTrack(); f.tracks.append(t)
for n in (60, 64, 67): t.append(mido.Message("note_on", note=n, velocity=100, time=0)); t.append(mido.Message("note_off", note=n, time=96))
f.save("/tmp/three.mid")'
aplaymidi -p "$port" /tmp/three.mid
expect_on_screen dropped.png "three Note Ons into the own port" count_is 3
# A flood, as from a runaway program: Control Changes at 100,000 a second, the last stopping the
# polygon. The window still answers, and Note Ons after it still drop balls. A fifth of a second
# of it: under emulation each message the sequencer carries costs nearly a millisecond.
python3 -c 'import mido; f = mido.MidiFile(ticks_per_beat=10000); t = mido.MidiTrack(); f.tracks.append(t)
t.append(mido.MetaMessage("set_tempo", tempo=1000000))
for i in range(20000): t.append(mido.Message("control_change", control=1, value=127 if i == 19999 else i % 127, time=0 if i == 0 else 1))
f.save("/tmp/flood.mid")'
aplaymidi -p "$port" /tmp/flood.mid
press_keys 4
expect_on_screen emptied-again.png "the square after the flood and key 4" count_is 0
aplaymidi -p "$port" /tmp/three.mid
expect_on_screen dropped-again.png "three Note Ons into the own port after the flood" count_is 3

echo "== [${SECONDS} s] a second instance at once makes ports of its own"
# Its settings keep both its own ports chosen.
second_home="$(mktemp -d)"
mkdir -p "$second_home/.config"
cat >"$second_home/.config/Kelvor Project.settings" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<PROPERTIES>
  <VALUE name="midiOutput" val="own port"/>
  <VALUE name="midiInputs" val="own port"/>
</PROPERTIES>
XML
HOME="$second_home" "$APP" >"$ARTIFACTS/second.stdout" 2>"$ARTIFACTS/second.stderr" &
second=$!
LISTENERS+=("$second")
second_out="$(wait_for_port "$second" -i)"
second_in="$(wait_for_port "$second" -o)"
first_out="$(port_of "$APP_PID" -i)"
if [ "$second_out" = "$first_out" ] || [ "$second_in" = "$port" ]; then
    fail "the two instances share a port: $(aconnect -l)"
fi
listen_wired second-out.txt "$second_out"
aplaymidi -p "$second_in" /tmp/three.mid
wait_for_ended_notes second-out.txt 3 "the second instance's balls, from its own port"
kill "${LISTENERS[-1]}" "$second"
wait "$second" || true

echo "== [${SECONDS} s] a device that comes after the start is offered, and plays again after an unplug"
modprobe snd-virmidi midi_devs=1
listen virmidi.txt amidi -p hw:0,0 -d
# Plugged in, it is offered when the box opens next: once the system has its port.
deadline=$((SECONDS + SCREEN_WAIT_SECONDS))
until aconnect -o | grep -q "'VirMIDI 0-0"; do
    [ "$SECONDS" -lt "$deadline" ] || fail "the sequencer never listed the virtual device: $(aconnect -l)"
    sleep 0.2
done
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
