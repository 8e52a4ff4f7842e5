#!/usr/bin/python3
"""The Note Ons of recordings the instrument wrote, as mido (a MIDI parser this project did not
write) reads them.

    first_notes.py count FILE        prints how many Note Ons FILE holds (0 if it cannot be read)
    first_notes.py same N FILE OTHER exits 0 if both start with the same N Note Ons (note and
                                     velocity, in order, each tick's notes in note order)
Each recording's clock starts at its own launch, and a loaded machine may give a tick late: the
notes are compared in their order, not at their times.
"""

import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "midi"))
import notes  # noqa: E402


def ons(path):
    # (seconds, channel, note, velocity); notes of one tick sound at once: their order within it
    # is no part of the music.
    return sorted((round(seconds, 6), note, velocity) for seconds, _, note, velocity in notes.note_ons(path))


if sys.argv[1] == "count":
    try:
        print(len(ons(sys.argv[2])))
    except Exception:
        print(0)
    sys.exit(0)

count, first, other = int(sys.argv[2]), ons(sys.argv[3]), ons(sys.argv[4])
played = [[(note, velocity) for _, note, velocity in events[:count]] for events in (first, other)]
if len(played[0]) < count or played[0] != played[1]:
    print(f"the first {count} notes differ:\n  {played[0]}\n  {played[1]}")
    sys.exit(1)
print(f"the first {count} notes agree")
