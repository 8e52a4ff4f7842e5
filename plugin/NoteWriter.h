#pragma once

#include <array>
#include <juce_audio_basics/juce_audio_basics.h>
#include <music/NoteLength.h>

/** Writes the instrument's notes into the host's blocks: each Note On at its sample and its Note
    Off a note's length later, however many blocks away. The audio thread's own: nothing
    allocates, nothing waits. */
class NoteWriter final
{
public:
    /** The rate the samples count at, for the length of a note. */
    void setSampleRate (double sampleRate) noexcept;

    /** A Note On at this offset of the block that starts at blockStart, and its Note Off a length
        later (a note value at this tempo), in this block or a later one; false, with nothing
        written, while maxSoundingNotes sound. A length that ends when struck again ends the same
        note still sounding first, with a Note Off just before the Note On. */
    bool write (juce::MidiBuffer& midi, int channel, int note, float velocity, int offset, juce::int64 blockStart, juce::int64 blockEnd, NoteLength length = {}, double beatsPerMinute = 125.0);

    /** The Note Offs of the default length due before blockEnd, each at its sample in the block (at
        its first sample if it was due earlier): before the block's notes, so that one due where the
        same note starts again comes first. */
    void writeNoteOffsDue (juce::MidiBuffer& midi, juce::int64 blockStart, juce::int64 blockEnd);

    /** After the block's notes: the other Note Offs due before blockEnd. Those wait until the notes
        are known, as a note struck again in the block takes its Note Off to its new Note On. */
    void writeHeldNoteOffsDue (juce::MidiBuffer& midi, juce::int64 blockStart, juce::int64 blockEnd);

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
        bool held;
    };

    std::array<PendingNoteOff, maxSoundingNotes> pending;
    size_t numPending = 0;
    juce::int64 length = 0;
    double rate = 0.0;

    void writeDue (juce::MidiBuffer& midi, juce::int64 blockStart, juce::int64 blockEnd, bool held);
};
