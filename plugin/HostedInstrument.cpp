#include "HostedInstrument.h"

#include <music/MidiChannels.h>
#include <music/NoteMessages.h>

#include <cmath>

namespace
{
constexpr double lowestSampleRate = 1000.0;
constexpr double highestSampleRate = 10000000.0;
// The ticking thread looks this often whether a tick is due; it has a few ticks to run it.
constexpr int pollIntervalMs = 5;
constexpr int stopTimeoutMs = 10000;
} // namespace

HostedInstrument::HostedInstrument()
    : juce::Thread ("Kelvor world")
{
    // As the standalone's window does as soon as it runs.
    instrument.getNoteStrategy().setStrategy (NoteStrategy::defaultScale);
    // Every draw comes from this instance's own generators, which start from the renderer's
    // default seed: the same input makes the same notes in every instance and format.
    instrument.seed (Instrument::defaultSeed);
}

HostedInstrument::~HostedInstrument()
{
    stopTicking();
    cancelPendingUpdate();
}

juce::int64 HostedInstrument::noteOffDelay (double rate) noexcept
{
    // The same 100 ms as every other destination of the notes.
    return std::llround (NoteMessages::noteOffSample * rate / NoteMessages::sampleRate);
}

//==============================================================================
void HostedInstrument::prepare (double newSampleRate, int)
{
    // Processing stops as on release: what still sounds ends at the first sample of the new clock.
    release();

    // Notes already made for the old clock were never heard; messages not yet acted on are dropped.
    playedNoteFifo.reset();
    hostMessageFifo.reset();
    position = 0;
    ticksPassed = 0;
    currentTick = 0;
    ticksDone = 0;
    // Before any block, the messages of the first ticks are known: there are none.
    ticksKnownUntil = inputDelayTicks - 1;

    const auto usable = std::isfinite (newSampleRate) && newSampleRate >= lowestSampleRate && newSampleRate <= highestSampleRate;
    sampleRate = usable ? newSampleRate : 0.0;

    if (! usable)
        return;

    clock.prepare (sampleRate);
    startThread();
}

void HostedInstrument::release()
{
    stopTicking();
    endSoundingNotes();
}

void HostedInstrument::stopTicking()
{
    // A tick in progress finishes first; none takes near this long.
    stopThread (stopTimeoutMs);
}

void HostedInstrument::endSoundingNotes() noexcept
{
    endAllNotes = true;
}

void HostedInstrument::setOutputChannel (int channel)
{
    outputChannel = MidiChannels::limit (channel);
}

void HostedInstrument::setInputChannel (int channel)
{
    const juce::ScopedLock lock (worldLock);
    instrument.setMidiInputChannel (MidiChannels::limit (channel));
}

void HostedInstrument::click (juce::Point<float> point)
{
    LiveInstrument::click (point);
    // The world may not be ticking (the host is not processing): the window shows the new ball now.
    triggerAsyncUpdate();
}

bool HostedInstrument::pressKey (const juce::KeyPress& key)
{
    const auto used = LiveInstrument::pressKey (key);
    triggerAsyncUpdate();
    return used;
}

LiveInstrument::ShownSettings HostedInstrument::getShownSettings()
{
    const auto settings = getSettings();
    return { settings.inputChannel, settings.outputChannel, settings.scale, settings.key, {} };
}

InstrumentSettings HostedInstrument::getSettings()
{
    const juce::ScopedLock lock (worldLock);
    const auto clockChoice = clock.getChoice() == HostClock::Choice::free ? InstrumentSettings::Clock::free : InstrumentSettings::Clock::host;
    return InstrumentSettings::of (instrument, outputChannel, clockChoice);
}

void HostedInstrument::setSettings (const InstrumentSettings& settings)
{
    {
        const juce::ScopedLock lock (worldLock);
        settings.applyTo (instrument);
        setOutputChannel (settings.outputChannel);
        setClockIndex ((int) settings.clock);
    }

    // A host may load a project on any thread; the window hears of it on the message thread.
    settingsChangedElsewhere = true;
    triggerAsyncUpdate();
}

void HostedInstrument::handleAsyncUpdate()
{
    if (settingsChangedElsewhere.exchange (false))
        notifySettingsChanged();

    notifyInstrumentChanged();
}

//==============================================================================
void HostedInstrument::run()
{
    auto shownClock = describeClock();

    while (! threadShouldExit())
    {
        if (tickIfDue())
            continue;

        // The transport may stop or the tempo change with no tick: the window is told all the same.
        if (const auto now = describeClock(); now != shownClock)
        {
            shownClock = now;
            triggerAsyncUpdate();
        }

        wait (pollIntervalMs);
    }
}

bool HostedInstrument::tickIfDue()
{
    const auto next = currentTick + 1;

    // Only once every message that acts on it is known.
    if (next > ticksKnownUntil.load (std::memory_order_acquire))
        return false;

    if (playedNoteFifo.getFreeSpace() < playedNotesPerTick)
        return false;

    {
        const juce::ScopedLock lock (worldLock);
        actOnMessagesUpTo (next);
        currentTick = next;
        instrument.tick();
    }

    ticksDone.store (next, std::memory_order_release);
    tickDone.signal();
    triggerAsyncUpdate();
    return true;
}

void HostedInstrument::actOnMessagesUpTo (juce::int64 tick)
{
    while (hostMessageFifo.getNumReady() > 0)
    {
        int start1, size1, start2, size2;
        hostMessageFifo.prepareToRead (1, start1, size1, start2, size2);
        const auto& message = hostMessages[(size_t) start1];

        if (message.tick > tick)
            return;

        instrument.actOn (juce::MidiMessage (message.bytes[0], message.bytes[1], message.bytes[2]));
        hostMessageFifo.finishedRead (1);
    }
}

void HostedInstrument::sendNoteOnMessage (int noteNumber, float velocity)
{
    // Called from inside the tick, on the ticking thread.
    int start1, size1, start2, size2;
    playedNoteFifo.prepareToWrite (1, start1, size1, start2, size2);

    if (size1 == 0)
    {
        ++droppedNotes;
        return;
    }

    playedNotes[(size_t) start1] = { currentTick, noteNumber, velocity };
    playedNoteFifo.finishedWrite (1);
}

//==============================================================================
void HostedInstrument::process (juce::MidiBuffer& midi, int numSamples, bool offline, const juce::Optional<juce::AudioPlayHead::PositionInfo>& hostPosition)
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

    queueHostMessages (midi, block);
    midi.clear();
    ticksKnownUntil.store (ticksPassed + block.count + inputDelayTicks - 1, std::memory_order_release);
    notify();

    // Processing stopped, or the transport did: what sounds ends at the block's first sample.
    if (endAllNotes.exchange (false) || block.stopped)
        for (size_t i = 0; i < numPendingNoteOffs; ++i)
            pendingNoteOffs[i].sample = juce::jmin (pendingNoteOffs[i].sample, blockStart);

    writeNoteOffsDue (midi, blockStart, blockEnd);

    // Stopped, the world holds still once it has run the ticks it could run ahead; offline that is
    // waited for, so that a bounce holds the same world whatever the threads did.
    while (offline && ! block.playing && ticksDone.load (std::memory_order_acquire) < ticksKnownUntil.load() && playedNoteFifo.getFreeSpace() >= playedNotesPerTick && isThreadRunning())
    {
        notify();
        tickDone.wait (50);
    }

    // Notes of ticks gone by that came only now are late: they sound at once.
    writePlayedNotes (midi, ticksPassed, 0, blockStart, blockEnd);

    for (juce::int64 i = 0; i < block.count; ++i)
    {
        const auto tick = ticksPassed + i + 1;

        // Offline the block waits for its ticks, so that nothing comes late; live it never waits.
        while (offline && ticksDone.load (std::memory_order_acquire) < tick && isThreadRunning())
        {
            notify();
            tickDone.wait (50);
        }

        writePlayedNotes (midi, tick, block.offsetOf (block.first + i), blockStart, blockEnd);
    }

    ticksPassed += block.count;
    position = blockEnd;
}

void HostedInstrument::processBypassed (juce::MidiBuffer& midi)
{
    midi.clear();

    for (size_t i = 0; i < numPendingNoteOffs; ++i)
        midi.addEvent (NoteMessages::noteOff (pendingNoteOffs[i].channel, pendingNoteOffs[i].note), 0);

    numPendingNoteOffs = 0;
}

void HostedInstrument::queueHostMessages (const juce::MidiBuffer& midi, const HostClock::Block& block)
{
    for (const auto metadata : midi)
    {
        const auto message = metadata.getMessage();

        // Only a Note On or a Control Change acts on the instrument; nothing else is queued.
        if (! message.isNoteOn (false) && ! message.isController())
            continue;

        int start1, size1, start2, size2;
        hostMessageFifo.prepareToWrite (1, start1, size1, start2, size2);

        // The ticking thread is far behind: a message it has no room for is dropped, never waited for.
        if (size1 == 0)
            return;

        const auto* data = message.getRawData();
        const auto offset = juce::jlimit (0, juce::jmax (0, block.numSamples - 1), metadata.samplePosition);
        const auto tick = ticksPassed + block.ticksAtOrBefore (offset) + inputDelayTicks;
        hostMessages[(size_t) start1] = { tick, { data[0], data[1], data[2] } };
        hostMessageFifo.finishedWrite (1);
    }
}

void HostedInstrument::writeNoteOffsDue (juce::MidiBuffer& midi, juce::int64 blockStart, juce::int64 blockEnd)
{
    for (size_t i = 0; i < numPendingNoteOffs;)
    {
        const auto& pending = pendingNoteOffs[i];

        if (pending.sample >= blockEnd)
        {
            ++i;
            continue;
        }

        midi.addEvent (NoteMessages::noteOff (pending.channel, pending.note), (int) juce::jmax ((juce::int64) 0, pending.sample - blockStart));
        pendingNoteOffs[i] = pendingNoteOffs[--numPendingNoteOffs];
    }
}

void HostedInstrument::writePlayedNotes (juce::MidiBuffer& midi, juce::int64 upToTick, int offset, juce::int64 blockStart, juce::int64 blockEnd)
{
    const auto offDelay = noteOffDelay (sampleRate);

    while (playedNoteFifo.getNumReady() > 0)
    {
        int start1, size1, start2, size2;
        playedNoteFifo.prepareToRead (1, start1, size1, start2, size2);
        const auto played = playedNotes[(size_t) start1];

        if (played.tick > upToTick)
            return;

        playedNoteFifo.finishedRead (1);

        // A note with no room for its Note Off is left out rather than left hanging.
        if (numPendingNoteOffs == pendingNoteOffs.size())
        {
            ++droppedNotes;
            continue;
        }

        if (played.tick < upToTick || played.tick <= ticksPassed)
            ++lateNotes;

        const auto onSample = blockStart + offset;
        const auto channel = outputChannel.load();
        midi.addEvent (NoteMessages::noteOn (channel, played.note, played.velocity), offset);

        const auto offSample = onSample + offDelay;

        if (offSample < blockEnd)
            midi.addEvent (NoteMessages::noteOff (channel, played.note), (int) (offSample - blockStart));
        else
            pendingNoteOffs[numPendingNoteOffs++] = { offSample, channel, played.note };
    }
}

juce::StringArray HostedInstrument::getClockNames() const
{
    return { InstrumentSettings::clockNames.data(), (int) InstrumentSettings::clockNames.size() };
}

int HostedInstrument::getClockIndex() const
{
    return clock.getChoice() == HostClock::Choice::free ? (int) InstrumentSettings::Clock::free : (int) InstrumentSettings::Clock::host;
}

void HostedInstrument::setClockIndex (int index)
{
    clock.setChoice (index == (int) InstrumentSettings::Clock::free ? HostClock::Choice::free : HostClock::Choice::host);
}

juce::String HostedInstrument::describeClock() const
{
    switch (clock.getSource())
    {
        case HostClock::Source::hostTempo:
            return "Following the host: " + juce::String (clock.getBeatsPerMinute(), 1) + " bpm, " + (clock.isPlaying() ? "playing" : "stopped");
        case HostClock::Source::hostTransport:
            return juce::String ("Following the host's transport at 125 bpm (it gives no tempo), ") + (clock.isPlaying() ? "playing" : "stopped");
        case HostClock::Source::free:
            break;
    }

    return clock.getChoice() == HostClock::Choice::free ? "Free clock: a tick every 60 ms" : "Free clock: a tick every 60 ms (the host gives no transport)";
}
