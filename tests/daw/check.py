#!/usr/bin/python3
"""Checks what a DAW scenario printed.

    check.py SCENARIO OUTPUT LABEL
    check.py same-notes OUTPUT OUTPUT LABEL    (two formats' runs of the grid scenario)

OUTPUT holds the scenario's lines "KEY {json}" (see tests/daw/*.lua); the MIDI files that Ardour
recorded are read back with mido. Prints one line a check, "PASS" or "FAIL", the label, the check
and what was measured; exits 1 if a check failed, 2 if the scenario did not run to its end.
"""

import json
import math
import sys
from collections import Counter, defaultdict, deque

import mido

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
        self.done = False
        with open(path, encoding="utf-8", errors="replace") as f:
            for line in f:
                key, _, rest = line.rstrip("\n").partition(" ")
                if key == "DONE":
                    self.done = True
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
    midi = mido.MidiFile(region["file"])
    scale = ticks_per_beat / midi.ticks_per_beat
    sounding = defaultdict(deque)
    notes = []
    for track in midi.tracks:
        at = 0
        for message in track:
            at += message.time
            if message.type not in ("note_on", "note_off"):
                continue
            ticks = region["position"] + at * scale - region["start"]
            key = (message.channel + 1, message.note)
            if message.type == "note_on" and message.velocity > 0:
                sounding[key].append(ticks)
            elif sounding[key]:
                start = sounding[key].popleft()
                notes.append({"chan": key[0], "note": key[1], "ticks": start, "len": ticks - start})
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
        return ok, f"session at {self.setup['session_rate']} Hz, tempo {self.setup['tempo_map']} bpm, chain {' -> '.join(chain)}, blocks of {self.setup['block']}"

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
        return ok, f"largest distance of a Note On from k * {self.samples_per_tick:g} samples: {worst:g} samples (allowed {self.grid_tolerance:.3g})"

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


SCENARIOS = {"grid": GridRun}


def same_notes(first_path, second_path, label):
    """Two formats given the same song play the same notes at the same grid points, over the part of
    each roll that both played: a stop lands on a block boundary that can differ by a block."""
    runs = [GridRun(Output(path)) for path in (first_path, second_path)]
    ends = [min(run.rolls[i]["to"] for run in runs) for i in range(len(runs[0].rolls))]
    played = [Counter((run.grid_of_sample(e["sample"])[0], e["note"]) for e in run.ons
                      if run.roll_of(e) and e["sample"] < ends[run.roll_of(e) - 1]) for run in runs]
    ok = played[0] == played[1] and sum(played[0].values()) > 0
    print(f"{'PASS' if ok else 'FAIL'} {label}: both formats play the same notes at the same grid points: "
          f"{sum(played[0].values())} and {sum(played[1].values())} notes before the earlier stop of each roll, "
          f"{sum((played[0] - played[1]).values())} only in the first, {sum((played[1] - played[0]).values())} only in the second")
    return 0 if ok else 1


def main():
    if len(sys.argv) == 5 and sys.argv[1] == "same-notes":
        return same_notes(*sys.argv[2:])
    if len(sys.argv) != 4 or sys.argv[1] not in SCENARIOS:
        sys.exit(f"usage: {sys.argv[0]} {{{','.join(SCENARIOS)}}} OUTPUT LABEL")
    scenario, path, label = sys.argv[1:]
    out = Output(path)
    if not out.done:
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
