"""Reading what the built-in sound played, with tools this project did not write: Python's wave
module and numpy for the audio (the MIDI files are read with tests/midi/notes.py). Shared by the
renderer's and the window's sound tests.
"""

import wave

import numpy as np


def read_wav(path):
    """The samples of an integer PCM WAV file as floats of -1 to 1, one row a channel, and its rate."""
    with wave.open(path, "rb") as file:
        rate, channels, width = file.getframerate(), file.getnchannels(), file.getsampwidth()
        raw = file.readframes(file.getnframes())
    if width == 3:
        bytes_ = np.frombuffer(raw, dtype=np.uint8).reshape(-1, 3).astype(np.int32)
        values = bytes_[:, 0] | (bytes_[:, 1] << 8) | (bytes_[:, 2] << 16)
        values = np.where(values >= 1 << 23, values - (1 << 24), values) / float(1 << 23)
    elif width in (2, 4):
        values = np.frombuffer(raw, dtype=f"<i{width}").astype(np.float64) / float(1 << (8 * width - 1))
    else:
        raise ValueError(f"{path}: {width}-byte samples")
    return values.reshape(-1, channels).T, rate


def onsets(mono, rate, rise_db=9.0, min_gap_ms=15.0, range_db=50.0):
    """The samples at which a new note begins: where the energy of the signal's second difference
    (a high-pass that brings a new hit out above the notes still ringing) rises by rise_db within
    3 ms over the loudest of the 5 ms before, within range_db of the loudest moment. Onsets closer
    than min_gap_ms are one (a chord is one onset)."""
    second = np.zeros_like(mono)
    second[1:-1] = mono[2:] - 2 * mono[1:-1] + mono[:-2]
    hop, window = 32, 64
    frames = max(0, (len(second) - window) // hop + 1)
    if frames == 0:
        return []
    index = np.arange(frames)[:, None] * hop + np.arange(window)[None, :]
    level = 10 * np.log10(np.mean(second[index] ** 2, axis=1) + 1e-30)
    floor = max(level.max() - range_db, -200.0)
    past, ahead = round(0.005 * rate / hop), round(0.003 * rate / hop)
    magnitude = np.abs(second)
    found, gap, last, k = [], int(min_gap_ms * rate / 1000), -(10 ** 12), past
    while k < frames - ahead:
        if level[k + ahead] >= floor and level[k + ahead] - level[k - past:k].max() >= rise_db:
            start = k * hop
            ringing = magnitude[max(0, start - int(0.005 * rate)):start].max(initial=0.0)
            low, high = max(0, start - hop), min(len(magnitude), (k + ahead + 1) * hop + window)
            above = np.nonzero(magnitude[low:high] > max(2 * ringing, 10 ** (floor / 20)))[0]
            at = low + (int(above[0]) if len(above) else start - low)
            if at - last >= gap:
                found.append(at)
                last = at
            k = max(k + 1, (at + gap) // hop + 1)
            continue
        k += 1
    return found


def dropouts(samples, rate, shortest_ms=1.0, cut_above=1e-4):
    """Stretches of exact zeros on every channel that cut a sound off: at least shortest_ms long,
    with a sample above cut_above in the millisecond before them (a sound that dies away reaches
    zero from far below that). Returns (first, end) sample pairs."""
    silent = np.all(samples == 0.0, axis=0)
    edges = np.diff(np.concatenate(([0], silent.astype(np.int8), [0])))
    starts, ends = np.nonzero(edges == 1)[0], np.nonzero(edges == -1)[0]
    before = max(1, int(0.001 * rate))
    loud = np.abs(samples).max(axis=0)
    return [(int(start), int(end)) for start, end in zip(starts, ends)
            if end - start >= shortest_ms * rate / 1000 and start > 0 and loud[max(0, start - before):start].max() > cut_above]


def sound_starts(samples, shortest):
    """The samples at which sound begins after silence: after at least shortest samples of exact
    zeros on every channel, or at the start of the file. A synthesizer with no voice sounding (and
    no effects) writes exact zeros, so these are the exact first samples of notes struck in
    silence. Returns (first sample of the silence, first sample of the sound) pairs."""
    sounding = np.any(samples != 0.0, axis=0)
    edges = np.diff(np.concatenate(([1], sounding.astype(np.int8))))
    silences, sounds = np.nonzero(edges == -1)[0], np.nonzero(edges == 1)[0]
    return [(int(quiet), int(loud)) for quiet, loud in zip(silences, sounds) if loud - quiet >= shortest]


def merged(times, gap):
    """Times closer than gap to the one kept before them are dropped: a chord is one time."""
    kept = []
    for time in sorted(times):
        if not kept or time - kept[-1] >= gap:
            kept.append(time)
    return kept


def match(expected, detected, tolerance):
    """Each expected time with the nearest detected time not taken yet within tolerance (or None),
    and the detected times left over."""
    taken, pairs = set(), []
    for time in expected:
        near = [i for i, d in enumerate(detected) if i not in taken and abs(d - time) <= tolerance]
        best = min(near, key=lambda i: abs(detected[i] - time)) if near else None
        if best is not None:
            taken.add(best)
        pairs.append((time, None if best is None else detected[best]))
    return pairs, [d for i, d in enumerate(detected) if i not in taken]

