#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** A performance kept as a Standard MIDI File: format 1, 960 ticks a quarter note at 120 beats a
    minute, a first track with the name and the tempo and a second with the notes, every time
    rounded to the nearest tick. Both the live recording and the renderer write their files here. */
class PerformanceFile final
{
public:
    static constexpr int ticksPerQuarterNote = 960;
    static constexpr double beatsPerMinute = 120.0;
    static constexpr auto trackName = "Kelvor Project";

    /** An empty performance: the note track holds only its name. */
    PerformanceFile();

    /** Adds the events of a buffer timed in samples at sampleRate, its sample 0 falling
        startMs after the start of the performance. Buffers come in the order they were played. */
    void add (const juce::MidiBuffer& buffer, double startMs, double sampleRate);

    /** The whole performance as a MIDI file. */
    juce::MidiFile toMidiFile() const;

    /** Writes the file to a temporary file beside target, then renames it over target, so that
        target is only ever a complete file. Returns why it could not, or an empty string. */
    juce::String writeTo (const juce::File& target) const;

    /** Why writeTo could not write target (its folder missing or not writable, or target a
        folder), or an empty string when it can. Leaves target as it was. */
    static juce::String checkTarget (const juce::File& target);

    /** The tick nearest to a time in milliseconds from the start. */
    static int ticksAt (double milliseconds) noexcept;

private:
    // The note track as it is written: its name at 0, then the notes.
    juce::MidiMessageSequence noteTrack;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PerformanceFile)
};
