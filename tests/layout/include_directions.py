#!/usr/bin/env python3
"""The folders' includes point one way: the front-ends above the window and the sound, those above
the core, the core above the physics and the music, and the file writing at the bottom. Each folder
may include only the folders listed for it (its own files always); any other include fails, named
with its file and line.
    include_directions.py SOURCE_ROOT"""
import pathlib
import re
import sys

ALLOWED = {
    "files": set(),
    "music": {"files"},
    "physics": set(),
    "core": {"files", "music", "physics"},
    "sound": {"files", "music", "physics", "core"},
    "ui": {"files", "music", "physics", "core"},
    "scenes": set(),
    "standalone": {"files", "music", "physics", "core", "sound", "ui", "scenes"},
    "plugin": {"files", "music", "physics", "core", "ui", "scenes"},
    "render": {"files", "music", "physics", "core", "sound"},
}
INCLUDE = re.compile(r'^\s*#\s*include\s*[<"]([A-Za-z_]+)/')


def main():
    root = pathlib.Path(sys.argv[1])
    wrong, read = [], 0
    for folder, allowed in ALLOWED.items():
        for path in sorted((root / folder).glob("*")):
            if path.suffix not in (".h", ".cpp"):
                continue
            read += 1
            for number, line in enumerate(path.read_text().splitlines(), 1):
                match = INCLUDE.match(line)
                if match and match.group(1) in ALLOWED and match.group(1) != folder and match.group(1) not in allowed:
                    wrong.append(f"{path.relative_to(root)}:{number}: {folder}/ includes {match.group(1)}/")
    for line in wrong:
        print("FAIL:", line)
    if read == 0:
        print("FAIL: no sources found under", root)
        return 1
    print(f"{read} files read, {len(wrong)} includes against the direction")
    return 1 if wrong else 0


if __name__ == "__main__":
    sys.exit(main())
