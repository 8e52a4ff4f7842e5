"""The notes of a MIDI file as mido (a MIDI parser this project did not write) reads them: one
reading for every test that holds a file, the instrument's, the renderer's or a DAW's recording,
against what was played. Import it from a script elsewhere with

    sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "midi"))
"""

import collections

import mido

# A Note On or Note Off: its absolute tick in the file, its time in seconds through the file's
# tempo map, the track holding it, mido's type ("note_on" or "note_off": a Note On of velocity 0
# keeps its type, see is_on and is_off), channel (0 to 15), note and velocity.
Event = collections.namedtuple("Event", "tick seconds track type channel note velocity")


def tempo_map(midi):
    """The file's tempi as (tick, microseconds a beat), from 120 beats a minute at tick 0."""
    tempi = []
    for track in midi.tracks:
        tick = 0
        for message in track:
            tick += message.time
            if message.type == "set_tempo":
                tempi.append((tick, message.tempo))
    return [(0, 500000)] + sorted(tempi, key=lambda tempo: tempo[0])


def seconds_at(midi, tick, tempi=None):
    """The time of a file tick through the file's own tempo map."""
    seconds, last_tick, tempo = 0.0, 0, 500000
    for at, new_tempo in tempi or tempo_map(midi):
        if at >= tick:
            break
        seconds += mido.tick2second(at - last_tick, midi.ticks_per_beat, tempo)
        last_tick, tempo = at, new_tempo
    return seconds + mido.tick2second(tick - last_tick, midi.ticks_per_beat, tempo)


def read(path, track=None):
    """The file as mido reads it and its Note Ons and Note Offs as Events, in the order of their
    ticks (a track's own order kept); only those of one track if track is given. Raises what mido
    raises for a file it cannot read."""
    midi = mido.MidiFile(path)
    tempi = tempo_map(midi)
    events = []
    for index, messages in enumerate(midi.tracks):
        if track is not None and index != track:
            continue
        tick = 0
        for message in messages:
            tick += message.time
            if message.type in ("note_on", "note_off"):
                events.append(Event(tick, seconds_at(midi, tick, tempi), index, message.type, message.channel, message.note, message.velocity))
    events.sort(key=lambda event: event.tick)
    return midi, events


def is_on(event):
    """A Note On that sounds: a synthesizer takes one of velocity 0 for a Note Off."""
    return event.type == "note_on" and event.velocity > 0


def is_off(event):
    return event.type == "note_off" or (event.type == "note_on" and event.velocity == 0)


def note_ons(path, silent_too=False):
    """The Note Ons of a MIDI file as (seconds, channel, note, velocity), through its tempo map;
    those of velocity 0 only with silent_too."""
    _, events = read(path)
    return [(e.seconds, e.channel, e.note, e.velocity) for e in events if e.type == "note_on" and (e.velocity > 0 or silent_too)]


def notes(path):
    """The file as mido reads it and its notes as (Note On, Note Off) pairs of Events, by the time
    of their Note On: a Note Off ends the earliest Note On still sounding of its channel and note.
    A Note On never ended is left out."""
    midi, events = read(path)
    sounding = collections.defaultdict(collections.deque)
    pairs = []
    for event in events:
        key = (event.channel, event.note)
        if is_on(event):
            sounding[key].append(event)
        elif is_off(event) and sounding[key]:
            pairs.append((sounding[key].popleft(), event))
    return midi, sorted(pairs, key=lambda pair: (pair[0].tick, pair[0].note))
