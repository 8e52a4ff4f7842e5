#pragma once

#include <array>
#include <juce_audio_basics/juce_audio_basics.h>

/** Writes the instrument's notes into the host's blocks: each Note On at its sample and its Note
    Off a note's length later, however many blocks away. The audio thread's own: nothing
    allocates, nothing waits. */
class NoteWriter final
{
public:
    /** The rate the samples count at, for the length of a note. */
    void setSampleRate (double sampleRate) noexcept;

    /** A Note On at this offset of the block that starts at blockStart, and its Note Off in this
        block or a later one; false, with nothing written, while maxSoundingNotes sound. */
    bool write (juce::MidiBuffer& midi, int channel, int note, float velocity, int offset, juce::int64 blockStart, juce::int64 blockEnd);

    /** The Note Offs due before blockEnd, each at its sample in the block (at its first sample if
        it was due earlier). */
    void writeNoteOffsDue (juce::MidiBuffer& midi, juce::int64 blockStart, juce::int64 blockEnd);

    /** Every note still sounding is due to end by this sample. */
    void endAllBy (juce::int64 sample) noexcept;

    /** Every note still sounding ends at the block's first sample. */
    void endAllNow (juce::MidiBuffer& midi);

    /** How long after its Note On a Note Off comes, in samples at this rate. */
    static juce::int64 noteLength (double sampleRate) noexcept;

    static constexpr size_t maxSoundingNotes = 4096;

private:
    struct PendingNoteOff
    {
        juce::int64 sample;
        int channel;
        int note;
    };

    std::array<PendingNoteOff, maxSoundingNotes> pending;
    size_t numPending = 0;
    juce::int64 length = 0;
};
