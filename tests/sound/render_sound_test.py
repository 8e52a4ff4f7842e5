#!/usr/bin/python3
"""kelvor-render's audio from the outside: the WAV and FLAC files read back with Python's wave
module, numpy, sox and flac (none of them this project's), held against the MIDI file of the same
script read with mido; and every kind of bad input refused with one line and no file.

    render_sound_test.py <kelvor-render> <examples folder> <work folder>
"""

import os
import resource
import shutil
import signal
import subprocess
import sys
import tempfile
import unittest
import wave

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "midi"))
import audio  # noqa: E402
import notes as midi_notes  # noqa: E402

RENDER, EXAMPLES, WORK = sys.argv[1:4]
# Notes from the MIDI input, loud enough to be heard over the ones still ringing; the polygon spins,
# a square clears it at 6 s, and two more notes come at 9 s.
SCRIPT = """\
0.0 note 60 100
0.4 note 67 90
0.8 note 72 110
1.2 note 64 80
2.0 key R
4.0 note 55 100
6.0 key 4
9.0 note 62 100
9.5 note 69 100
"""
SECONDS = "14"
# A voice's first samples, its envelope rising from zero, are silent in 24 bits: at most this many
# (1 or 2 for the Marimba at 8 to 48 kHz).
VOICE_SILENT_START = 4
# A note goes to the synthesizer at the start of its 64-sample block at the latest.
BLOCK_LATE = 63
# How long the sound goes on after the piece, at most.
LONGEST_TAIL_SECONDS = 10


def render(*arguments, preexec_fn=None):
    return subprocess.run([RENDER, *arguments], capture_output=True, text=True, timeout=300, preexec_fn=preexec_fn)


class RenderedAudio(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(dir=WORK)
        self.script = self.path("script.txt")
        with open(self.script, "w") as script:
            script.write(SCRIPT)

    def tearDown(self):
        shutil.rmtree(self.folder, ignore_errors=True)

    def path(self, name):
        return os.path.join(self.folder, name)

    def assert_24_bit_stereo(self, path):
        if path.endswith(".wav"):
            with wave.open(path, "rb") as file:
                bits, channels = 8 * file.getsampwidth(), file.getnchannels()
        else:
            shown = subprocess.run(["metaflac", "--show-bps", "--show-channels", path], capture_output=True, text=True, check=True)
            bits, channels = (int(line) for line in shown.stdout.split())
        self.assertEqual((bits, channels), (24, 2), f"{path}: {bits}-bit samples, {channels} channels")

    def rendered(self, name, *options, script=None, seconds=SECONDS):
        out = self.path(name)
        result = render("--script", script or self.script, "--seconds", seconds, "--out", out, *options)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stderr, "")
        return out

    def test_every_note_on_of_the_midi_file_has_an_onset_in_the_audio(self):
        for rate, channel in (("48000", "1"), ("44100", "16"), ("22050", "5")):
            with self.subTest(rate=rate, channel=channel):
                options = ["--channel", channel, "--seed", "3"]
                midi = self.rendered(f"at-{rate}.mid", *options)
                wav = self.rendered(f"at-{rate}.wav", *options, "--rate", rate)
                self.assert_24_bit_stereo(wav)
                samples, read_rate = audio.read_wav(wav)
                self.assertEqual(read_rate, int(rate))
                self.assertEqual(samples.shape[0], 2)
                self.assertGreaterEqual(samples.shape[1], float(SECONDS) * read_rate)

                notes = midi_notes.note_ons(midi)
                self.assertGreater(len(notes), 30)
                self.assertEqual({channel_ for _, channel_, _, _ in notes}, {int(channel) - 1})
                # A chord is one onset; a note sounds from the synthesizer's next 64-frame block.
                expected = audio.merged([round(seconds * read_rate) for seconds, _, _, _ in notes], int(0.015 * read_rate))
                detected = audio.onsets(samples.mean(axis=0), read_rate)
                pairs, extra = audio.match(expected, detected, int(0.005 * read_rate))
                missed = [round(time / read_rate, 3) for time, found in pairs if found is None]
                self.assertEqual(missed, [], "Note Ons with no onset in the audio")
                self.assertEqual([round(time / read_rate, 3) for time in extra], [], "onsets with no Note On")
                for time, found in pairs:
                    self.assertGreaterEqual(found - time, -int(0.001 * read_rate))

                # A note struck in silence starts at an exact sample: at 48 kHz every tick is a
                # 64-sample block, so the note sounds from its own sample; at other rates from the
                # start of the next block at the latest.
                late = BLOCK_LATE if read_rate != 48000 else 0
                starts = audio.sound_starts(samples, int(0.01 * read_rate))
                self.assertGreaterEqual(len(starts), 2, "notes struck in silence")
                for quiet, loud in starts:
                    struck = [round(seconds * read_rate) for seconds, *_ in notes if quiet <= round(seconds * read_rate) <= loud]
                    self.assertTrue(struck, f"sound at {loud / read_rate:.4f} s with no Note On in the silence before it")
                    self.assertLessEqual(loud - max(struck), late + VOICE_SILENT_START,
                                         f"the note at {max(struck) / read_rate:.4f} s sounds {loud - max(struck)} samples later")

    def test_from_the_impact_each_note_sounds_as_loud_as_its_velocity(self):
        # The dynamics change only the velocities: the same notes come at the same times, and each
        # note's first 30 ms is softer in the impact's sound by about what its velocity lost.
        impact_script = self.path("impact.txt")
        with open(impact_script, "w") as script:
            script.write("0 dynamics impact\n" + SCRIPT)
        ball, impact = midi_notes.note_ons(self.rendered("ball.mid")), midi_notes.note_ons(self.rendered("impact.mid", script=impact_script))
        self.assertEqual([(t, n) for t, _, n, _ in ball], [(t, n) for t, _, n, _ in impact])
        (ball_samples, rate), (impact_samples, _) = (audio.read_wav(self.rendered(name, script=script))
                                                     for name, script in (("ball.wav", None), ("impact.wav", impact_script)))

        def decibels(samples):
            return 20 * np.log10(np.sqrt(np.mean(np.square(samples, dtype=np.float64))) + 1e-12)

        lost, softer = [], []
        for (seconds, _, _, own), (_, _, _, struck) in zip(ball, impact):
            start = round(seconds * rate)
            window = slice(start, start + round(0.03 * rate))
            lost.append(20 * np.log10(struck / own))
            softer.append(decibels(impact_samples.mean(axis=0)[window]) - decibels(ball_samples.mean(axis=0)[window]))
        lost, softer = np.array(lost), np.array(softer)
        figures = (f"{len(lost)} notes, velocities {lost.mean():.1f} dB lower on average, onsets {softer.mean():.1f} dB; "
                   f"correlation {np.corrcoef(lost, softer)[0, 1]:.2f}; whole sound {decibels(impact_samples) - decibels(ball_samples):.1f} dB")
        print(figures)
        self.assertGreater(len(set(np.round(lost, 1))), 5, figures)
        self.assertGreater(np.corrcoef(lost, softer)[0, 1], 0.6, figures)
        self.assertLess(softer[lost < -6].mean(), -3.0, figures)
        self.assertLess(decibels(impact_samples) - decibels(ball_samples), -1.0, figures)

    def test_the_sound_lasts_until_the_last_note_dies_away_and_at_most_10_s_more(self):
        # The Marimba's last note, cut by the end of the length asked for, rings on after it.
        midi = self.rendered("piece.mid")
        seconds = "%.3f" % (max(seconds for seconds, *_ in midi_notes.note_ons(midi)) + 0.001)
        wav = self.rendered("piece.wav", seconds=seconds)
        _, events = midi_notes.read(self.rendered("cut.mid", seconds=seconds))
        samples, rate = audio.read_wav(wav)
        asked, last = round(float(seconds) * rate), round(events[-1].seconds * rate)
        self.assertGreater(np.abs(samples[:, asked:asked + int(0.01 * rate)]).max(), 0.01, "the last note rings after the length asked for")
        self.assertGreater(samples.shape[1], asked)
        self.assertLess(np.abs(samples[:, -int(0.01 * rate):]).max(), 1e-4, "the sound is cut off before it dies away")
        self.assertLessEqual(samples.shape[1], max(asked, last + 1) + LONGEST_TAIL_SECONDS * rate)

        # The Glockenspiel rings longer than that: the file ends 10 s after the piece's last Note Off.
        bells = os.path.join(self.folder, "bells.txt")
        with open(bells, "w") as script:
            script.write("0.0 note 60 127\n")
        _, events = midi_notes.read(self.rendered("bells.mid", script=bells, seconds="1.5"))
        for rate in (48000, 8000):
            with self.subTest(rate=rate):
                samples, _ = audio.read_wav(self.rendered(f"bells-{rate}.wav", "--program", "9", "--rate", str(rate), script=bells, seconds="1.5"))
                last = max(round(1.5 * rate), round(events[-1].seconds * rate) + 1)
                self.assertTrue(np.any(samples[:, -int(0.01 * rate):] != 0.0), "the bells still ring at the end")
                self.assertLessEqual(samples.shape[1] - last, LONGEST_TAIL_SECONDS * rate,
                                     f"{(samples.shape[1] - last) / rate:.4f} s after the last Note Off")

    def test_silence_while_the_square_is_empty(self):
        wav = self.rendered("cleared.wav")
        samples, rate = audio.read_wav(wav)
        loudest = lambda start, end: np.abs(samples[:, int(start * rate):int(end * rate)]).max()
        self.assertGreater(loudest(0.0, 6.0), 0.05)
        # Key 4 clears the balls at the first tick at or after 6 s; the last notes ring out within a second.
        self.assertLess(loudest(7.0, 9.0), 0.001)
        self.assertEqual([t for t in audio.onsets(samples.mean(axis=0), rate) if 6.1 * rate < t < 9.0 * rate], [])
        self.assertGreater(loudest(9.0, 10.0), 0.01)

    def test_the_same_input_gives_the_same_bytes_and_flac_holds_the_wav_samples(self):
        piece = os.path.join(EXAMPLES, "first-piece.txt")
        files = {}
        for name, options in (("a.wav", []), ("b.wav", []), ("a.flac", []), ("b.flac", []), ("xylophone.wav", ["--program", "13"]), ("seed.wav", ["--seed", "2"])):
            path = self.rendered(name, *options, script=piece, seconds="20")
            self.assert_24_bit_stereo(path)
            with open(path, "rb") as file:
                files[name] = file.read()
        self.assertEqual(files["a.wav"], files["b.wav"])
        self.assertEqual(files["a.flac"], files["b.flac"])
        self.assertNotEqual(files["a.wav"], files["xylophone.wav"])
        self.assertNotEqual(files["a.wav"], files["seed.wav"])

        tested = subprocess.run(["flac", "--test", "--silent", self.path("a.flac")], capture_output=True, text=True)
        self.assertEqual(tested.returncode, 0, tested.stderr)
        # sox writes plain PCM for Python's wave with -t wavpcm.
        decoded = self.path("decoded.wav")
        subprocess.run(["sox", self.path("a.flac"), "-b", "24", "-t", "wavpcm", decoded], check=True)
        from_flac, flac_rate = audio.read_wav(decoded)
        from_wav, wav_rate = audio.read_wav(self.path("a.wav"))
        self.assertEqual(flac_rate, wav_rate)
        self.assertEqual(from_flac.shape, from_wav.shape)
        self.assertTrue(np.array_equal(from_flac, from_wav))
        self.assertGreater(np.abs(from_wav).max(), 0.05)

    def test_bad_input_gets_one_line_naming_what_is_wrong_and_no_file(self):
        fonts = self.path("fonts")
        os.mkdir(fonts)
        missing = os.path.join(fonts, "missing.sf2")
        text = os.path.join(fonts, "text.sf2")
        with open(text, "w") as file:
            file.write("not a sound font\n")
        cut = os.path.join(fonts, "cut.sf2")
        with open("/usr/share/sounds/sf2/default-GM.sf2", "rb") as whole, open(cut, "wb") as part:
            part.write(whole.read(1000000))
        # A WAV file is a RIFF file too, of another form.
        wave_font = os.path.join(fonts, "wave.sf2")
        self.rendered("tone.wav", seconds="1")
        shutil.copy(self.path("tone.wav"), wave_font)

        cases = [
            ("rate zero", ["--rate", "0"], "--rate 0 is not a sample rate from 8000 to 96000 Hz"),
            ("rate of ten megahertz", ["--rate", "10000000"], "--rate 10000000 is not a sample rate from 8000 to 96000 Hz"),
            ("rate just below", ["--rate", "7999"], "--rate 7999 is not a sample rate from 8000 to 96000 Hz"),
            ("rate just above", ["--rate", "96001"], "--rate 96001 is not a sample rate from 8000 to 96000 Hz"),
            ("rate a fraction", ["--rate", "48000.5"], "--rate 48000.5 is not a sample rate from 8000 to 96000 Hz"),
            ("rate a word", ["--rate", "high"], "--rate high is not a sample rate from 8000 to 96000 Hz"),
            ("program negative", ["--program", "-1"], "--program -1 is not a General MIDI program from 0 to 127"),
            ("program too high", ["--program", "128"], "--program 128 is not a General MIDI program from 0 to 127"),
            ("program a word", ["--program", "marimba"], "--program marimba is not a General MIDI program from 0 to 127"),
            ("missing font", ["--soundfont", missing], f"cannot play the sound font {missing}: no such file"),
            ("font a folder", ["--soundfont", fonts], f"cannot play the sound font {fonts}: it is a folder"),
            ("text font", ["--soundfont", text], f"cannot play the sound font {text}: not a SoundFont 2 file"),
            ("cut font", ["--soundfont", cut], f"cannot play the sound font {cut}: cut short or damaged"),
            ("wave font", ["--soundfont", wave_font], f"cannot play the sound font {wave_font}: not a SoundFont 2 file"),
            ("font value missing", ["--soundfont"], "--soundfont needs a value (see --help)"),
        ]
        for out_name in ("piece.wav", "piece.flac"):
            out = self.path(out_name)
            for name, options, message in cases:
                with self.subTest(name, out=out_name):
                    result = render("--script", self.script, "--seconds", "5", "--out", out, *options)
                    self.assertEqual(result.returncode, 2, result.stdout)
                    self.assertEqual(len(result.stderr.strip().splitlines()), 1, result.stderr)
                    self.assertIn(message, result.stderr)
                    self.assertFalse(os.path.exists(out))

        for option in (["--rate", "48000"], ["--program", "12"], ["--soundfont", "/usr/share/sounds/sf2/default-GM.sf2"]):
            with self.subTest("an audio option with a MIDI file", option=option[0]):
                result = render("--script", self.script, "--seconds", "5", "--out", self.path("piece.mid"), *option)
                self.assertEqual(result.returncode, 2)
                self.assertEqual(result.stderr.strip(), f"kelvor-render: {option[0]} is for audio files: --out must end in .wav or .flac (see --help)")
                self.assertFalse(os.path.exists(self.path("piece.mid")))

        for target, reason in (("/no/such/folder/x.wav", "the folder /no/such/folder does not exist"), ("/proc/x.flac", "the folder /proc cannot be written")):
            with self.subTest(target):
                result = render("--script", self.script, "--seconds", "5", "--out", target)
                self.assertEqual(result.returncode, 2)
                self.assertEqual(result.stderr.strip(), f"kelvor-render: cannot write {target}: {reason}")

        # A disk that fills up while the audio is written: no file, and nothing beside it.
        def small_disk():
            resource.setrlimit(resource.RLIMIT_FSIZE, (65536, 65536))
            signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
        full = self.path("full")
        os.mkdir(full)
        for name in ("piece.wav", "piece.flac"):
            with self.subTest("disk full", out=name):
                target = os.path.join(full, name)
                result = render("--script", self.script, "--seconds", "5", "--out", target, preexec_fn=small_disk)
                self.assertEqual(result.returncode, 2, result.stdout)
                self.assertEqual(len(result.stderr.strip().splitlines()), 1, result.stderr)
                self.assertIn(f"kelvor-render: cannot write {target}: ", result.stderr)
                self.assertEqual(os.listdir(full), [])

    def test_help_tells_of_the_audio_files_and_their_options(self):
        result = render("--help")
        self.assertEqual(result.returncode, 0)
        for text in ("FILE.wav|FILE.flac", "--rate HZ", "--soundfont FILE", "--program N", "Marimba", "/usr/share/sounds/sf2/default-GM.sf2"):
            self.assertIn(text, result.stdout)


if __name__ == "__main__":
    os.makedirs(WORK, exist_ok=True)
    unittest.main(argv=[sys.argv[0], "-v"])
