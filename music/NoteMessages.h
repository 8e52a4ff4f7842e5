#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** The MIDI of one note the instrument plays: a Note On at once and its Note Off 100 ms (or the
    length chosen) later, timed in samples at 44.1 kHz. Every destination of the notes (an output, a recording, a
    rendered file) gets these same bytes. */
struct NoteMessages
{
    static constexpr double sampleRate = 44100.0;
    static constexpr int noteOffSample = 4410;
    /** How long after its Note On a Note Off comes: 100 ms. */
    static constexpr double noteOffSeconds = noteOffSample / sampleRate;

    /** The two messages on a channel (limited to 1 to 16), the note wrapped to 0 to 127 and the
        velocity limited to 0 to 127; the Note Off this many samples after the Note On. */
    static juce::MidiBuffer make (int channel, int noteNumber, float velocity, int offSample = noteOffSample);

    /** Where a Note Off falls, in these samples, this many seconds after its Note On. */
    static int samplesOf (double seconds) noexcept { return (int) std::lround (seconds * sampleRate); }

    /** The first and the second of those messages on their own; neither allocates. */
    static juce::MidiMessage noteOn (int channel, int noteNumber, float velocity) noexcept;
    static juce::MidiMessage noteOff (int channel, int noteNumber) noexcept;

    /** Whether two messages hold the same bytes. */
    static bool sameBytes (const juce::MidiMessage& a, const juce::MidiMessage& b) noexcept;
};
