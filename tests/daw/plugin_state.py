#!/usr/bin/python3
"""The plug-in's state as an Ardour 7 session keeps it on disk, read and written without Ardour.

    plugin_state.py show SESSION_DIR SNAPSHOT            prints the state's XML
    plugin_state.py put-scene SESSION_DIR SNAPSHOT BALLS  replaces its scene by one of BALLS balls
                                                          at rest on a grid inside the triangle and
                                                          prints "SCENE_WRITTEN {the state read back}"

LV2: the .ardour file names the processor's state folder, plugins/<id>/<folder>/state.ttl, whose
StateString is the framework's MemoryBlock text ("<size>.<base64 of its own alphabet>").
VST3: <vst3><chunk> in the .ardour file, base64 of a VST3 preset container: "VST3", a version,
the class id, the offset of its chunk list, the component's state, then the list ("List", a count,
then "Comp" with the state's offset and size). The component's state is the plug-in's XML as the
framework writes it ("VC2!", a 32-bit size, the text and a NUL) and, after it, the framework's own
data, which it finds from the end.
"""

import base64
import json
import math
import re
import struct
import sys
import xml.etree.ElementTree as ET

LV2_URI = "https://kelvor.example/plugins/kelvor-project"
VST3_NAME = "Kelvor Project"
JUCE_ALPHABET = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"
XML_MAGIC = b"VC2!"


def juce_decode(text):
    size, chars = text.split(".", 1)
    bits = 0
    for i, c in enumerate(chars):
        bits |= JUCE_ALPHABET.index(c) << (6 * i)
    return (bits & ((1 << (8 * int(size))) - 1)).to_bytes(int(size), "little")


def juce_encode(data):
    bits = int.from_bytes(data, "little")
    return f"{len(data)}." + "".join(JUCE_ALPHABET[(bits >> (6 * i)) & 63] for i in range((len(data) * 8 + 5) // 6))


class Container:
    """A VST3 preset container holding one component state."""

    HEAD = struct.Struct("<4si32sq")

    def __init__(self, data):
        magic, self.version, self.class_id, list_at = self.HEAD.unpack_from(data)
        if magic != b"VST3" or data[list_at:list_at + 4] != b"List":
            raise ValueError("not a VST3 preset container")
        count = struct.unpack_from("<i", data, list_at + 4)[0]
        entries = [struct.unpack_from("<4sqq", data, list_at + 8 + 20 * i) for i in range(count)]
        comp = [(offset, size) for kind, offset, size in entries if kind == b"Comp"]
        if len(comp) != 1 or count != 1:
            raise ValueError(f"a container of {count} chunks")
        offset, size = comp[0]
        self.component = data[offset:offset + size]

    def bytes(self):
        start = self.HEAD.size
        head = self.HEAD.pack(b"VST3", self.version, self.class_id, start + len(self.component))
        return head + self.component + b"List" + struct.pack("<i4sqq", 1, b"Comp", start, len(self.component))


def split_xml(blob):
    """The framework's binary XML at the start of a blob: (text, what follows it)."""
    if blob[:4] != XML_MAGIC:
        raise ValueError("no XML state")
    size = struct.unpack_from("<I", blob, 4)[0]
    return blob[8:8 + size].rstrip(b"\0").decode("utf-8"), blob[8 + size:]


def join_xml(text, rest):
    body = text.encode("utf-8") + b"\0"
    return XML_MAGIC + struct.pack("<I", len(body)) + body + rest


class Stored:
    """Where a session keeps the plug-in's state, and the state."""

    def __init__(self, session_dir, snapshot):
        self.ardour = f"{session_dir}/{snapshot}.ardour"
        root = ET.parse(self.ardour).getroot()
        for proc in root.iter("Processor"):
            if proc.get("type") == "lv2" and proc.get("unique-id") == LV2_URI:
                self.kind = "LV2"
                folder = proc.find("lv2").get("state-dir")
                self.file = f"{session_dir}/plugins/{proc.get('id')}/{folder}/state.ttl"
                with open(self.file, encoding="utf-8") as f:
                    self.encoded = re.search(r'StateString> "([^"]+)"', f.read()).group(1)
                self.xml, self.rest = split_xml(juce_decode(self.encoded))
                return
            if proc.get("type") == "vst3" and proc.get("name") == VST3_NAME:
                self.kind = "VST3"
                self.file = self.ardour
                self.encoded = proc.find("vst3").find("chunk").text.strip()
                self.container = Container(base64.b64decode(self.encoded))
                self.xml, self.rest = split_xml(self.container.component)
                return
        raise ValueError(f"no Kelvor plug-in in {self.ardour}")

    def element(self):
        return ET.fromstring(self.xml[self.xml.index("<KelvorState"):])

    def write(self, element):
        text = '<?xml version="1.0" encoding="UTF-8"?>\n\n' + ET.tostring(element, encoding="unicode")
        blob = join_xml(text, self.rest)
        if self.kind == "LV2":
            encoded = juce_encode(blob)
        else:
            self.container.component = blob
            encoded = base64.b64encode(self.container.bytes()).decode("ascii")
        with open(self.file, encoding="utf-8") as f:
            content = f.read()
        if content.count(self.encoded) != 1:
            raise ValueError(f"the state is not once in {self.file}")
        with open(self.file, "w", encoding="utf-8") as f:
            f.write(content.replace(self.encoded, encoded))


def read(session_dir, snapshot):
    """The parameters and the scene the session keeps for the plug-in."""
    stored = Stored(session_dir, snapshot)
    root = stored.element()
    params = {p.get("id"): float(p.get("value")) for p in root.iter("PARAM")}
    scene = root.find("Scene")
    return {"format": stored.kind, "file": stored.file, "attributes": dict(root.attrib), "params": params,
            "scene": dict(scene.attrib) if scene is not None else None,
            "balls": [dict(b.attrib) for b in scene.iter("Ball")] if scene is not None else []}


# The triangle is centred at (2, 2) world units with corners 0.96 from the centre, so it holds every
# point within 0.48 of the centre; the grid keeps within 0.4.
CENTRE, REACH, SPACING = (2.0, 2.0), 0.4, 0.09
NOTES = [60, 62, 64, 65, 67, 69, 71, 72]


def ball_grid(count):
    steps = int(REACH / SPACING)
    # Rounded, so that the text written is the one the plug-in writes back.
    points = [(round(CENTRE[0] + i * SPACING, 3), round(CENTRE[1] + j * SPACING, 3))
              for j in range(-steps, steps + 1) for i in range(-steps, steps + 1)
              if math.hypot(i * SPACING, j * SPACING) <= REACH]
    if len(points) < count:
        raise ValueError(f"only {len(points)} places for {count} balls")
    return points[:count]


def put_scene(session_dir, snapshot, count):
    """Replaces the kept scene by balls at rest on a grid: the setup the plug-in plays from."""
    stored = Stored(session_dir, snapshot)
    root = stored.element()
    old = root.find("Scene")
    scene = ET.SubElement(root, "Scene", {"seed": old.get("seed", "1") if old is not None else "1",
                                           "sides": "3", "angle": "0", "spin": "0", "edges": "0"})
    if old is not None:
        root.remove(old)
    for i, (x, y) in enumerate(ball_grid(count)):
        ET.SubElement(scene, "Ball", {"x": repr(x), "y": repr(y), "vx": "0", "vy": "0", "angle": "0", "spin": "0",
                                      "awake": "1", "note": str(NOTES[i % len(NOTES)]), "velocity": "100"})
    stored.write(root)
    return read(session_dir, snapshot)


def main():
    if len(sys.argv) == 4 and sys.argv[1] == "show":
        print(json.dumps(read(sys.argv[2], sys.argv[3])))
    elif len(sys.argv) == 5 and sys.argv[1] == "put-scene":
        # As a scenario's line, for check.py.
        print("SCENE_WRITTEN " + json.dumps(put_scene(sys.argv[2], sys.argv[3], int(sys.argv[4]))))
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
