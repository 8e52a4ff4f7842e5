#!/usr/bin/env python3
"""Prints the middle row, in pixels from the top, of the line of an open list's screenshot that
reads the given text (words compared without case or spaces, a submenu's arrow left out), or
nothing if no line does.
Usage: list_row.py SCREENSHOT TEXT"""
import csv
import subprocess
import sys
import tempfile

SCALE = 3


def squeezed(text):
    return "".join(text.split()).lower()


def main():
    shot, wanted = sys.argv[1], squeezed(sys.argv[2])
    with tempfile.NamedTemporaryFile(suffix=".png") as enlarged:
        # Dark text on a light list reads best enlarged, in grey.
        subprocess.run(["convert", shot, "-resize", f"{SCALE * 100}%", "-colorspace", "Gray", enlarged.name], check=True)
        tsv = subprocess.run(["tesseract", enlarged.name, "-", "--psm", "6", "tsv"], check=True,
                             capture_output=True, text=True).stdout
    lines = {}
    for word in csv.DictReader(tsv.splitlines(), delimiter="\t", quoting=csv.QUOTE_NONE):
        if word["level"] == "5" and word["text"].strip():
            key = (word["block_num"], word["par_num"], word["line_num"])
            lines.setdefault(key, []).append(word)
    for words in lines.values():
        # A submenu's item ends in its arrow, which reads as ">" or is left out.
        if squeezed(" ".join(w["text"] for w in words)).rstrip(">") == wanted:
            top = min(int(w["top"]) for w in words)
            bottom = max(int(w["top"]) + int(w["height"]) for w in words)
            print((top + bottom) // (2 * SCALE))
            return


main()
