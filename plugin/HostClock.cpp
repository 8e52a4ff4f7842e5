#include "HostClock.h"

#include <cmath>
#include <music/TempoMap.h>

namespace
{
constexpr auto ticksPerBeat = TempoMap::ticksPerBeat;
// Some hosts round the song position they report (one to 1/1920 of a beat): a position this close
// to where the last block ended is that rounding, and the count goes on undisturbed. Further off,
// within half a tick, the host's position is followed (its tempo ramps, a nudge) with no tick
// repeated or skipped; further still, the song jumped (a loop, a locate) and the ticks start afresh
// from the grid of the new place. In ticks.
constexpr double roundingTolerance = 0.01;
constexpr double jumpTolerance = 0.5;
// Song positions beyond this many beats are not positions any song has.
constexpr double farthestBeat = 1.0e9;

double usableTempo (const juce::Optional<double>& reported)
{
    if (! reported.hasValue() || ! std::isfinite (*reported) || *reported <= 0.0)
        return 0.0;

    return juce::jlimit (TempoMap::slowest, TempoMap::fastest, *reported);
}
} // namespace

int HostClock::Block::offsetOf (juce::int64 tick) const noexcept
{
    const auto offset = std::llround ((double) tick * samplesPerTick - origin);
    return (int) juce::jlimit ((juce::int64) 0, (juce::int64) juce::jmax (0, numSamples - 1), offset);
}

juce::int64 HostClock::Block::ticksAtOrBefore (int offset) const noexcept
{
    // offsetOf (k) <= offset exactly when k * samplesPerTick - origin < offset + 0.5.
    const auto bound = std::ceil (((double) offset + 0.5 + origin) / samplesPerTick);
    return juce::jlimit ((juce::int64) 0, count, (juce::int64) bound - first);
}

void HostClock::prepare (double rate)
{
    sampleRate = rate;
    samplesSincePrepare = 0;
    lastKnown = juce::nullopt;
    lastSource = Source::free;
    wasPlaying = false;
    expectedGrid = 0.0;
    expectedSample = 0;
    previousGrid = 0.0;
    previousSample = 0;
    // The free clock's first tick comes one tick after the start.
    lastTick = 0;
    playing = false;
}

HostClock::Block HostClock::advance (const juce::Optional<juce::AudioPlayHead::PositionInfo>& position, int numSamples)
{
    numSamples = juce::jmax (0, numSamples);

    // Some hosts report the transport only when it changes: what they said last still holds.
    if (position.hasValue())
        lastKnown = position;

    const auto followsHost = chosen.load() == Clock::host && lastKnown.hasValue();
    auto block = followsHost ? hostBlock (position, numSamples) : freeBlock (numSamples);
    samplesSincePrepare += numSamples;
    playing = block.playing;
    return block;
}

HostClock::Block HostClock::freeBlock (int numSamples)
{
    Block block;
    block.numSamples = numSamples;
    block.playing = true;
    block.stopped = false;
    block.samplesPerTick = sampleRate * TempoMap::secondsPerTick (TempoMap::freeClockBeatsPerMinute);
    block.origin = (double) samplesSincePrepare;

    // Coming back from the host's clock, the free one goes on from the next of its own ticks.
    emitTicks (block, (double) samplesSincePrepare / block.samplesPerTick, lastSource != Source::free);
    lastSource = Source::free;
    source = Source::free;
    beatsPerMinute = TempoMap::freeClockBeatsPerMinute;
    wasPlaying = false;
    return block;
}

HostClock::Block HostClock::hostBlock (const juce::Optional<juce::AudioPlayHead::PositionInfo>& position, int numSamples)
{
    const auto& known = *lastKnown;
    const auto tempo = usableTempo (known.getBpm());
    const auto followed = tempo > 0.0 ? tempo : TempoMap::freeClockBeatsPerMinute;

    Block block;
    block.numSamples = numSamples;
    block.playing = known.getIsPlaying();
    block.stopped = wasPlaying && ! block.playing;
    block.samplesPerTick = sampleRate * TempoMap::secondsPerTick (followed);

    // The song position at the block's start. A host that reports the beat is followed on it; one
    // that reports only its sample count is followed on the beats counted from where it started
    // playing, at the tempo of each block, for as long as its count runs on without a jump.
    const auto reportedBeat = position.hasValue() ? position->getPpqPosition() : juce::Optional<double>();
    const auto reportedSample = position.hasValue() ? position->getTimeInSamples() : decltype (position->getTimeInSamples()) {};
    const auto continuing = wasPlaying && lastSource == (tempo > 0.0 ? Source::hostTempo : Source::hostTransport);
    auto grid = expectedGrid;
    auto jumped = false;

    // A host may give a block the position of the block before it again (Ardour's LV2 host did as
    // it stopped): that ground is covered already, and its ticks came. Followed as a jump, the
    // count would start afresh there and play the last tick a second time.
    if (reportedBeat.hasValue() && std::isfinite (*reportedBeat) && std::abs (*reportedBeat) < farthestBeat)
    {
        const auto reported = *reportedBeat * ticksPerBeat;
        const auto distance = std::abs (reported - expectedGrid);
        const auto coveredAgain = continuing && reported > previousGrid - roundingTolerance && reported < expectedGrid - roundingTolerance;

        if (! continuing || distance > roundingTolerance)
            grid = reported;

        jumped = distance > jumpTolerance && ! coveredAgain;
    }
    else if (reportedSample.hasValue())
    {
        const auto coveredAgain = continuing && *reportedSample >= previousSample && *reportedSample < expectedSample;
        jumped = *reportedSample != expectedSample && ! coveredAgain;

        if (! continuing || *reportedSample != expectedSample)
            grid = (double) *reportedSample / block.samplesPerTick;
    }

    if (reportedSample.hasValue())
        expectedSample = *reportedSample;

    previousSample = expectedSample;
    previousGrid = grid;

    expectedSample += block.playing ? numSamples : 0;
    block.origin = grid * block.samplesPerTick;

    const auto now = tempo > 0.0 ? Source::hostTempo : Source::hostTransport;
    const auto startsAfresh = ! continuing || jumped;

    if (block.playing)
        emitTicks (block, grid, startsAfresh);
    else
        block.first = lastTick + 1;

    expectedGrid = grid + (block.playing ? numSamples / block.samplesPerTick : 0.0);
    wasPlaying = block.playing;
    lastSource = now;
    source = now;
    beatsPerMinute = followed;
    return block;
}

void HostClock::emitTicks (Block& block, double grid, bool startsAfresh)
{
    // A tick belongs to the block that holds its sample, rounded: the same whatever the blocks.
    const auto halfSample = 0.5 / block.samplesPerTick;
    const auto low = grid - halfSample;
    const auto high = grid + block.numSamples / block.samplesPerTick - halfSample;

    // After a start, a jump or a loop, a tick that falls on the block's first sample counts.
    if (startsAfresh)
        lastTick = (juce::int64) std::ceil (low - 1.0e-9) - 1;

    block.first = lastTick + 1;
    block.count = block.numSamples == 0 ? 0 : juce::jmax ((juce::int64) 0, (juce::int64) std::ceil (high - 1.0e-9) - block.first);
    lastTick += block.count;
}
