#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** Where the standalone's notes go, as chosen in the "Midi out" box: a MIDI output, or the
    built-in sound. Both get the same messages at the same times. */
class NoteDestination
{
public:
    /** Leaves no note sounding. */
    virtual ~NoteDestination() = default;

    /** Plays the buffer's events at start + position / rate, in milliseconds of
        juce::Time::getMillisecondCounterHiRes; returns at once. */
    virtual void sendBlockOfMessages (const juce::MidiBuffer& buffer, double millisecondCounterToStartAt, double samplesPerSecondForBuffer) = 0;

    /** Every note still sounding ends now. */
    virtual void endSoundingNotes() = 0;

    /** A Note Off sent for this time (start + position / rate) goes out no more: its note has
        ended earlier. Takes effect with the next block sent at the latest. */
    virtual void withdraw (const juce::MidiMessage& noteOff, double dueMs) = 0;
};
