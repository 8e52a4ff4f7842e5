#pragma once

#include <core/Clock.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <music/TempoMap.h>

#include <atomic>

/** Where the plug-in's ticks fall in the host's blocks. Following the host, tick k sits at song
    position k/8 of a beat (a 32nd note) and comes only while the transport plays, at the tempo and
    position the host reports, through tempo changes, jumps and loops. A host that reports its
    transport but no tempo is followed at 125 beats a minute on its sample count (a tick every
    60 ms); one that reports nothing, or the free clock chosen, gives a tick every 60 ms of samples
    from the moment the host prepared. Plain arithmetic on the audio thread: nothing allocates. */
class HostClock final
{
public:
    /** What drives the ticks. */
    enum class Source
    {
        free,
        hostTransport,
        hostTempo
    };

    /** The ticks of one block: grid points first, first + 1, ... first + count - 1. */
    struct Block
    {
        juce::int64 first = 0;
        juce::int64 count = 0;
        bool playing = false;
        /** The transport stopped at this block: what sounds ends. */
        bool stopped = false;

        /** The sample of the block at which a tick of it falls. */
        int offsetOf (juce::int64 tick) const noexcept;
        /** How many of the block's ticks fall at or before a sample of it. */
        juce::int64 ticksAtOrBefore (int offset) const noexcept;

        double samplesPerTick = 1.0;
        /** Where the grid's point 0 lies, in samples before the block's first. */
        double origin = 0.0;
        int numSamples = 0;
    };

    /** Starts again at sample 0 of this rate, the transport not yet heard of. */
    void prepare (double sampleRate);

    /** Which clock the user chose; any thread. */
    /** Which clock the user chose: the host's or the free one. */
    void setChoice (Clock choice) noexcept { chosen = choice; }
    Clock getChoice() const noexcept { return chosen.load(); }

    /** The next block, of numSamples, with what the host reports for it, if anything. */
    Block advance (const juce::Optional<juce::AudioPlayHead::PositionInfo>& position, int numSamples);

    /** What drives the ticks, the tempo followed and whether ticks come; any thread. */
    Source getSource() const noexcept { return source.load(); }
    double getBeatsPerMinute() const noexcept { return beatsPerMinute.load(); }
    bool isPlaying() const noexcept { return playing.load(); }

private:
    std::atomic<Clock> chosen { Clock::host };
    std::atomic<Source> source { Source::free };
    std::atomic<double> beatsPerMinute { TempoMap::freeClockBeatsPerMinute };
    std::atomic<bool> playing { false };

    double sampleRate = 0.0;
    juce::int64 samplesSincePrepare = 0;
    juce::Optional<juce::AudioPlayHead::PositionInfo> lastKnown;
    Source lastSource = Source::free;
    bool wasPlaying = false;
    double expectedGrid = 0.0;
    juce::int64 expectedSample = 0;
    /** Where the last block began. */
    double previousGrid = 0.0;
    juce::int64 previousSample = 0;
    juce::int64 lastTick = 0;

    Block freeBlock (int numSamples);
    Block hostBlock (const juce::Optional<juce::AudioPlayHead::PositionInfo>& position, int numSamples);
    void emitTicks (Block& block, double grid, bool startsAfresh);
};
