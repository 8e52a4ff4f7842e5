#include "HostedInstrument.h"

#include <music/MidiChannels.h>
#include <music/NoteMessages.h>

#include <cmath>

namespace
{
constexpr double lowestSampleRate = 1000.0;
constexpr double highestSampleRate = 10000000.0;
// Long enough for a tick and the longest usual block (4,096 samples at 44.1 kHz) before it.
constexpr double inputDelayMs = 200.0;
// The ticking thread looks this often whether a tick is due; it has a whole tick to run it.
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

juce::int64 HostedInstrument::tickSample (juce::int64 tick, double rate) noexcept
{
    return std::llround ((double) tick * Instrument::tickIntervalMs * rate / 1000.0);
}

juce::int64 HostedInstrument::noteOffDelay (double rate) noexcept
{
    // The same 100 ms as every other destination of the notes.
    return std::llround (NoteMessages::noteOffSample * rate / NoteMessages::sampleRate);
}

//==============================================================================
void HostedInstrument::prepare (double newSampleRate, int maximumBlockSize)
{
    // Processing stops as on release: what still sounds ends at the first sample of the new clock.
    release();

    // Notes already made for the old clock were never heard; messages not yet acted on are dropped.
    playedNoteFifo.reset();
    hostMessageFifo.reset();
    position = 0;
    nextTick = 1;
    messagesKnownUntil = 0;

    const auto usable = std::isfinite (newSampleRate) && newSampleRate >= lowestSampleRate && newSampleRate <= highestSampleRate;
    sampleRate = usable ? newSampleRate : 0.0;

    if (! usable)
        return;

    // The delay is a fixed time, so that the same messages make the same notes in every host and
    // with any blocks. The lead is how early a tick may run: a block and a tick's time to run it,
    // never earlier than its messages are known.
    inputDelay = std::llround (inputDelayMs * sampleRate / 1000.0);
    const auto block = (juce::int64) juce::jlimit (1, (int) sampleRate, maximumBlockSize);
    lead = juce::jmin (inputDelay, tickSample (1, sampleRate) + block);
    ticksDoneUntil = tickSample (nextTick, sampleRate);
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
    return { settings.inputChannel, settings.outputChannel, settings.scale, settings.key };
}

InstrumentSettings HostedInstrument::getSettings()
{
    const juce::ScopedLock lock (worldLock);
    return InstrumentSettings::of (instrument, outputChannel);
}

void HostedInstrument::setSettings (const InstrumentSettings& settings)
{
    {
        const juce::ScopedLock lock (worldLock);
        settings.applyTo (instrument);
        setOutputChannel (settings.outputChannel);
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
    while (! threadShouldExit())
        if (! tickIfDue())
            wait (pollIntervalMs);
}

bool HostedInstrument::tickIfDue()
{
    const auto due = tickSample (nextTick, sampleRate);

    // Not before the audio is within the lead of it: by then every message that acts on it has arrived.
    if (due >= messagesKnownUntil.load (std::memory_order_acquire) + lead)
        return false;

    if (playedNoteFifo.getFreeSpace() < playedNotesPerTick)
        return false;

    {
        const juce::ScopedLock lock (worldLock);
        actOnMessagesUpTo (due);
        currentTickSample = due;
        instrument.getWorld().tick();
    }

    ++nextTick;
    ticksDoneUntil.store (tickSample (nextTick, sampleRate), std::memory_order_release);
    tickDone.signal();
    triggerAsyncUpdate();
    return true;
}

void HostedInstrument::actOnMessagesUpTo (juce::int64 tickSampleDue)
{
    while (hostMessageFifo.getNumReady() > 0)
    {
        int start1, size1, start2, size2;
        hostMessageFifo.prepareToRead (1, start1, size1, start2, size2);
        const auto& message = hostMessages[(size_t) start1];

        if (message.sample + inputDelay > tickSampleDue)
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

    playedNotes[(size_t) start1] = { currentTickSample, noteNumber, velocity };
    playedNoteFifo.finishedWrite (1);
}

//==============================================================================
void HostedInstrument::process (juce::MidiBuffer& midi, int numSamples, bool offline)
{
    // Not prepared at a usable rate: no clock and no ticks, but notes still sounding end.
    if (sampleRate <= 0.0)
    {
        processBypassed (midi);
        return;
    }

    const auto blockStart = position;
    const auto blockEnd = position + juce::jmax (0, numSamples);

    queueHostMessages (midi, blockStart, blockEnd);
    midi.clear();
    messagesKnownUntil.store (blockEnd, std::memory_order_release);

    if (endAllNotes.exchange (false))
        for (size_t i = 0; i < numPendingNoteOffs; ++i)
            pendingNoteOffs[i].sample = juce::jmin (pendingNoteOffs[i].sample, blockStart);

    writeNoteOffsDue (midi, blockStart, blockEnd);

    for (;;)
    {
        // Read before taking the notes: every note of a tick counted here is in the queue.
        const auto complete = ! offline || ticksDoneUntil.load (std::memory_order_acquire) >= blockEnd || ! isThreadRunning();
        writePlayedNotes (midi, blockStart, blockEnd);

        if (complete)
            break;

        notify();
        tickDone.wait (50);
    }

    position = blockEnd;
}

void HostedInstrument::processBypassed (juce::MidiBuffer& midi)
{
    midi.clear();

    for (size_t i = 0; i < numPendingNoteOffs; ++i)
        midi.addEvent (NoteMessages::noteOff (pendingNoteOffs[i].channel, pendingNoteOffs[i].note), 0);

    numPendingNoteOffs = 0;
}

void HostedInstrument::queueHostMessages (const juce::MidiBuffer& midi, juce::int64 blockStart, juce::int64 blockEnd)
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
        const auto sample = juce::jlimit (blockStart, juce::jmax (blockStart, blockEnd - 1), blockStart + metadata.samplePosition);
        hostMessages[(size_t) start1] = { sample, { data[0], data[1], data[2] } };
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

void HostedInstrument::writePlayedNotes (juce::MidiBuffer& midi, juce::int64 blockStart, juce::int64 blockEnd)
{
    const auto offDelay = noteOffDelay (sampleRate);

    while (playedNoteFifo.getNumReady() > 0)
    {
        int start1, size1, start2, size2;
        playedNoteFifo.prepareToRead (1, start1, size1, start2, size2);
        const auto played = playedNotes[(size_t) start1];

        if (played.sample >= blockEnd)
            return;

        playedNoteFifo.finishedRead (1);

        // A note with no room for its Note Off is left out rather than left hanging.
        if (numPendingNoteOffs == pendingNoteOffs.size())
        {
            ++droppedNotes;
            continue;
        }

        if (played.sample < blockStart)
            ++lateNotes;

        const auto onSample = juce::jmax (played.sample, blockStart);
        const auto channel = outputChannel.load();
        midi.addEvent (NoteMessages::noteOn (channel, played.note, played.velocity), (int) (onSample - blockStart));

        const auto offSample = onSample + offDelay;

        if (offSample < blockEnd)
            midi.addEvent (NoteMessages::noteOff (channel, played.note), (int) (offSample - blockStart));
        else
            pendingNoteOffs[numPendingNoteOffs++] = { offSample, channel, played.note };
    }
}
