#!/usr/bin/env python3
"""Reads what ALSA's tools received (aseqdump's lines, or amidi --dump's hex bytes) and prints
"<Note Ons> <Note Offs> <left sounding>"; exits with 1 when a note was left sounding, that is
when a Note On has no later Note Off of its channel and note.
Usage: notes_ended.py FILE"""
import re
import sys


def events(text):
    """The Note Ons and Note Offs of aseqdump's lines, or else of amidi --dump's hex bytes, which
    come with running status and split across lines as they arrived."""
    for line in text.splitlines():
        seq = re.search(r"Note (on|off)\s+(\d+), note (\d+)(?:, velocity (\d+))?", line)
        if seq:
            on = seq.group(1) == "on" and int(seq.group(4) or 0) > 0
            yield on, int(seq.group(2)), int(seq.group(3))
    if "Note " in text:
        return
    digits = "".join(re.findall(r"[0-9A-Fa-f]", text))
    status, data = 0, []
    for byte in (int(digits[i:i + 2], 16) for i in range(0, len(digits) - 1, 2)):
        if byte & 0x80:
            status, data = byte, []
            continue
        data.append(byte)
        if status & 0xE0 == 0x80 and len(data) == 2:
            yield status & 0xF0 == 0x90 and data[1] > 0, status & 0x0F, data[0]
            data = []


def main():
    sounding, ons, offs = {}, 0, 0
    with open(sys.argv[1], errors="replace") as received:
        for on, channel, note in events(received.read()):
            key = (channel, note)
            if on:
                ons += 1
                sounding[key] = sounding.get(key, 0) + 1
            else:
                offs += 1
                if sounding.get(key):
                    sounding[key] -= 1
    left = sum(sounding.values())
    print(ons, offs, left)
    sys.exit(1 if left else 0)


main()
