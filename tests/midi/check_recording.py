#!/usr/bin/python3
"""Checks a recording the instrument wrote, with mido (a MIDI parser this project did not write):
a complete format 1 file at 960 ticks a quarter note and 125 beats a minute, every Note On on the
32nd-note grid of the instrument's ticks with its Note Off 100 ms (or --length) later, on the
given channel.

    check_recording.py FILE [--channel N] [--notes "N N ..."] [--reaches SECONDS] [--ends-by SECONDS]
                            [--after EARLIER] [--length MS] [--velocities-vary]

--length: each Note Off comes this long after its Note On, or, for a length other than 100 ms,
where the same note starts again before that (just before its Note On, never while it sounds).
--velocities-vary: some note is played at three velocities or more, as the impact's dynamics play it.
--notes: the notes it must hold, exactly (as a set). --reaches: a note at or after this many
seconds. --ends-by: no note after this many seconds. --after: a note later than every note of the
recording EARLIER (an earlier update of the same file). Prints what it found; exits 1 on a fault.
"""

import argparse
import sys

import notes

parser = argparse.ArgumentParser()
parser.add_argument("file")
parser.add_argument("--channel", type=int, default=1)
parser.add_argument("--notes")
parser.add_argument("--reaches", type=float)
parser.add_argument("--ends-by", type=float)
parser.add_argument("--after")
parser.add_argument("--length", type=int, default=100)
parser.add_argument("--velocities-vary", action="store_true")
options = parser.parse_args()


def fail(message):
    print(f"FAIL: {options.file}: {message}")
    sys.exit(1)


try:
    midi, events = notes.read(options.file, track=1)
except Exception as error:  # mido raises several kinds for a broken file
    fail(f"not a MIDI file mido can read ({error})")

if (midi.type, midi.ticks_per_beat, len(midi.tracks)) != (1, 960, 2):
    fail(f"format {midi.type}, {midi.ticks_per_beat} ticks a quarter note, {len(midi.tracks)} tracks")
if [(m.time, m.tempo) for m in midi.tracks[0] if m.type == "set_tempo"] != [(0, 480000)]:
    fail("no single tempo of 125 beats a minute at the start")

ons, offs, velocities = [], [], {}
sounding = set()
for event in events:
    if event.channel != options.channel - 1:
        fail(f"a note on channel {event.channel + 1}")
    is_on = event.type == "note_on"
    (ons if is_on else offs).append((event.tick, event.note))
    if is_on:
        velocities.setdefault(event.note, set()).add(event.velocity)
        if options.length != 100 and event.note in sounding:
            fail(f"note {event.note} struck again at tick {event.tick} while it sounds")
    (sounding.add if is_on else sounding.discard)(event.note)

if not ons:
    fail("no notes")
TICKS_A_SECOND = 2000  # 960 a quarter note at 125 beats a minute
LENGTH = options.length * TICKS_A_SECOND // 1000
for index, (tick, note) in enumerate(ons):
    if tick % 120:
        fail(f"note {note} at tick {tick} is off the 32nd-note grid")
    match = [off for off in offs if off[1] == note and abs(off[0] - tick - LENGTH) <= 1]
    again = next((t for t, n in ons[index + 1:] if n == note), None)
    if options.length != 100 and again is not None and again < tick + LENGTH - 1:
        match = [off for off in offs if off == (again, note)]
    if not match:
        fail(f"note {note} at {tick / TICKS_A_SECOND:.3f} s has no Note Off {options.length} ms later")
    offs.remove(match[0])
if offs:
    fail(f"{len(offs)} Note Offs without a Note On")

held = {note for _, note in ons}
if options.velocities_vary and max(len(v) for v in velocities.values()) < 3:
    fail(f"no note at three velocities or more: {velocities}")
last = max(tick for tick, _ in ons) / TICKS_A_SECOND
if options.notes is not None and held != {int(n) for n in options.notes.split()}:
    fail(f"holds notes {sorted(held)}, expected {options.notes}")
if options.reaches is not None and last < options.reaches:
    fail(f"its last note is at {last:.2f} s, before {options.reaches} s")
if options.ends_by is not None and last > options.ends_by:
    fail(f"its last note is at {last:.2f} s, after {options.ends_by} s")

if options.after is not None:
    _, earlier = notes.read(options.after, track=1)
    earlier_last = max((event.tick for event in earlier if event.type == "note_on"), default=0)
    if last <= earlier_last / TICKS_A_SECOND:
        fail(f"its last note is at {last:.2f} s, no later than the earlier file's at {earlier_last / TICKS_A_SECOND:.2f} s")

print(f"{len(ons)} notes ({sorted(held)}), the last at {last:.2f} s")
