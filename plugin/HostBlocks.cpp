#include "HostBlocks.h"

#include <cmath>

namespace
{
constexpr double lowestSampleRate = 1000.0;
constexpr double highestSampleRate = 10000000.0;
// How long an offline block waits at a time for the ticking thread before waking it again.
constexpr int offlineWaitMs = 50;
} // namespace

HostBlocks::HostBlocks (WorldHandOver& handOverToUse, PlaybackSetup& setupToFollow, ParameterBridge& parametersToTake, juce::Thread& thread)
    : handOver (handOverToUse)
    , setup (setupToFollow)
    , parameters (parametersToTake)
    , tickingThread (thread)
{
}

bool HostBlocks::prepare (double newSampleRate)
{
    position = 0;
    ticksPassed = 0;
    const auto usable = std::isfinite (newSampleRate) && newSampleRate >= lowestSampleRate && newSampleRate <= highestSampleRate;
    sampleRate = usable ? newSampleRate : 0.0;

    if (usable)
    {
        clock.prepare (sampleRate);
        noteWriter.setSampleRate (sampleRate);
    }

    return usable;
}

void HostBlocks::process (juce::MidiBuffer& midi, int numSamples, bool offline, const juce::Optional<juce::AudioPlayHead::PositionInfo>& hostPosition, Playback playback, int outputChannel)
{
    // Not prepared at a usable rate: no clock and no ticks, but notes still sounding end.
    if (sampleRate <= 0.0)
    {
        processBypassed (midi);
        return;
    }

    const auto blockStart = position;
    const auto blockEnd = position + juce::jmax (0, numSamples);
    const auto block = clock.advance (hostPosition, numSamples);
    auto& transport = handOver.transport;

    // Following the setup, each start and stop of the transport begins a playback of its own; with
    // the free clock there is no transport, and the world runs on.
    if (playback == Playback::fromSetup)
    {
        using Event = TransportChanges::Event;
        transport.follow (clock.getSource() == HostClock::Source::free ? Event::runOn : (block.playing ? Event::play : Event::stop), ticksPassed);
    }
    else
    {
        transport.ignore();
    }

    queueParameterChanges (block);
    queueHostMessages (midi, block, playback);
    midi.clear();

    handOver.ticksKnownUntil.store (ticksPassed + block.count + WorldHandOver::inputDelayTicks - 1, std::memory_order_release);

    // Live, the ticking thread finds the new ticks on its own within a few milliseconds, well inside
    // its lead: waking it from here would let it take the audio thread's core for a whole tick.
    if (offline)
        tickingThread.notify();

    // Processing stopped, or the transport did: what sounds ends at the block's first sample.
    if (endAllNotes.exchange (false) || block.stopped)
        noteWriter.endAllBy (blockStart);

    // Stopped, the world holds still once it has run the ticks it could run ahead; offline that is
    // waited for, so that a bounce holds the same world whatever the threads did. Following a
    // setup, what arrived has arranged it by then.
    if (offline && ! block.playing)
        waitForTheWorldWhileStopped (followsSetup (playback));

    // Notes of ticks gone by that came only now are late: they sound at once.
    writePlayedNotes (ticksPassed, 0, blockStart, outputChannel);

    for (juce::int64 i = 0; i < block.count; ++i)
    {
        const auto tick = ticksPassed + i + 1;

        // Offline the block waits for its ticks, so that nothing comes late; live it never waits.
        if (offline)
            waitForTick (tick);

        writePlayedNotes (tick, block.offsetOf (block.first + i), blockStart, outputChannel);
    }

    noteWriter.finishBlock (midi, blockStart, blockEnd);

    ticksPassed += block.count;
    position = blockEnd;
}

void HostBlocks::processBypassed (juce::MidiBuffer& midi)
{
    midi.clear();
    noteWriter.endAllNow (midi);
}

bool HostBlocks::followsSetup (Playback playback) const noexcept
{
    return playback == Playback::fromSetup && clock.getSource() != HostClock::Source::free;
}

bool HostBlocks::worldHasCaughtUp (bool arranging) const noexcept
{
    const auto& transport = handOver.transport;
    const auto tookUpTheTransport = transport.lastTakenUp() == transport.lastPublished();
    const auto ranEveryKnownTick = handOver.ticks.done.load (std::memory_order_acquire) >= handOver.ticksKnownUntil.load();
    const auto arranged = ! arranging || handOver.hostMessages.size() == 0;
    return tookUpTheTransport && ranEveryKnownTick && arranged;
}

void HostBlocks::waitForTheWorldWhileStopped (bool arranging)
{
    while (! worldHasCaughtUp (arranging) && handOver.hasRoomForATick() && tickingThread.isThreadRunning())
    {
        tickingThread.notify();
        handOver.tickDone.wait (offlineWaitMs);
    }
}

void HostBlocks::waitForTick (juce::int64 tick)
{
    const auto ready = [this, tick]
    {
        const auto& transport = handOver.transport;
        return transport.lastTakenUp() == transport.lastPublished() && handOver.ticks.done.load (std::memory_order_acquire) >= tick;
    };

    while (! ready() && tickingThread.isThreadRunning())
    {
        tickingThread.notify();
        handOver.tickDone.wait (offlineWaitMs);
    }
}

void HostBlocks::queueParameterChanges (const HostClock::Block& block)
{
    // Playing, a change acts where a message at the block's start would; stopped, at once.
    const auto tick = block.playing ? ticksPassed + block.ticksAtOrBefore (0) + WorldHandOver::inputDelayTicks : ticksPassed;

    // No room: the change is taken again at the next block.
    parameters.takeHostChanges ([&] (int index, float value)
                                { return handOver.hostMessages.push ({ tick, {}, index, value, handOver.transport.lastPublished() }); });
}

void HostBlocks::queueHostMessages (const juce::MidiBuffer& midi, const HostClock::Block& block, Playback playback)
{
    for (const auto metadata : midi)
    {
        const auto message = metadata.getMessage();

        // Only a Note On or a Control Change acts on the instrument; nothing else is queued.
        if (! message.isNoteOn (false) && ! message.isController())
            continue;

        const auto* data = message.getRawData();
        const auto offset = juce::jlimit (0, juce::jmax (0, block.numSamples - 1), metadata.samplePosition);
        // Stopped with a setup to arrange, a message arranges it at once.
        const auto tick = followsSetup (playback) && ! block.playing ? ticksPassed : ticksPassed + block.ticksAtOrBefore (offset) + WorldHandOver::inputDelayTicks;

        // The ticking thread is far behind: a message it has no room for is dropped, never waited for.
        if (! handOver.hostMessages.push ({ tick, { data[0], data[1], data[2] }, -1, 0.0f, handOver.transport.lastPublished() }))
            return;
    }
}

void HostBlocks::writePlayedNotes (juce::int64 upToTick, int offset, juce::int64 blockStart, int outputChannel)
{
    while (const auto* played = handOver.playedNotes.front())
    {
        // Notes the world played ahead from a setup that has changed since are never heard.
        if (played->generation != setup.getNoteGeneration())
        {
            handOver.playedNotes.pop();
            continue;
        }

        if (played->tick > upToTick)
            return;

        const auto note = *played;
        handOver.playedNotes.pop();

        if (! noteWriter.write (outputChannel, note.note, note.velocity, offset, blockStart, note.length, clock.getBeatsPerMinute()))
        {
            ++handOver.droppedNotes;
            continue;
        }

        if (note.tick < upToTick || note.tick <= ticksPassed)
            ++handOver.lateNotes;
    }
}
