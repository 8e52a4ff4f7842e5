#!/usr/bin/python3
"""Checks what the window's built-in sound played, recorded from JACK, against the notes the
application played, which its recording (--record) holds: every audible Note On has an onset in
the audio at its time, the audio has next to no onset without a Note On, and every note the
console printed is heard.

    check_live_sound.py RECORDING.wav TAKE.mid [--notes "N N ..."] [--xruns "FRAME ..."]

The recording file counts ticks (60 ms each), while the window's ticks come from a timer that
drifts from the audio's clock, by a few milliseconds a second, and on a busy machine a tick comes
late now and then and holds the next ones back; so ticks and onsets are matched in order, each
tick sounding no earlier against the recording than the one before it and not much later.

A click gives its ball a random velocity from 0 to 126, and a note no louder than an earlier one
still rings may be lost under it; and a note struck again while it still rings (a ball that
bounces twice in two ticks) may rise too little over itself, the lowest notes most. Neither need
be found, but neither's onset is a stray one.

--notes: the notes the console printed, each of which must be played and heard. --xruns: frames of
the recording where JACK reported a missed cycle. A cycle some client did not finish in time leaves
a dropout in the recording (exact zeros cutting through a sound), found here in the audio itself:
onsets beside dropouts and xruns prove nothing, either way. Prints what it found; exits 1 on a fault.
"""

import argparse
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "midi"))
import audio  # noqa: E402
import notes as midi_notes  # noqa: E402

parser = argparse.ArgumentParser()
parser.add_argument("recording")
parser.add_argument("take")
parser.add_argument("--notes", default="")
parser.add_argument("--xruns", default="")
options = parser.parse_args()

# Seconds: a tick late on a busy machine, plus the audio callback's wake-up; under half a tick,
# so that an onset is never taken for its neighbour's.
TOLERANCE = 0.029
# How far the server's clock may slip against the window's at a missed cycle: a period of 1024
# frames at 48 kHz, and a little more.
SLIP = 0.025
# How much later than the one before a tick may sound, as a share of the time between them.
LATE_SHARE = 0.5
# How many ticks and onsets back the next match may follow the last one.
WINDOW = 24
NEAR_XRUN = 0.050
# Around a dropout: its edges are onsets of their own, and a note due in it sounds at its end.
DROPOUT_BEFORE, DROPOUT_AFTER, DROPOUT_EDGE = 0.010, 0.040, 0.003


def fail(message):
    print(f"FAIL: {message}")
    sys.exit(1)


samples, rate = audio.read_wav(options.recording)
notes = midi_notes.note_ons(options.take)
xruns = [int(frame) / rate for frame in options.xruns.split()]
dropouts = [(start / rate, end / rate) for start, end in audio.dropouts(samples, rate)]
# The edges of a dropout are no notes' onsets.
on_edge = lambda time: any(abs(time - start) <= DROPOUT_EDGE or abs(time - end) <= DROPOUT_EDGE for start, end in dropouts)
detected = [frame / rate for frame in audio.onsets(samples.mean(axis=0), rate, rise_db=6.0) if not on_edge(frame / rate)]
if not notes:
    fail("the take holds no notes")
if not detected:
    fail("the recording holds no sound")

# The notes of one tick sound as one onset. A tick must be heard when one of its notes is not
# struck again within two ticks and stands out of what still rings: a General MIDI synthesizer
# plays a velocity v at 40 log10(v / 127) dB, and a Marimba hit dies away by about 80 dB a second
# (down 20 dB a quarter of a second later). A note less than 6 dB (the rise the onsets need) above
# what an earlier one still rings at may rise too little to be found, as may one 20 dB or more below the loudest note of all (a third
# of its velocity), the low notes most, which the onsets' high-pass hears least.
# The onsets' high-pass (a second difference) gains 12 dB an octave: as the onsets hear them, a
# note is 1 dB louder for each semitone it lies higher, so a low note under a high one's ringing
# may rise too little as well. A note is let off when either measure covers it.
tick_of = lambda seconds: round(seconds / 0.06)
level = lambda velocity: 40 * math.log10(velocity / 127)
heard_level = lambda note, velocity: level(velocity) + (note - 60)
DIES_AWAY, RISE = 80.0, 6.0
loudest, loudest_heard = {}, {}
for seconds, _, note, velocity in notes:
    tick = tick_of(seconds) * 0.06
    loudest[tick] = max(loudest.get(tick, 0), velocity)
    loudest_heard[tick] = max(loudest_heard.get(tick, -1000.0), heard_level(note, velocity))
ticks = sorted(loudest)
top = max(loudest.values())
audible = set()
for seconds, _, note, velocity in notes:
    tick = tick_of(seconds) * 0.06
    restruck = any(other == note and 0 < tick_of(seconds) - tick_of(earlier) <= 2 for earlier, _, other, _ in notes)
    covered = any(
        0 < tick - earlier <= 0.5
        and max(level(loudest[earlier]) - level(velocity), loudest_heard[earlier] - heard_level(note, velocity)) + RISE > DIES_AWAY * (tick - earlier)
        for earlier in ticks)
    if velocity * 3 >= top and not restruck and not covered:
        audible.add(tick)


def median(values):
    return sorted(values)[len(values) // 2]


def disturbed(start, end):
    """Whether JACK missed a cycle between these two moments of the recording."""
    return any(start <= xrun <= end for xrun in xruns) or any(start <= drop_start <= end for drop_start, _ in dropouts)


def align():
    """Matches ticks to onsets, both in order, so that as many audible ticks as possible, then as
    many ticks as possible, have an onset. A tick never sounds earlier against the recording than
    the one before it (within the tolerance): the window's ticks can only come late, never early.
    It may come later, by up to half the time since the one before: a busy machine delays a
    tick now and then, and the overrun pause holds the next ones back. Across a missed cycle the
    server's clock may also have slipped either way."""
    weight = [1000 if tick in audible else 1 for tick in ticks]
    # best[i][j]: the best score of an alignment whose last match is tick i at onset j.
    best = [[0.0] * len(detected) for _ in ticks]
    before = [[None] * len(detected) for _ in ticks]
    for i, tick in enumerate(ticks):
        for j, onset in enumerate(detected):
            best[i][j] = weight[i]
            for k in range(max(0, i - WINDOW), i):
                for m in range(max(0, j - WINDOW), j):
                    if best[k][m] + weight[i] <= best[i][j]:
                        continue
                    change = (onset - tick) - (detected[m] - ticks[k])
                    slip = SLIP if disturbed(detected[m], onset) else 0.0
                    if -TOLERANCE - slip <= change <= TOLERANCE + slip + LATE_SHARE * (tick - ticks[k]):
                        best[i][j], before[i][j] = best[k][m] + weight[i], (k, m)
    pairs = [(i, j) for i in range(len(ticks)) for j in range(len(detected))]
    last = max(pairs, key=lambda pair: best[pair[0]][pair[1]])
    matched = {}
    while last is not None:
        matched[ticks[last[0]]] = detected[last[1]]
        last = before[last[0]][last[1]]
    used = set(matched.values())
    return matched, [tick for tick in ticks if tick not in matched], [onset for onset in detected if onset not in used]


matched, missed, extra = align()
offset = median([onset - tick for tick, onset in matched.items()])
near_xrun = lambda time: any(abs(time - xrun) <= NEAR_XRUN for xrun in xruns) or any(
    start - DROPOUT_BEFORE <= time <= end + DROPOUT_AFTER for start, end in dropouts)

for tick in ticks:
    velocity = f"velocity {loudest[tick]:3d}"
    if tick in matched:
        print(f"note at {tick:7.3f} s of the take, {velocity}: onset at {matched[tick]:7.3f} s of the recording")
    else:
        print(f"note at {tick:7.3f} s of the take, {velocity}: no onset{'' if tick in audible else ' (quiet, under a louder one or struck again)'}")
for onset in extra:
    print(f"onset at {onset:7.3f} s of the recording: no note{' (beside an xrun or a dropout)' if near_xrun(onset) else ''}")
print(f"{len(ticks)} note times ({len(audible)} to be heard), {len(matched)} matched, {len(missed)} missed, {len(extra)} extra onsets, {len(xruns)} xruns, {len(dropouts)} dropouts")

lost = [tick for tick in missed if tick in audible and not near_xrun(tick + offset)]
stray = [onset for onset in extra if not near_xrun(onset)]
if lost:
    fail(f"audible notes with no onset in the audio at {', '.join(f'{t:.3f}' for t in lost)} s of the take")
# The synthesizer's own sound may now and then rise like a hit (a low note's release, two voices
# beating): one such onset in ten matched ones is let pass. A note played twice, or out of time,
# makes one for nearly every note.
if len(stray) > max(1, len(matched) // 10):
    fail(f"onsets with no note at {', '.join(f'{t:.3f}' for t in stray)} s of the recording")
if len(audible) < 3:
    fail(f"only {len(audible)} note times to be heard")

# Every printed note was played, and is heard: one of its audible ticks has its onset. (A click
# may give its ball a velocity of 0: its Note Ons are silent.)
for printed in sorted({int(note) for note in options.notes.split()}):
    if not any(note == printed for _, _, note, _ in midi_notes.note_ons(options.take, silent_too=True)):
        fail(f"the printed note {printed} was never played")
    its_ticks = {tick_of(seconds) * 0.06 for seconds, _, note, _ in notes if note == printed}
    heard_at = sorted(tick for tick in its_ticks if tick in matched)
    print(f"printed note {printed}: played at {len(its_ticks)} ticks, heard at {len(heard_at)}")
    if its_ticks & audible and not heard_at:
        fail(f"the printed note {printed} has no onset in the audio")
print("PASS")
