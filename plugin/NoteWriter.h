#pragma once

#include <array>
#include <juce_audio_basics/juce_audio_basics.h>
#include <music/NoteLength.h>
#include <vector>

/** Writes the instrument's notes into the host's blocks: each Note On at its sample and its Note
    Off a note's length later, however many blocks away. A note whose length ends when struck
    again (any but the default 100 ms), or struck again while such a note sounds, ends the same
    note still sounding where it starts again. The audio thread's own: nothing allocates, nothing
    waits. */
class NoteWriter final
{
public:
    /** The rate the samples count at, for the length of a note. */
    void setSampleRate (double sampleRate) noexcept;

    /** A Note On at this offset of the block that starts at blockStart, its Note Off a length
        later (a note value at this tempo); both are written by finishBlock. False, with nothing
        written, while maxSoundingNotes sound. */
    bool write (int channel, int note, float velocity, int offset, juce::int64 blockStart, NoteLength length = {}, double beatsPerMinute = 125.0);

    /** The block's Note Ons and every Note Off due before blockEnd, in the order of their samples
        (a Note Off due earlier at the block's first): at the same sample, a Note Off that came due
        first, and one that a strike ends just before that strike's Note On. */
    void finishBlock (juce::MidiBuffer& midi, juce::int64 blockStart, juce::int64 blockEnd);

    /** Every note still sounding is due to end by this sample. */
    void endAllBy (juce::int64 sample) noexcept;

    /** Every note still sounding ends at the block's first sample. */
    void endAllNow (juce::MidiBuffer& midi);

    /** How long after its Note On a Note Off comes at the default length, in samples at this rate. */
    static juce::int64 noteLength (double sampleRate) noexcept;

    static constexpr size_t maxSoundingNotes = 4096;

private:
    struct PendingNoteOff
    {
        juce::int64 sample;
        int channel;
        int note;
        bool endsWhenStruckAgain;
        // The block's Note On that ends it, just before itself; -1 while it ends on its own.
        int endedBy = -1;
    };

    struct NoteOn
    {
        int offset;
        int channel;
        int note;
        float velocity;
    };

    struct Written
    {
        juce::int64 sample;
        // At the same sample: -1 for a Note Off that came due, 2k + 1 for the block's Note On k,
        // 2k for a Note Off that Note On k ends.
        int order;
        int channel;
        int note;
        float velocity;
        bool isNoteOn;
    };

    std::array<PendingNoteOff, maxSoundingNotes> pending;
    size_t numPending = 0;
    // How many of those end when struck again.
    size_t numPendingLonger = 0;
    std::array<NoteOn, maxSoundingNotes> noteOns;
    size_t numNoteOns = 0;
    // Made once, so that a block never allocates; on the heap, as it is large.
    std::vector<Written> written = std::vector<Written> (2 * maxSoundingNotes);
    juce::int64 length = 0;
    double rate = 0.0;
};
