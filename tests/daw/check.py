#!/usr/bin/python3
"""Checks what a DAW scenario printed.

    check.py SCENARIO OUTPUT LABEL
    check.py same-notes OUTPUT OUTPUT LABEL    (two formats' runs of the grid scenario)

OUTPUT holds the scenario's lines "KEY {json}" (see tests/daw/*.lua); the MIDI files that Ardour
recorded are read back with mido, the audio it exported with numpy, the plug-in's state in the
saved session with plugin_state.py. Prints one line a check, "PASS" or "FAIL", the label, the check
and what was measured; exits 1 if a check failed, 2 if the scenario did not run to its end.
"""

import json
import math
import os
import struct
import sys
import xml.etree.ElementTree
from collections import Counter, defaultdict, deque

import numpy

import plugin_state

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "midi"))
import notes as midi_notes  # noqa: E402

# Every note the instrument plays lasts this long.
NOTE_SECONDS = 0.1
# A 32nd note: tick k of the plug-in lies at song position k / 8 of a beat.
TICKS_PER_BEAT_OF_PLUGIN = 8
# A message from the host acts this many ticks after the last tick at or before it.
INPUT_DELAY_TICKS = 4


class Output:
    """The lines a scenario printed, by key."""

    def __init__(self, path):
        self.values = defaultdict(list)
        # How many of the scenario's runs of Ardour printed their last line.
        self.done = 0
        with open(path, encoding="utf-8", errors="replace") as f:
            for line in f:
                key, _, rest = line.rstrip("\n").partition(" ")
                if key == "DONE":
                    self.done += 1
                elif key.isupper() and rest.startswith(("{", "[")):
                    self.values[key].append(json.loads(rest))

    def one(self, key):
        return self.values[key][0]


def is_note_on(status, velocity):
    return status & 0xF0 == 0x90 and velocity > 0


def is_note_off(status, velocity):
    return status & 0xF0 == 0x80 or (status & 0xF0 == 0x90 and velocity == 0)


def read_take(region, ticks_per_beat):
    """The notes of a recorded region, at their session positions in Ardour's ticks, read from
    the file Ardour wrote."""
    midi, pairs = midi_notes.notes(region["file"])
    scale = ticks_per_beat / midi.ticks_per_beat
    at = lambda event: region["position"] + event.tick * scale - region["start"]
    notes = [{"chan": on.channel + 1, "note": on.note, "ticks": at(on), "len": at(off) - at(on)} for on, off in pairs]
    # Only what the region plays of its file.
    inside = [n for n in notes if 0 <= n["ticks"] - region["position"] < region["length"]]
    return sorted(inside, key=lambda n: (n["ticks"], n["note"]))


class GridRun:
    """One run of grid.lua: the plug-in's notes against the song's 32nd-note grid."""

    def __init__(self, out):
        setup = out.one("SETUP")
        self.setup = setup
        self.format = setup["format"]
        self.bpm = setup["bpm"]
        self.rate = setup["rate"]
        self.ardour_tpb = setup["ticks_per_beat"]
        self.ref_channel = setup["ref_channel"]
        self.samples_per_tick = self.rate * 60.0 / (self.bpm * TICKS_PER_BEAT_OF_PLUGIN)
        self.ardour_ticks_per_tick = self.ardour_tpb // TICKS_PER_BEAT_OF_PLUGIN
        self.samples_per_ardour_tick = self.rate * 60.0 / (self.bpm * self.ardour_tpb)
        self.note_samples = round(NOTE_SECONDS * self.rate)
        self.note_ardour_ticks = NOTE_SECONDS * self.bpm / 60.0 * self.ardour_tpb

        # How far from the grid a Note On may be, in samples. Ardour tells an LV2 plug-in the
        # transport's sample; a VST3 plug-in gets the song position in beats, which Ardour 7 rounds
        # to its 1/1920 of a beat, so where a roll starts off the song's start the plug-in's grid
        # is off by up to half of that. Beside that, the plug-in rounds each note to a whole sample.
        self.grid_tolerance = 1.0 + (self.samples_per_ardour_tick / 2 if self.format == "VST3" else 0.0)
        self.grid_tolerance_ardour_ticks = math.floor(self.grid_tolerance / self.samples_per_ardour_tick + 0.5)

        self.input = out.one("INPUT")
        self.rolls = sorted(out.values["ROLL"], key=lambda r: r["take"])
        self.phases = out.one("PHASES")
        self.probe_in = out.one("PROBE_IN")
        self.probe_out = out.one("PROBE_OUT")
        recorded = [n for region in out.one("REGIONS") for n in read_take(region, self.ardour_tpb)]
        self.recorded_ref = [n for n in recorded if n["chan"] == self.ref_channel]
        self.recorded = [n for n in recorded if n["chan"] != self.ref_channel]

        self.ins = [e for e in self.probe_in["events"] if is_note_on(e["status"], e["vel"])]
        self.ons = [e for e in self.probe_out["events"] if is_note_on(e["status"], e["vel"])]
        self.offs = [e for e in self.probe_out["events"] if is_note_off(e["status"], e["vel"])]
        # Where Ardour itself puts what it plays, in samples and in ticks: the input notes as the
        # plug-in's track plays them, and as the recording track records them.
        self.sample_offsets = [e["sample"] - n["sample"] for e, n in zip(self.ins, self.input)]
        self.sample_offset = self.sample_offsets[0] if self.sample_offsets else 0
        self.tick_offsets = [r["ticks"] - n["ticks"] for r, n in zip(self.recorded_ref, self.input)]
        self.tick_offset = self.tick_offsets[0] if self.tick_offsets else 0

    def grid_of_sample(self, sample):
        """The nearest grid point and the distance to it, in samples."""
        at = sample - self.sample_offset
        k = round(at / self.samples_per_tick)
        return k, at - k * self.samples_per_tick

    def grid_of_ticks(self, ticks):
        at = ticks - self.tick_offset
        k = round(at / self.ardour_ticks_per_tick)
        return k, at - k * self.ardour_ticks_per_tick

    def roll_of(self, event):
        """Which roll an event of the output probe came in: 1, 2, or 0 while stopped."""
        p = self.phases
        if p["before"] <= event["index"] < p["first_stopped"]:
            return 1
        if p["second_roll"] <= event["index"] < p["second_stopped"]:
            return 2
        return 0

    # Each check returns (passed, what was measured).

    def check_host(self):
        chain = self.setup["chain"]
        ok = (self.setup["session_rate"] == self.rate and abs(self.setup["tempo_map"] - self.bpm) < 1e-9
              and len(chain) == 3 and chain[1] == "Kelvor Project" and chain[0] == chain[2] != chain[1])
        return ok, f"session at {self.setup['session_rate']} Hz, tempo {self.setup['tempo_map']} bpm, chain {' -> '.join(chain)}, blocks of {self.setup['block']}, the dummy backend at {self.setup.get('driver', 'Normal Speed')}"

    def check_input_reaches_plugin(self):
        sent = [(n["note"], n["chan"]) for n in self.input]
        got = [(e["note"], (e["status"] & 0x0F) + 1) for e in self.ins]
        ok = got == sent and len(set(self.sample_offsets)) == 1 and self.probe_in["lost"] == 0
        return ok, f"{len(got)} of {len(sent)} input Note Ons before the plug-in, at {self.sample_offsets} samples from their song positions"

    def check_recording_reference(self):
        sent = [(n["note"], n["ticks"]) for n in self.input]
        got = [(r["note"], r["ticks"] - self.tick_offset) for r in self.recorded_ref]
        ok = got == sent and len(set(self.tick_offsets)) == 1
        offsets = ", ".join(f"{x:g}" for x in self.tick_offsets)
        return ok, f"{len(got)} of {len(sent)} reference notes recorded, at [{offsets}] ticks from where they were played"

    def check_balls_sound(self):
        pitches = [n["note"] for n in self.input]
        first = Counter(e["note"] for e in self.ons if self.roll_of(e) == 1)
        second = Counter(e["note"] for e in self.ons if self.roll_of(e) == 2)
        # A ball sounds when it lands and again when it bounces; in a closed polygon it goes on.
        ok = all(first[p] >= 2 and second[p] >= 1 for p in pitches)
        detail = ", ".join(f"{p}: {first[p]} + {second[p]}" for p in pitches)
        return ok, f"{len(self.ons)} Note Ons; each input note's ball, first roll + second roll: {detail}"

    def check_recorded_as_played(self):
        played = Counter((self.grid_of_sample(e["sample"])[0], e["note"]) for e in self.ons)
        recorded = Counter((self.grid_of_ticks(n["ticks"])[0], n["note"]) for n in self.recorded)
        ok = played == recorded and self.probe_out["lost"] == 0
        missing = sum((played - recorded).values())
        extra = sum((recorded - played).values())
        return ok, f"{len(self.recorded)} notes recorded, {len(self.ons)} played; {missing} played and not recorded at their grid point, {extra} recorded and not played"

    def check_grid_samples(self):
        errors = [self.grid_of_sample(e["sample"])[1] for e in self.ons]
        worst = max((abs(x) for x in errors), default=0.0)
        ok = bool(errors) and worst <= self.grid_tolerance
        # Live, notes the plug-in's world made too late for their block sound at the next block's
        # first sample: said apart, so that a failure tells a world that fell behind (a loaded
        # machine) from a clock that is wrong.
        off = [e for e, x in zip(self.ons, errors) if abs(x) > self.grid_tolerance]
        late = [e for e in off if (e["sample"] - self.rolls[max(self.roll_of(e), 1) - 1]["from"]) % self.setup["block"] == 0]
        return ok, (f"largest distance of a Note On from k * {self.samples_per_tick:g} samples: {worst:g} samples (allowed {self.grid_tolerance:.3g})"
                    + (f"; {len(off)} off the grid, {len(late)} of them at a block's first sample (late)" if off else ""))

    def check_grid_ticks(self):
        errors = [self.grid_of_ticks(n["ticks"])[1] for n in self.recorded]
        worst = max((abs(x) for x in errors), default=0.0)
        ok = bool(errors) and worst <= self.grid_tolerance_ardour_ticks
        return ok, f"largest distance of a recorded note from a multiple of {self.ardour_ticks_per_tick} ticks: {worst:g} ticks (allowed {self.grid_tolerance_ardour_ticks})"

    def check_note_lengths(self):
        # Each Note On takes the first Note Off of its key after it. At a stop the plug-in ends
        # what sounds at the next block, and Ardour sends Note Offs of its own for what the plug-in
        # left sounding: Note Offs matching no Note On are allowed there only.
        stops = {r["to"] for r in self.rolls}
        waiting = defaultdict(deque)
        bad, cut, unmatched_elsewhere = [], 0, 0
        events = sorted(self.ons + self.offs, key=lambda e: e["index"])
        for e in events:
            key = (e["status"] & 0x0F, e["note"])
            if is_note_on(e["status"], e["vel"]):
                waiting[key].append(e)
            elif waiting[key]:
                on = waiting[key].popleft()
                stop = self.rolls[self.roll_of(on) - 1]["to"] if self.roll_of(on) else None
                if stop is not None and on["sample"] + self.note_samples > stop:
                    cut += 1
                    if e["sample"] != stop:
                        bad.append((on["sample"], e["sample"]))
                elif abs(e["sample"] - on["sample"] - self.note_samples) > 1:
                    bad.append((on["sample"], e["sample"]))
            elif e["sample"] not in stops:
                unmatched_elsewhere += 1
        hanging = sum(len(q) for q in waiting.values())
        recorded_bad = [n for n in self.recorded
                        if abs(n["len"] - self.note_ardour_ticks) > 1 and not self.cut_in_recording(n)]
        ok = not bad and hanging == 0 and unmatched_elsewhere == 0 and not recorded_bad
        return ok, (f"{len(self.ons) - cut} notes of {self.note_samples} samples, {cut} ended at a stop; "
                    f"{len(bad)} wrong, {hanging} never ended, {unmatched_elsewhere} stray Note Offs; "
                    f"recorded: {len(recorded_bad)} not {self.note_ardour_ticks:g} ticks long")

    def cut_in_recording(self, note):
        """A recorded note that the stop ended: it ends where its take does."""
        for roll in self.rolls:
            stop = roll["to"] / self.samples_per_ardour_tick + self.tick_offset
            if note["ticks"] < stop and abs(note["ticks"] + note["len"] - stop) <= 1:
                return True
        return False

    def check_stops(self):
        stopped = [e for e in self.ons if self.roll_of(e) == 0]
        outside = [e for e in self.ons if self.roll_of(e)
                   and not self.rolls[self.roll_of(e) - 1]["from"] <= e["sample"] < self.rolls[self.roll_of(e) - 1]["to"]]
        ok = not stopped and not outside
        spans = ", ".join(f"{r['from']}..{r['to']}" for r in self.rolls)
        return ok, f"{len(stopped)} Note Ons while stopped, {len(outside)} outside the rolls ({spans} samples)"

    def check_resume(self):
        second = [e for e in self.ons if self.roll_of(e) == 2]
        start = self.rolls[1]["from"]
        on_grid = all(abs(self.grid_of_sample(e["sample"])[1]) <= self.grid_tolerance for e in second)
        first = self.grid_of_sample(second[0]["sample"])[0] if second else None
        ok = bool(second) and on_grid
        return ok, (f"rolled again from sample {start} (grid point {(start - self.sample_offset) / self.samples_per_tick:.3f}): "
                    f"{len(second)} Note Ons, the first at grid point {first}, all on the grid: {on_grid}")

    def check_input_delay(self):
        details, ok = [], True
        for n in self.input:
            # The last grid point at or before the input note, four ticks on.
            acts = n["ticks"] // self.ardour_ticks_per_tick + INPUT_DELAY_TICKS
            own = [self.grid_of_sample(e["sample"])[0] for e in self.ons if e["note"] == n["note"]]
            first = min(own) if own else None
            ok = ok and first is not None and first >= acts
            details.append(f"{n['note']} at beat {n['ticks'] / self.ardour_tpb:g}: acts at {acts}, sounds first at {first}")
        return ok, "; ".join(details)

    CHECKS = [
        ("Ardour hosts the plug-in at the session's rate and tempo", check_host),
        ("the input notes reach the plug-in where the song has them", check_input_reaches_plugin),
        ("Ardour records a reference where it was played", check_recording_reference),
        ("every input note drops a ball that keeps bouncing", check_balls_sound),
        ("the recording holds the notes the plug-in played", check_recorded_as_played),
        ("Note Ons on the 32nd-note grid, in samples", check_grid_samples),
        ("recorded notes on the 32nd-note grid, in ticks", check_grid_ticks),
        ("notes last 100 ms, or end at the stop", check_note_lengths),
        ("no Note On while stopped or after the stop", check_stops),
        ("after a stop, notes resume on the grid", check_resume),
        ("an input note acts four ticks after the last tick at or before it", check_input_delay),
    ]


def is_note_on_event(event):
    return is_note_on(event["status"], event["vel"])


# The plug-in's parameters as hosts show them: name -> (lowest, highest, how many values; None if
# continuous). An LV2 host gets them in these ranges; a VST3 host gets them normalised to 0..1,
# with the number of values of a choice.
PARAMETERS = {
    "Spin": (0, 1, None),
    "Sides": (3, 9, 7),
    "Scale": (0, 11, 12),
    "Key": (0, 11, 12),
    "Output channel": (1, 16, 16),
    "Input channel": (1, 16, 16),
    "Clock": (0, 1, 2),
    "Playback": (0, 1, 2),
    "Dynamics": (0, 1, 2),
    "Note length": (0, 10, 11),
}


def describe_parameter(p):
    text = f"{p['label']} {p['lower']:g}..{p['upper']:g}"
    if p.get("toggled"):
        text += " toggle"
    elif p.get("steps"):
        text += f" in {p['steps']} steps"
    if p.get("unit_format"):
        text += f" ({p['unit_format']})"
    if p.get("labels"):
        text += " [" + ", ".join(f"{x['value']:g}={x['label']}" for x in p["labels"]) + "]"
    return text


class AutomationRun:
    """One run of automation.lua: the parameters as Ardour lists them, a step of "Sides" and a ramp
    of "Spin" played from their lanes."""

    def __init__(self, out):
        self.setup = out.one("SETUP")
        self.format = self.setup["format"]
        self.rate = self.setup["rate"]
        self.bpm = self.setup["bpm"]
        self.block = self.setup["block"]
        self.ardour_tpb = self.setup["ticks_per_beat"]
        self.ardour_ticks_per_tick = self.ardour_tpb // TICKS_PER_BEAT_OF_PLUGIN
        self.samples_per_tick = self.rate * 60.0 / (self.bpm * TICKS_PER_BEAT_OF_PLUGIN)
        self.params = out.one("PARAMS")
        self.input = out.one("INPUT")
        self.lanes = out.one("LANES")
        self.roll = out.one("ROLL")
        self.follow = out.one("FOLLOW")
        self.probe_out = out.one("PROBE_OUT")
        self.regions = out.one("REGIONS")
        self.state_at = out.one("STATE")
        # The roll starts at the song's start: tick k lies at k samples_per_tick.
        self.played = sorted((round(e["sample"] / self.samples_per_tick), e["note"])
                             for e in self.probe_out["events"] if is_note_on_event(e))
        self.recorded = sorted((round(n["ticks"] / self.ardour_ticks_per_tick), n["note"])
                               for region in self.regions for n in read_take(region, self.ardour_tpb))
        step = self.lanes["sides"]
        self.step_tick = step["step_ticks"] // self.ardour_ticks_per_tick
        # The step comes in the block that holds it or in the first block from it, and acts at the
        # fourth tick after the last one at or before that block.
        self.acts = self.step_tick + INPUT_DELAY_TICKS

    def check_parameters(self):
        by_name = {p["label"]: p for p in self.params}
        wrong = []
        for name, (low, high, values) in PARAMETERS.items():
            p = by_name.get(name)
            if p is None:
                wrong.append(f"{name} missing")
                continue
            if self.format == "LV2":
                ok = (p["lower"], p["upper"]) == (low, high)
            else:
                ok = (p["lower"], p["upper"]) == (0, 1)
                # Ardour makes a two-valued choice a toggle and gives a longer one its number of values.
                if values == 2:
                    ok = ok and p["toggled"]
                elif name in ("Scale", "Key", "Note length"):
                    ok = ok and p["steps"] == values
            if not ok:
                wrong.append(describe_parameter(p))
        listed = "; ".join(describe_parameter(p) for p in self.params)
        return not wrong, f"{len(self.params)} parameters: {listed}" + (f"; not as expected: {', '.join(wrong)}" if wrong else "")

    def check_recorded_as_played(self):
        ok = self.played == self.recorded and self.probe_out["lost"] == 0 and bool(self.played)
        return ok, f"{len(self.played)} Note Ons played, {len(self.recorded)} recorded, the same ticks and notes: {self.played == self.recorded}"

    def check_sides_step(self):
        step = self.lanes["sides"]
        # Where the step lies in its 32nd note: it must be more than a block from either end, or the
        # block it comes in could begin in another tick.
        into = step["step_sample"] - self.step_tick * self.samples_per_tick
        clear = self.block < into < self.samples_per_tick - self.block
        details, ok = [], clear
        for source, notes in (("recorded", self.recorded), ("played", self.played)):
            after = [t for t, _ in notes if t >= self.acts]
            before = [t for t, _ in notes if self.acts - TICKS_PER_BEAT_OF_PLUGIN <= t < self.acts]
            ok = ok and not after and bool(before)
            details.append(f"{source}: {len(before)} Note Ons in the beat before, {len(after)} from it on"
                           + (f" (ticks {sorted(set(after))[:8]})" if after else ""))
        last = max((t for t, _ in self.recorded), default=None)
        return ok, (f"lane steps from {step['from']} to {step['to']} at beat {step['step_ticks'] / self.ardour_tpb:g} "
                    f"(tick {self.step_tick}, {into:g} samples into it, blocks of {self.block}), acts at tick {self.acts}; "
                    f"{'; '.join(details)}; the last Note On at tick {last}, the roll ends at tick {self.roll['to'] / self.samples_per_tick:.1f}")

    def check_spin_follows(self):
        f = self.follow
        spin = self.lanes["spin"]
        late = {int(k): v for k, v in f["blocks_late"].items()}
        # Enough readings to follow the ramp from its foot to its top.
        ok = (f["off_lane"] == 0 and max(late, default=99) <= 2 and f["cycles"] - f["left_out"] >= 20
              and f["lowest"] <= 0.05 * spin["top"] and abs(f["highest"] - spin["top"]) < 1e-6)
        spread = ", ".join(f"{k}: {v}" for k, v in sorted(late.items()))
        return ok, (f"{f['cycles'] - f['left_out']} readings ({f['left_out']} left out, the transport moving on); how many blocks before the transport's sample the lane held each value "
                    f"(-1: in the cycle just starting): {spread}; "
                    f"{f['off_lane']} off the lane {f['off_lane_readings']}; from {f['lowest']:.4g} to {f['highest']:.4g} (lane up to {spin['top']:g})")

    def check_state_after_stop(self):
        state = plugin_state.read(self.state_at["session"], self.state_at["snapshot"])
        at_stop = self.follow["at_stop"]
        sides = self.lanes["sides"]
        # The lane's value at the stop in the plug-in's own range (VST3 lanes are normalised).
        plain_sides = 3 + (at_stop["sides"] - sides["lower"]) / (sides["upper"] - sides["lower"]) * 6
        ok = (state["format"] == self.format and abs(state["params"]["sides"] - plain_sides) < 1e-6
              and abs(state["params"]["spin"] - at_stop["spin"]) < 1e-4)
        return ok, (f"the lanes at the stop: sides {plain_sides:g}, spin {at_stop['spin']:g}; the saved {state['format']} state: "
                    f"sides {state['params']['sides']:g}, spin {state['params']['spin']:g}")

    CHECKS = [
        ("Ardour lists the ten parameters in their ranges", check_parameters),
        ("the recording holds the notes the plug-in played", check_recorded_as_played),
        ("a Sides lane's step empties the polygon four ticks on", check_sides_step),
        ("the Spin parameter follows its ramping lane", check_spin_follows),
        ("after the stop the project holds the lanes' values", check_state_after_stop),
    ]


def read_wav(path):
    """The audio data of a WAV file (PCM or float, BWF chunks skipped), as frames x channels, with
    its raw bytes."""
    with open(path, "rb") as f:
        raw = f.read()
    if raw[:4] != b"RIFF" or raw[8:12] != b"WAVE":
        raise ValueError(f"{path} is no WAV file")
    at, fmt, data = 12, None, None
    while at + 8 <= len(raw):
        kind, size = raw[at:at + 4], struct.unpack_from("<I", raw, at + 4)[0]
        body = raw[at + 8:at + 8 + size]
        if kind == b"fmt ":
            tag, channels, rate, _, _, bits = struct.unpack_from("<HHIIHH", body)
            if tag == 0xFFFE:
                tag = struct.unpack_from("<H", body, 24)[0]
            fmt = (tag, channels, rate, bits)
        elif kind == b"data":
            data = body
        at += 8 + size + (size & 1)
    tag, channels, rate, bits = fmt
    if (tag, bits) == (3, 32):
        samples = numpy.frombuffer(data, "<f4")
    elif (tag, bits) == (1, 16):
        samples = numpy.frombuffer(data, "<i2") / 32768.0
    elif (tag, bits) == (1, 32):
        samples = numpy.frombuffer(data, "<i4") / 2.0 ** 31
    else:
        raise ValueError(f"{path}: format {tag} at {bits} bits")
    return samples.reshape(-1, channels), rate, data


def decibels(x):
    return 20 * math.log10(x) if x > 0 else -math.inf


class SetupRun:
    """The three runs of setup.lua: a session whose plug-in holds a setup of balls, exported twice,
    reopened and exported again."""

    RUNS = 3
    # Quieter than this is silence: ACE playing the balls' notes is far louder.
    SILENCE_DBFS = -60.0

    def __init__(self, out):
        self.setup = out.one("SETUP")
        self.format = self.setup["format"]
        self.rate = self.setup["rate"]
        self.samples_per_tick = self.rate * 60.0 / (self.setup["bpm"] * TICKS_PER_BEAT_OF_PLUGIN)
        self.ardour_ticks_per_tick = self.setup["ticks_per_beat"] // TICKS_PER_BEAT_OF_PLUGIN
        self.opened = out.values["OPENED"]
        self.written = out.one("SCENE_WRITTEN")
        self.state_at = out.values["STATE"][-1]
        self.exports = {e["take"]: e for e in out.values["EXPORT"]}
        self.audio = {}
        for take, e in self.exports.items():
            samples, rate, data = read_wav(e["file"])
            self.audio[take] = {"samples": samples, "rate": rate, "data": data}
        self.notes = {take: [(e["sample"], e["note"]) for e in x["events"] if is_note_on_event(e)]
                      for take, x in self.exports.items()}

    def figures(self, take):
        a = self.audio[take]
        rms = float(numpy.sqrt(numpy.mean(numpy.square(a["samples"], dtype=numpy.float64))))
        peak = float(numpy.max(numpy.abs(a["samples"])))
        return (f"{take}: {a['samples'].shape[0]} frames at {a['rate']} Hz, RMS {decibels(rms):.2f} dBFS, "
                f"peak {decibels(peak):.2f} dBFS, {len(self.notes[take])} Note Ons"), rms

    def same(self, first, second):
        a, b = self.audio[first], self.audio[second]
        differing = (int(numpy.count_nonzero(a["samples"] != b["samples"])) if a["samples"].shape == b["samples"].shape
                     else "all")
        same_notes = self.notes[first] == self.notes[second]
        ok = a["data"] == b["data"] and same_notes and bool(self.notes[first])
        return ok, (f"{first} and {second}: audio data {'identical' if a['data'] == b['data'] else 'different'} "
                    f"({len(a['data'])} and {len(b['data'])} bytes, {differing} samples differ), "
                    f"the plug-in's Note Ons {'the same' if same_notes else 'different'} "
                    f"({len(self.notes[first])} and {len(self.notes[second])})")

    def check_host(self):
        chains = [self.setup["chain"]] + [o["chain"] for o in self.opened]
        expected = ["Kelvor Project", "Kelvor DAW Test MIDI Probe", "ACE Reasonable Synth"]
        ok = all(c == expected for c in chains) and len(self.opened) == 2
        return ok, f"{' -> '.join(self.setup['chain'])}, the same on both openings: {ok}"

    def check_exports(self):
        lines, ok = [], True
        for take in ("take1", "take2", "take3"):
            e = self.exports[take]
            text, rms = self.figures(take)
            ok = ok and e["ok"] and e["lost"] == 0 and self.audio[take]["rate"] == self.rate
            ok = ok and self.audio[take]["samples"].shape[0] == e["frames"] and decibels(rms) > self.SILENCE_DBFS
            lines.append(text)
        return ok, "; ".join(lines) + f" (silence below {self.SILENCE_DBFS:g} dBFS)"

    def check_setup_sounds(self):
        # The clip's first note drops its ball only at the fourth tick after it: notes before that
        # come from the setup's balls.
        first_clip = min(n["ticks"] for n in self.setup["clip"]) // self.ardour_ticks_per_tick + INPUT_DELAY_TICKS
        ticks = [s / self.samples_per_tick for s, _ in self.notes["take1"]]
        early = [t for t in ticks if t < first_clip]
        return bool(early), (f"{len(self.written['balls'])} balls written into the saved state; {len(early)} Note Ons before tick "
                             f"{first_clip}, where the clip's first ball drops (the first at tick {min(ticks, default=float('nan')):g})")

    def check_two_exports(self):
        return self.same("take1", "take2")

    def check_reopened(self):
        return self.same("take1", "take3")

    def check_reopened_with_expression(self):
        # After reopening, the plug-in plays as chosen: velocities that follow the impacts, each note
        # an eighth long, or ended just before the same note starts again; and the project keeps both.
        eighth = round(0.5 * 60.0 / self.setup["bpm"] * self.rate)
        events = sorted(self.exports["take3"]["events"], key=lambda e: e["index"])
        sounding, lengths, struck_while_sounding, velocities = {}, Counter(), 0, set()
        for e in events:
            key = (e["status"] & 0x0F, e["note"])
            if is_note_on_event(e):
                struck_while_sounding += key in sounding
                sounding[key] = e
                velocities.add(e["vel"])
            elif key in sounding:
                on = sounding.pop(key)
                again = any(is_note_on_event(x) and (x["status"] & 0x0F, x["note"]) == key and x["sample"] == e["sample"]
                            for x in events)
                length = e["sample"] - on["sample"]
                # Ended by the export's end, where the transport goes back to the start.
                lengths["at the end" if length < 0 else "restruck" if again and length < eighth else length] += 1
        state = plugin_state.read(self.state_at["session"], self.state_at["snapshot"])["attributes"]
        whole = {k: n for k, n in lengths.items() if k not in ("restruck", "at the end")}
        ok = (struck_while_sounding == 0 and len(velocities) >= 5 and set(whole) <= {eighth, eighth - 1, eighth + 1}
              and bool(whole) and state.get("dynamics") == "impact" and state.get("noteLength") == "1/8")
        return ok, (f"take3: {len(velocities)} velocities, note lengths {dict(lengths)} (an eighth: {eighth} samples), "
                    f"{struck_while_sounding} struck while sounding; the project keeps dynamics {state.get('dynamics')}, "
                    f"note length {state.get('noteLength')}")

    def check_project_keeps_setup(self):
        state = plugin_state.read(self.state_at["session"], self.state_at["snapshot"])
        # Compared as the plug-in's numbers: it writes each in the fewest digits ("2" for "2.0").
        def numbers(balls):
            return [{k: float(numpy.float32(v)) for k, v in b.items()} for b in balls]

        ok = numbers(state["balls"]) == numbers(self.written["balls"]) and state["format"] == self.format and bool(state["balls"])
        return ok, (f"saved after reopening and exporting: {len(state['balls'])} balls, "
                    f"{'exactly' if ok else 'not'} the {len(self.written['balls'])} written ({state['file']})")

    CHECKS = [
        ("Ardour hosts the plug-in, the probe and ACE Reasonable Synth", check_host),
        ("the offline exports are whole and not silent", check_exports),
        ("the setup written into the project plays from the start", check_setup_sounds),
        ("two exports give the same audio and notes", check_two_exports),
        ("saved, closed and reopened, the export is the same", check_reopened),
        ("the project keeps the setup's balls exactly", check_project_keeps_setup),
        ("reopened, the project plays from the impact with eighth notes, as saved", check_reopened_with_expression),
    ]


def scene_name(file_name):
    """A scene's name as the menu and the presets show it: "Slow pentagon" for slow-pentagon.kelvor."""
    words = file_name[: -len(".kelvor")].replace("-", " ")
    return words[:1].upper() + words[1:]


def preset_names(scenes):
    """The presets the plug-in offers: the fresh start, then the example scenes."""
    return ["Fresh start"] + sorted(scene_name(n) for n in os.listdir(scenes) if n.endswith(".kelvor"))


class PresetsRun:
    """One run of presets.lua: the presets Ardour lists, a roll of the fresh plug-in and one of a
    preset's scene."""

    def __init__(self, out):
        self.setup = out.one("SETUP")
        self.presets = out.one("PRESETS")
        scenes = os.environ["KELVOR_DAW_SCENES"]
        # The scenes as the build made them: a menu's name for each file, its balls' notes.
        self.scenes = {}
        for name in sorted(os.listdir(scenes)):
            if name.endswith(".kelvor"):
                root = xml.etree.ElementTree.parse(os.path.join(scenes, name)).getroot()
                self.scenes[scene_name(name)] = {int(b.get("note")) for b in root.find("Scene").findall("Ball")}
        self.ons = [e for e in self.presets["events"] if is_note_on_event(e)]

    def check_listed(self):
        labels, found = self.presets["labels"], self.presets["found"]
        expected = preset_names(os.environ["KELVOR_DAW_SCENES"])
        # Ardour lists an LV2's presets from its description; a VST3's program list it reads from
        # the instance, and finds each preset there by its label without listing them.
        listed = sorted(labels) == sorted(expected) if self.setup["format"] == "LV2" else labels == []
        missing = [name for name in expected if not found.get(name)]
        ok = listed and not missing and not found["No such preset"] and len(found) == len(expected) + 1
        return ok, (f"Ardour lists {len(labels)} presets ({', '.join(labels)}) and finds {len(expected) - len(missing)} "
                    f"of the {len(expected)} by their labels ({', '.join(expected)}); a label of none: {found['No such preset']}")

    def check_chosen_plays_its_scene(self):
        chosen = self.presets["chosen"]
        notes = {e["note"] for e in self.ons}
        fresh = [e for e in self.presets["fresh"] if is_note_on_event(e)]
        ok = self.presets["loaded"] and not fresh and len(self.ons) > 20 and notes <= self.scenes[chosen] and len(notes) > 1
        return ok, (f"the fresh plug-in played {len(fresh)} notes; \"{chosen}\" loaded: {self.presets['loaded']}, then "
                    f"{len(self.ons)} notes of {sorted(notes)}, its balls' notes being {sorted(self.scenes[chosen])}")

    CHECKS = [
        ("the presets are a fresh start and every example scene", check_listed),
        ("a chosen preset plays its scene's balls", check_chosen_plays_its_scene),
    ]


SCENARIOS = {"grid": GridRun, "automation": AutomationRun, "setup": SetupRun, "presets": PresetsRun}


def same_notes(first_path, second_path, label):
    """Two formats given the same song play the same notes at the same grid points, in the part of
    each roll that both played: a stop lands on a block boundary that can differ by a block, and
    the next roll starts there."""
    runs = [GridRun(Output(path)) for path in (first_path, second_path)]
    spans = [(max(run.rolls[i]["from"] for run in runs), min(run.rolls[i]["to"] for run in runs))
             for i in range(len(runs[0].rolls))]

    def in_both(run, e):
        return run.roll_of(e) and spans[run.roll_of(e) - 1][0] <= e["sample"] < spans[run.roll_of(e) - 1][1]

    played = [Counter((run.grid_of_sample(e["sample"])[0], e["note"]) for e in run.ons if in_both(run, e)) for run in runs]
    ok = played[0] == played[1] and sum(played[0].values()) > 0
    print(f"{'PASS' if ok else 'FAIL'} {label}: both formats play the same notes at the same grid points: "
          f"{sum(played[0].values())} and {sum(played[1].values())} notes in the spans of the rolls that both played, "
          f"{sum((played[0] - played[1]).values())} only in the first, {sum((played[1] - played[0]).values())} only in the second")
    return 0 if ok else 1


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "preset-names":
        print("|".join(preset_names(sys.argv[2])))
        return 0
    if len(sys.argv) == 5 and sys.argv[1] == "same-notes":
        return same_notes(*sys.argv[2:])
    if len(sys.argv) != 4 or sys.argv[1] not in SCENARIOS:
        sys.exit(f"usage: {sys.argv[0]} {{{','.join(SCENARIOS)}}} OUTPUT LABEL")
    scenario, path, label = sys.argv[1:]
    out = Output(path)
    if out.done < getattr(SCENARIOS[scenario], "RUNS", 1):
        print(f"FAIL {label}: the scenario did not run to its end (see {path})")
        return 2
    try:
        run = SCENARIOS[scenario](out)
    except (KeyError, IndexError, ValueError, TypeError, OSError) as e:
        print(f"FAIL {label}: what the scenario printed or recorded cannot be read: {e!r}")
        return 2
    failed = 0
    for name, check in run.CHECKS:
        try:
            ok, detail = check(run)
        except (KeyError, IndexError, ValueError, TypeError) as e:
            ok, detail = False, f"could not be checked: {e!r}"
        failed += not ok
        print(f"{'PASS' if ok else 'FAIL'} {label}: {name}: {detail}")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
