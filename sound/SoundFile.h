#pragma once

#include "Synthesizer.h"

#include <juce_audio_basics/juce_audio_basics.h>

/** Pieces as audio: the notes of a MIDI file played through the built-in sound into a WAV or
    FLAC file, 24-bit stereo at the synthesizer's rate. */
namespace SoundFile
{
/** Whether a file name asks for audio: it ends in .wav or .flac, in any case. */
bool isAudioFile (const juce::File& file);

/** A Note On or a Note Off of a MIDI file, at the frame its time falls on. */
struct Note
{
    juce::int64 frame;
    juce::uint8 bytes[3];
};

/** A MIDI file's Note Ons and Note Offs, each at the frame nearest its time (through the file's
    tempo map), in time order; messages at the same time keep their order in the file. */
std::vector<Note> notesOf (const juce::MidiFile& midiFile, double sampleRate);

/** Plays the MIDI file's notes on the synthesizer from its start, for at least minimumSeconds
    and on until the last note has died away, and writes them into the stream in the format that
    the target file's name asks for; fails, saying why, when it could not. */
juce::Result write (const juce::MidiFile& midiFile, Synthesizer& synthesizer, double minimumSeconds, const juce::File& target, juce::OutputStream& stream);

/** Once the notes are over, how long the sound may ring on at most. */
constexpr double longestTailSeconds = 10.0;
} // namespace SoundFile
