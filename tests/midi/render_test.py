#!/usr/bin/python3
"""kelvor-render from the outside: its files read back with mido, a MIDI parser this project did
not write, and every kind of bad input refused with one line and no file.

    render_test.py <kelvor-render> <examples folder> <work folder>
"""

import os
import pwd
import resource
import shutil
import signal
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree

import mido

import notes

RENDER, EXAMPLES, WORK = sys.argv[1:4]
TICKS_PER_100_MS = 200  # 960 ticks a quarter note at 125 beats a minute
GRID = 120  # a tick of the world is a 32nd note: 120 file ticks


def render(*arguments, user=None):
    command = [RENDER, *arguments]
    if user is not None:
        command = ["setpriv", f"--reuid={user}", f"--regid={user}", "--clear-groups", *command]
    return subprocess.run(command, capture_output=True, text=True, timeout=120)


def note_events(path):
    """The note track's Note Ons and Note Offs as (absolute tick, kind, channel, note)."""
    midi, events = notes.read(path, track=1)
    return midi, [(e.tick, e.type, e.channel, e.note) for e in events]


class Render(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(dir=WORK)
        # Another user reads (or fails to read) files here.
        os.chmod(self.folder, 0o755)

    def path(self, name):
        return os.path.join(self.folder, name)

    def write_script(self, text, name="script.txt"):
        with open(self.path(name), "w") as script:
            script.write(text)
        return self.path(name)

    def test_the_example_renders_to_a_file_with_every_note_and_its_note_off(self):
        out = self.path("piece.mid")
        result = render("--script", os.path.join(EXAMPLES, "first-piece.txt"), "--seconds", "60", "--out", out, "--channel", "7")
        self.assertEqual(result.returncode, 0, result.stderr)
        summary = result.stdout.strip().splitlines()[-1]
        notes_played = int(summary.split(": ")[1].split(" notes")[0])

        midi, events = note_events(out)
        self.assertEqual(midi.type, 1)
        self.assertEqual(midi.ticks_per_beat, 960)
        self.assertEqual(len(midi.tracks), 2)
        tempos = [(m.time, m.tempo) for m in midi.tracks[0] if m.type == "set_tempo"]
        self.assertEqual(tempos, [(0, 480000)])
        self.assertIn(mido.MetaMessage("track_name", name="Kelvor Project", time=0), midi.tracks[1])

        note_ons = [e for e in events if e[1] == "note_on"]
        note_offs = [e for e in events if e[1] == "note_off"]
        self.assertGreater(notes_played, 50)
        self.assertEqual(len(note_ons), notes_played)
        self.assertEqual(len(note_offs), notes_played)
        self.assertEqual({e[2] for e in events}, {6})  # channel 7, counted from 0 by mido

        waiting = list(note_offs)
        for tick, _, channel, note in note_ons:
            self.assertEqual(tick % GRID, 0, f"note {note} at tick {tick} is off the 32nd-note grid")
            due = [e for e in waiting if e[3] == note and abs(e[0] - (tick + TICKS_PER_100_MS)) <= 1]
            self.assertTrue(due, f"note {note} at tick {tick} has no Note Off 100 ms later")
            waiting.remove(due[0])

    def test_every_note_lies_on_the_grid_of_the_tempo_and_its_changes(self):
        script = self.write_script("0 click 250 250\n0 click 240 250\n0.5 note 60 100\n0.5 cc 20\n5 tempo 150\n5 note 67 90\n")
        for bpm, tempi in (("90", [(0, 666667), (None, 400000)]), ("100", [(0, 600000), (None, 400000)]), ("180", [(0, 333333), (None, 400000)])):
            with self.subTest(bpm=bpm):
                out = self.path(f"at-{bpm}.mid")
                result = render("--script", script, "--seconds", "10", "--out", out, "--bpm", bpm)
                self.assertEqual(result.returncode, 0, result.stderr)
                midi, events = note_events(out)
                written = []
                position = 0
                for message in midi.tracks[0]:
                    position += message.time
                    if message.type == "set_tempo":
                        written.append((position, message.tempo))
                self.assertEqual([tempo for _, tempo in written], [tempo for _, tempo in tempi])
                # The change comes at the first 32nd note at or after 5 s of the first tempo.
                change = written[1][0]
                self.assertEqual(change % GRID, 0)
                self.assertGreaterEqual(notes.seconds_at(midi, change), 5.0 - 1e-4)  # the file keeps whole microseconds a beat
                self.assertLess(notes.seconds_at(midi, change - GRID), 5.0)

                note_ons = [e for e in events if e[1] == "note_on"]
                self.assertTrue([e for e in note_ons if e[0] < change] and [e for e in note_ons if e[0] >= change])
                waiting = [e for e in events if e[1] == "note_off"]
                for tick, _, _, note in note_ons:
                    self.assertEqual(tick % GRID, 0, f"note {note} at tick {tick} is off the grid")
                    off = min((e for e in waiting if e[3] == note and e[0] > tick), key=lambda e: e[0])
                    self.assertAlmostEqual(notes.seconds_at(midi, off[0]) - notes.seconds_at(midi, tick), 0.1, delta=0.0011)
                    waiting.remove(off)

    def test_scene_holds_the_world_the_render_leaves(self):
        # The scene is a saved state, read here with Python's own XML parser: the balls the
        # render's line counts, the polygon and the scale the script chose.
        script = self.write_script("0 key 6\n0 scale dorian\n0.5 click 250 250\n1 click 240 260\n1.5 click 260 260\n", "scene.txt")
        scene = self.path("end.kelvor")
        result = render("--script", script, "--seconds", "4", "--out", self.path("scene.mid"), "--scene", scene)
        self.assertEqual(result.returncode, 0, result.stderr)
        balls = int(result.stdout.split(" balls at the end")[0].rsplit("(", 1)[1].rsplit(" ", 1)[1])
        root = xml.etree.ElementTree.parse(scene).getroot()
        self.assertEqual(root.tag, "KelvorState")
        self.assertEqual(root.get("scale"), "dorian")
        element = root.find("Scene")
        self.assertEqual(element.get("sides"), "6")
        self.assertEqual(len(element.findall("Ball")), balls)
        self.assertEqual(balls, 3)
        # A scene that cannot be written is said in one line, before anything is written.
        out = self.path("unwritten.mid")
        result = render("--script", script, "--seconds", "4", "--out", out, "--scene", "/proc/end.kelvor")
        self.assertEqual(result.returncode, 2)
        self.assertIn("cannot write /proc/end.kelvor: the folder /proc cannot be written", result.stderr)
        self.assertFalse(os.path.exists(out))

    def test_every_example_renders_whole(self):
        scripts = [os.path.join(EXAMPLES, name) for name in sorted(os.listdir(EXAMPLES)) if name.endswith(".txt")]
        scripts += [os.path.join(EXAMPLES, "scenes", name) for name in sorted(os.listdir(os.path.join(EXAMPLES, "scenes")))]
        for script in scripts:
            name = os.path.basename(script)
            with self.subTest(name):
                out = self.path(name + ".mid")
                result = render("--script", script, "--seconds", "30", "--out", out)
                self.assertEqual(result.returncode, 0, result.stderr)
                _, events = note_events(out)
                self.assertGreater(len(events), 20)
                self.assertEqual(len([e for e in events if e[1] == "note_on"]), len([e for e in events if e[1] == "note_off"]))

    def test_the_same_script_and_seed_give_the_same_bytes(self):
        script = os.path.join(EXAMPLES, "first-piece.txt")
        files = {}
        for name, seed in (("a", "5"), ("b", "5"), ("c", "6")):
            self.assertEqual(render("--script", script, "--seconds", "30", "--out", self.path(name), "--seed", seed).returncode, 0)
            with open(self.path(name), "rb") as midi:
                files[name] = midi.read()
        self.assertEqual(files["a"], files["b"])
        self.assertNotEqual(files["a"], files["c"])

    def test_the_expression_choices_render_the_same_bytes_twice_and_play_as_chosen(self):
        # Minor pentatonic in A from clicks; three balls of velocity 100 from the input; from the
        # impact and 750 ms long for ten seconds, then the ball's velocity and 300 ms.
        script = self.write_script(
            "0 scale minor-pentatonic\n0 root A\n0 dynamics impact\n0 length 750\n0 cc 24\n"
            + "".join(f"0.{i} click {150 + 40 * i} {230 + 10 * (i % 3)}\n" for i in range(6))
            + "1 note 30 100\n1.5 note 31 100\n2 note 32 100\n"
            + "10 dynamics ball\n10 length 300\n"
        )
        files = []
        for name in ("first.mid", "second.mid"):
            result = render("--script", script, "--seconds", "20", "--out", self.path(name))
            self.assertEqual(result.returncode, 0, result.stderr)
            with open(self.path(name), "rb") as midi:
                files.append(midi.read())
        self.assertEqual(files[0], files[1])

        midi, events = notes.read(self.path("first.mid"), track=1)
        ons = [e for e in events if notes.is_on(e)]
        clicked = [e for e in ons if e.note not in (30, 31, 32)]
        self.assertGreater(len(clicked), 20)
        self.assertEqual({e.note % 12 for e in clicked} - {9, 0, 2, 4, 7}, set(), "notes outside A minor pentatonic")

        from_input = [e for e in ons if e.note in (30, 31, 32)]
        before = [e.velocity for e in from_input if e.seconds < 9.9]
        after = [e.velocity for e in from_input if e.seconds > 10.1]
        self.assertGreater(len(set(before)), 5, f"velocities from the impact: {sorted(set(before))}")
        self.assertTrue(all(1 <= v <= 100 for v in before), before)
        self.assertLess(min(before), 60)
        self.assertTrue(after and set(after) == {100}, after)

        # Each note lasts its length, or ends just before it is struck again; none starts while it sounds.
        sounding = {}
        lengths = []
        for e in events:
            key = (e.channel, e.note)
            if notes.is_on(e):
                self.assertNotIn(key, sounding, f"note {e.note} struck at {e.seconds:.3f} s while it sounds")
                sounding[key] = e
            elif key in sounding:
                on = sounding.pop(key)
                restruck = any(o.tick == e.tick and (o.channel, o.note) == key for o in ons)
                lengths.append((on.seconds, round(e.seconds - on.seconds, 3), restruck))
        self.assertEqual(sounding, {})
        full = {(start < 9.9, length) for start, length, restruck in lengths if not restruck and not 9.2 < start < 10.1}
        self.assertEqual(full, {(True, 0.75), (False, 0.3)})
        self.assertTrue([1 for _, length, restruck in lengths if restruck and length < 0.75], "no note was struck again before its end")

    def test_a_new_polygon_leaves_no_note_until_the_next_ball_drops(self):
        script = self.write_script("0 click 250 250\n0 click 250 240\n0 key R\n3 key 4\n6 note 64 100\n")
        out = self.path("cleared.mid")
        self.assertEqual(render("--script", script, "--seconds", "9", "--out", out).returncode, 0)
        _, events = note_events(out)
        seconds_of = lambda tick: tick / 2000.0
        note_ons = [(seconds_of(tick), note) for tick, kind, _, note in events if kind == "note_on"]
        self.assertTrue([n for n in note_ons if n[0] < 3.0], "no note before the new polygon")
        self.assertEqual([n for n in note_ons if 3.0 <= n[0] < 6.0], [])
        after = [n for n in note_ons if n[0] >= 6.0]
        self.assertTrue(after)
        self.assertEqual({note for _, note in after}, {64})

    def test_bad_input_gets_one_line_naming_what_is_wrong_and_no_file(self):
        good = self.write_script("0 click 250 250\n")
        # What another user may read depends on every folder above the file: these live in a folder
        # of known permissions outside the checkout, which that user may enter.
        shared = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, shared, ignore_errors=True)
        os.chmod(shared, 0o755)
        unreadable = os.path.join(shared, "unreadable.txt")
        locked = os.path.join(shared, "locked")
        os.mkdir(locked)
        for script in (unreadable, os.path.join(locked, "inside.txt")):
            with open(script, "w") as file:
                file.write("0 click 250 250\n")
        os.chmod(unreadable, 0)
        os.chmod(locked, 0)
        self.addCleanup(os.chmod, locked, 0o755)
        out = self.path("never.mid")
        nobody = pwd.getpwnam("nobody").pw_uid
        other_user = nobody if os.getuid() == 0 else None
        cases = [
            ("unknown action", [self.write_script("0 click 1 1\n1.5 jump\n", "a.txt")], "a.txt:2: unknown action 'jump'", None),
            ("time backwards", [self.write_script("2 key 3\n1 key 4\n", "b.txt")], "b.txt:2: time 1 goes back", None),
            ("sides out of range", [self.write_script("0 key 2\n", "c.txt")], "c.txt:1: key takes one of 3 4 5 6 7 8 9 R I D", None),
            ("velocity out of range", [self.write_script("0 note 60 128\n", "d.txt")], "d.txt:1: velocity 128 is not 0 to 127", None),
            ("missing script", [self.path("missing.txt")], "missing.txt: no such script file", None),
            ("unreadable script", [unreadable], "unreadable.txt: cannot be read (Permission denied)", other_user),
            ("script in a folder that may not be entered", [os.path.join(locked, "inside.txt")], "locked/inside.txt: cannot be read (Permission denied)", other_user),
            ("channel out of range", [good, "--channel", "17"], "--channel 17 is not a MIDI channel from 1 to 16", None),
            ("channel zero", [good, "--channel", "0"], "--channel 0 is not a MIDI channel from 1 to 16", None),
            ("tempo zero", [self.write_script("0 click 250 250\n1 tempo 0\n", "t0.txt")], "t0.txt:2: tempo 0 is not 10 to 999 beats a minute", None),
            ("tempo negative", [self.write_script("1 tempo -5\n", "t1.txt")], "t1.txt:1: tempo -5 is not 10 to 999 beats a minute", None),
            ("tempo absurd", [self.write_script("1 tempo 1000\n", "t2.txt")], "t2.txt:1: tempo 1000 is not 10 to 999 beats a minute", None),
            ("tempo a word", [self.write_script("1 tempo fast\n", "t3.txt")], "t3.txt:1: tempo fast is not 10 to 999 beats a minute", None),
            ("tempo missing", [self.write_script("1 tempo\n", "t4.txt")], "t4.txt:1: tempo takes the beats a minute", None),
            ("length too short", [self.write_script("0 length 50\n", "l1.txt")], "l1.txt:1: length 50 is not 100 to 2000 milliseconds", None),
            ("length too long", [self.write_script("0 click 250 250\n1 length 2500\n", "l2.txt")], "l2.txt:2: length 2500 is not 100 to 2000 milliseconds", None),
            ("unknown scale", [self.write_script("0 scale bebop\n", "s1.txt")], "s1.txt:1: scale takes one of random major minor major-pentatonic", None),
            ("unknown dynamics", [self.write_script("0 dynamics loud\n", "y1.txt")], "y1.txt:1: dynamics takes one of ball impact, not 'loud'", None),
        ]
        # The command line itself: every fault in one line, as for the script.
        options = [
            ("seconds not a number", ["--seconds", "soon"], "--seconds soon is not a number of seconds from 0 to 86400"),
            ("seconds zero", ["--seconds", "0"], "--seconds 0 is not a number of seconds from 0 to 86400"),
            ("seconds negative", ["--seconds", "-5"], "--seconds -5 is not a number of seconds from 0 to 86400"),
            ("seconds over a day", ["--seconds", "86401"], "--seconds 86401 is not a number of seconds from 0 to 86400"),
            ("seed a fraction", ["--seconds", "5", "--seed", "1.5"], "--seed 1.5 is not a whole number"),
            ("seed a word", ["--seconds", "5", "--seed", "x"], "--seed x is not a whole number"),
            ("unknown option", ["--seconds", "5", "--loud"], "unknown argument '--loud' (see --help)"),
            ("missing value", ["--seconds", "5", "--seed"], "--seed needs a value (see --help)"),
            ("value that is an option", ["--seconds", "--seed", "5"], "--seconds needs a value (see --help)"),
            ("option twice", ["--seconds", "5", "--seconds", "6"], "--seconds is given twice"),
            ("no seconds", [], "--seconds is missing"),
            ("bpm zero", ["--seconds", "5", "--bpm", "0"], "--bpm 0 is not a tempo from 10 to 999 beats a minute"),
            ("bpm absurd", ["--seconds", "5", "--bpm", "100000"], "--bpm 100000 is not a tempo from 10 to 999 beats a minute"),
            ("bpm a word", ["--seconds", "5", "--bpm", "fast"], "--bpm fast is not a tempo from 10 to 999 beats a minute"),
        ]
        for name, arguments, message in options:
            cases.append((name, [good, *arguments], message, None))
        option_names = {name for name, *_ in options}
        for name, (script, *extra), message, user in cases:
            with self.subTest(name):
                seconds = [] if name in option_names else ["--seconds", "5"]
                result = render("--script", script, *seconds, "--out", out, *extra, user=user)
                self.assertEqual(result.returncode, 2)
                self.assertEqual(len(result.stderr.strip().splitlines()), 1, result.stderr)
                self.assertIn(message, result.stderr)
                self.assertFalse(os.path.exists(out))

        # A disk that fills up while the rendered file is written: no file, and nothing beside it.
        with self.subTest("write fails after rendering"):
            def small_disk():
                resource.setrlimit(resource.RLIMIT_FSIZE, (256, 256))
                signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
            full = os.path.join(self.folder, "full")
            os.mkdir(full)
            target = os.path.join(full, "piece.mid")
            result = subprocess.run([RENDER, "--script", os.path.join(EXAMPLES, "first-piece.txt"), "--seconds", "60", "--out", target],
                                    capture_output=True, text=True, timeout=120, preexec_fn=small_disk)
            self.assertEqual(result.returncode, 2, result.stdout)
            self.assertEqual(len(result.stderr.strip().splitlines()), 1, result.stderr)
            self.assertIn(f"cannot write {target}: the disk took 256 of its ", result.stderr)
            self.assertEqual(os.listdir(full), [])

        for target, reason in (("/no/such/folder/x.mid", "the folder /no/such/folder does not exist"), ("/proc/x.mid", "the folder /proc cannot be written")):
            with self.subTest(target):
                result = render("--script", good, "--seconds", "5", "--out", target)
                self.assertEqual(result.returncode, 2)
                self.assertEqual(len(result.stderr.strip().splitlines()), 1, result.stderr)
                self.assertIn(f"cannot write {target}: {reason}", result.stderr)

    def test_help_and_version(self):
        self.assertEqual(render("--version").stdout, f"kelvor-render (Kelvor Project) {os.environ['KELVOR_VERSION']}\n")
        result = render("--help")
        self.assertEqual(result.returncode, 0)
        self.assertTrue(result.stdout.startswith("Usage: kelvor-render --script FILE --seconds S --out FILE.mid"))
        self.assertEqual(render("--seconds", "5").returncode, 2)


if __name__ == "__main__":
    os.makedirs(WORK, exist_ok=True)
    os.chmod(WORK, 0o755)
    unittest.main(argv=[sys.argv[0], "-v"])
