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
    audioEvent = TransportEvent::stop;
    audioPlayback = playbackCount.load();
    playbackTaken = audioPlayback;
    // Before any block, the messages of the first ticks are known: there are none.
    ticksKnownUntil = inputDelayTicks - 1;

    {
        // Following a setup, the world holds it until the transport plays (processing may have
        // stopped in the middle of a playback).
        const juce::ScopedLock lock (worldLock);
        tickingPlayback = false;
        holdingSetup = false;

        if (playbackChoice.load() == Playback::fromSetup && clock.getChoice() == HostClock::Choice::host)
            holdSetup (0);
    }

    const auto usable = std::isfinite (newSampleRate) && newSampleRate >= lowestSampleRate && newSampleRate <= highestSampleRate;
    sampleRate = usable ? newSampleRate : 0.0;

    if (! usable)
        return;

    clock.prepare (sampleRate);

    // Following the host, the first tick may fall on the first sample it processes: the ticks
    // that can run before any block are run here, where waiting is allowed, so none comes late.
    while (tickIfDue())
    {
    }

    startThread();
}

void HostedInstrument::release()
{
    stopTicking();
    // What arrived to act at once (arranging the setup) is not lost with the thread.
    actOnMessagesDueNow();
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

void HostedInstrument::linkParameters (ParameterReport report)
{
    const auto settings = getSettings();

    for (int i = 0; i < HostParameters::count; ++i)
        worldValues[(size_t) i] = HostParameters::valueOf (settings, i);

    reportParameter = std::move (report);
}

void HostedInstrument::parameterChangedByHost (int index, float value) noexcept
{
    if (! juce::isPositiveAndBelow (index, HostParameters::count))
        return;

    hostValues[(size_t) index] = value;
    hostValueChanged[(size_t) index] = true;
}

void HostedInstrument::setOutputChannel (int channel)
{
    outputChannel = MidiChannels::limit (channel);
    reportSettings (getSettings(), true);
}

void HostedInstrument::setInputChannel (int channel)
{
    {
        const juce::ScopedLock lock (worldLock);
        instrument.setMidiInputChannel (MidiChannels::limit (channel));
    }

    reportSettings (getSettings(), true);
}

void HostedInstrument::setScale (NoteStrategy::Strategy scale)
{
    LiveInstrument::setScale (scale);
    reportSettings (getSettings(), true);
}

void HostedInstrument::setKey (const std::string& key)
{
    LiveInstrument::setKey (key);
    reportSettings (getSettings(), true);
}

void HostedInstrument::click (juce::Point<float> point)
{
    {
        const juce::ScopedLock lock (worldLock);
        beginSetupEdit();
        LiveInstrument::click (point);
        endSetupEdit();
    }

    // The world may not be ticking (the host is not processing): the window shows the new ball now.
    triggerAsyncUpdate();
}

bool HostedInstrument::pressKey (const juce::KeyPress& key)
{
    bool used = false;

    {
        const juce::ScopedLock lock (worldLock);
        beginSetupEdit();
        used = LiveInstrument::pressKey (key);
        endSetupEdit();
    }

    // A digit or R changes what a parameter shows.
    reportSettings (getSettings(), true);
    triggerAsyncUpdate();
    return used;
}

void HostedInstrument::reportSettings (const InstrumentSettings& settings, bool gesture)
{
    if (! reportParameter)
        return;

    for (int i = 0; i < HostParameters::count; ++i)
    {
        const auto value = HostParameters::valueOf (settings, i);
        auto& shown = worldValues[(size_t) i];
        auto previous = shown.load();

        // Within a float's rounding of the last value is no change (a spin in turns comes back
        // from radians so); another thread reporting the same change reports it once.
        if (std::abs (value - previous) <= 1.0e-6f || ! shown.compare_exchange_strong (previous, value))
            continue;

        reportParameter (i, value, gesture);
    }
}

LiveInstrument::ShownSettings HostedInstrument::getShownSettings()
{
    const auto settings = getSettings();
    return { settings.inputChannel, settings.outputChannel, settings.scale, settings.key, {} };
}

InstrumentSettings HostedInstrument::getSettings()
{
    const juce::ScopedLock lock (worldLock);
    return currentSettings();
}

void HostedInstrument::setSettings (const InstrumentSettings& settings)
{
    {
        const juce::ScopedLock lock (worldLock);
        beginSetupEdit();
        settings.applyTo (instrument);
        endSetupEdit();
        takeChoices (settings);
    }

    reportSettings (settings, false);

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

        actOnMessagesDueNow();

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
    const auto known = ticksKnownUntil.load (std::memory_order_acquire);

    // A start or a stop of the transport comes before the ticks after it.
    if (takeUpPlayback())
        return true;

    if (playedNoteFifo.getFreeSpace() < playedNotesPerTick)
        return false;

    std::optional<InstrumentSettings> settings;
    juce::int64 next = 0;

    {
        const juce::ScopedLock lock (worldLock);

        // What arrived to arrange the setup does, before the ticks run ahead of it again.
        if (holdingSetup)
            actOnMessagesUpTo (holdTick);

        next = currentTick + 1;

        // Only once every message that acts on it is known.
        if (next > known)
            return false;

        actOnMessagesUpTo (next);
        currentTick = next;
        instrument.tick();
        settings = settingsForHost();
    }

    ticksDone.store (next, std::memory_order_release);
    tickDone.signal();
    // A controller may have changed the spin.
    reportWorldChanges (settings);

    triggerAsyncUpdate();
    return true;
}

bool HostedInstrument::takeUpPlayback()
{
    const auto count = playbackCount.load (std::memory_order_acquire);

    if (count == playbackTaken.load (std::memory_order_relaxed))
        return false;

    const auto event = playbackEvent.load();
    const auto tick = playbackTick.load();
    std::optional<InstrumentSettings> settings;

    {
        const juce::ScopedLock lock (worldLock);

        if (event == TransportEvent::runOn)
        {
            // No transport to start and stop: the world is what it is, and runs on.
            if (holdingSetup)
                actOnMessagesUpTo (holdTick);

            holdingSetup = tickingPlayback = false;
        }
        else if (event == TransportEvent::play)
        {
            // What arrived while stopped arranges the setup, even if it came just before the start.
            if (holdingSetup)
                actOnMessagesUpTo (holdTick);
            else
                holdSetup (tick);

            // The world is the setup, run ahead by the first ticks: each playback draws from here on
            // as the last one did.
            instrument.seed (setup->seed);
            holdingSetup = false;
            tickingPlayback = true;
        }
        else
        {
            // Stopped: the world is the setup again.
            holdSetup (tick);
        }

        settings = settingsForHost();
    }

    playbackTaken.store (count, std::memory_order_release);
    tickDone.signal();
    // A stop may bring back the setup's sides and spin.
    reportWorldChanges (settings);

    settingsChangedElsewhere = true;
    triggerAsyncUpdate();
    return true;
}

void HostedInstrument::holdSetup (juce::int64 tick)
{
    // With the world's lock held. The first setup is the world as it is.
    auto& world = instrument.getWorld();

    if (! setup)
        setup = SceneRecord { world.capture(), Instrument::defaultSeed };

    // In an engine world of its own, so that every playback from it is alike.
    setup->scene = world.restore (setup->scene);
    holdingSetup = true;
    tickingPlayback = false;
    holdTick = tick;
    currentTick = tick;
    ticksDone.store (tick, std::memory_order_release);
    ++noteGeneration;
}

void HostedInstrument::beginSetupEdit()
{
    // With the world's lock held: the world is the setup again, without the ticks run ahead.
    if (holdingSetup)
        instrument.getWorld().restore (setup->scene);
}

void HostedInstrument::endSetupEdit()
{
    if (! holdingSetup)
        return;

    setup->scene = instrument.getWorld().capture();
    holdSetup (holdTick);
}

bool HostedInstrument::followsSetup() const noexcept
{
    return playbackChoice.load() == Playback::fromSetup && clock.getSource() != HostClock::Source::free;
}

SceneRecord HostedInstrument::getScene()
{
    const juce::ScopedLock lock (worldLock);

    // Holding or playing from the setup, the project keeps the setup, not the ticks run from it.
    if (setup && (holdingSetup || tickingPlayback))
        return *setup;

    return { instrument.getWorld().capture(), setup ? setup->seed : Instrument::defaultSeed };
}

size_t HostedInstrument::setScene (const SceneRecord& record)
{
    size_t leftOut = 0;

    {
        const juce::ScopedLock lock (worldLock);
        // What is kept is what was sound.
        setup = SceneRecord { instrument.getWorld().restore (record.scene), record.seed };
        leftOut = record.scene.balls.size() - setup->scene.balls.size();
        instrument.seed (record.seed);

        if (holdingSetup)
            holdSetup (holdTick);
    }

    reportSettings (getSettings(), false);
    settingsChangedElsewhere = true;
    triggerAsyncUpdate();
    return leftOut;
}

void HostedInstrument::actOnMessagesDueNow()
{
    if (hostMessageFifo.getNumReady() == 0)
        return;

    {
        const juce::ScopedLock lock (worldLock);
        actOnMessagesUpTo (currentTick);
    }

    triggerAsyncUpdate();
}

void HostedInstrument::actOnMessagesUpTo (juce::int64 tick)
{
    // With the world's lock held. While the world holds the setup, what acts edits the setup.
    auto editing = false;

    while (hostMessageFifo.getNumReady() > 0)
    {
        int start1, size1, start2, size2;
        hostMessageFifo.prepareToRead (1, start1, size1, start2, size2);
        const auto& message = hostMessages[(size_t) start1];

        // A message of a playback that has ended is not acted on.
        if (message.playback < playbackTaken.load (std::memory_order_relaxed))
        {
            hostMessageFifo.finishedRead (1);
            continue;
        }

        // One of a playback not yet taken up waits for it.
        if (message.tick > tick || message.playback > playbackTaken.load (std::memory_order_relaxed))
            break;

        if (holdingSetup && ! editing)
        {
            beginSetupEdit();
            editing = true;
        }

        if (message.parameter >= 0)
            applyParameter (message.parameter, message.value);
        else
            instrument.actOn (juce::MidiMessage (message.bytes[0], message.bytes[1], message.bytes[2]));

        hostMessageFifo.finishedRead (1);
    }

    if (editing)
        endSetupEdit();
}

void HostedInstrument::takeChoices (const InstrumentSettings& settings)
{
    // With the world's lock held: what the settings say beyond the instrument's own.
    outputChannel = MidiChannels::limit (settings.outputChannel);
    setClock (settings.clock);
    playbackChoice = settings.playback;

    // Running on, the world is no longer a setup.
    if (settings.playback == Playback::runsOn)
        holdingSetup = tickingPlayback = false;
}

void HostedInstrument::setClock (InstrumentSettings::Clock choice) noexcept
{
    clock.setChoice (choice == InstrumentSettings::Clock::free ? HostClock::Choice::free : HostClock::Choice::host);
}

void HostedInstrument::applyParameter (int index, float value)
{
    // Called with the world's lock held.
    auto settings = currentSettings();
    HostParameters::apply (settings, index, value);
    settings.applyTo (instrument);
    takeChoices (settings);

    // The host knows its own change: the world does not report it back.
    worldValues[(size_t) index] = HostParameters::valueOf (settings, index);
    settingsChangedElsewhere = true;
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

    playedNotes[(size_t) start1] = { currentTick, noteNumber, velocity, noteGeneration.load (std::memory_order_relaxed) };
    playedNoteFifo.finishedWrite (1);
}

bool HostedInstrument::hasRunAhead() const noexcept
{
    return playbackTaken.load (std::memory_order_acquire) == playbackCount.load (std::memory_order_acquire) && (ticksDone.load (std::memory_order_acquire) >= ticksKnownUntil.load (std::memory_order_acquire) || playedNoteFifo.getFreeSpace() < playedNotesPerTick);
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

    // Following the setup, each start and stop of the transport begins a playback of its own; with
    // the free clock there is no transport, and the world runs on.
    if (playbackChoice.load() == Playback::fromSetup)
    {
        const auto event = clock.getSource() == HostClock::Source::free ? TransportEvent::runOn : (block.playing ? TransportEvent::play : TransportEvent::stop);

        if (event != audioEvent)
        {
            audioEvent = event;
            playbackTick.store (ticksPassed);
            playbackEvent.store (event);
            playbackCount.store (++audioPlayback, std::memory_order_release);
        }
    }
    else
    {
        audioEvent = TransportEvent::runOn;
    }

    queueParameterChanges (block);
    queueHostMessages (midi, block);
    midi.clear();

    ticksKnownUntil.store (ticksPassed + block.count + inputDelayTicks - 1, std::memory_order_release);

    // Live, the ticking thread finds the new ticks on its own within a few milliseconds, well inside
    // its lead: waking it from here would let it take the audio thread's core for a whole tick.
    if (offline)
        notify();

    // Processing stopped, or the transport did: what sounds ends at the block's first sample.
    if (endAllNotes.exchange (false) || block.stopped)
        for (size_t i = 0; i < numPendingNoteOffs; ++i)
            pendingNoteOffs[i].sample = juce::jmin (pendingNoteOffs[i].sample, blockStart);

    writeNoteOffsDue (midi, blockStart, blockEnd);

    // Stopped, the world holds still once it has run the ticks it could run ahead; offline that is
    // waited for, so that a bounce holds the same world whatever the threads did.
    // Following a setup, what arrived has arranged it by then.
    const auto arranging = followsSetup() && ! block.playing;

    while (offline && ! block.playing && (playbackTaken.load (std::memory_order_acquire) != audioPlayback || ticksDone.load (std::memory_order_acquire) < ticksKnownUntil.load() || (arranging && hostMessageFifo.getNumReady() > 0)) && playedNoteFifo.getFreeSpace() >= playedNotesPerTick && isThreadRunning())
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
        while (offline && (playbackTaken.load (std::memory_order_acquire) != audioPlayback || ticksDone.load (std::memory_order_acquire) < tick) && isThreadRunning())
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

void HostedInstrument::queueParameterChanges (const HostClock::Block& block)
{
    // Playing, a change acts where a message at the block's start would; stopped, at once.
    const auto tick = block.playing ? ticksPassed + block.ticksAtOrBefore (0) + inputDelayTicks : ticksPassed;

    for (int i = 0; i < HostParameters::count; ++i)
    {
        if (! hostValueChanged[(size_t) i].exchange (false))
            continue;

        // No room: the change is taken again at the next block.
        if (! pushHostMessage ({ tick, {}, i, hostValues[(size_t) i].load(), audioPlayback }))
            hostValueChanged[(size_t) i] = true;
    }
}

bool HostedInstrument::pushHostMessage (const HostMessage& message)
{
    int start1, size1, start2, size2;
    hostMessageFifo.prepareToWrite (1, start1, size1, start2, size2);

    if (size1 == 0)
        return false;

    hostMessages[(size_t) start1] = message;
    hostMessageFifo.finishedWrite (1);
    return true;
}

void HostedInstrument::queueHostMessages (const juce::MidiBuffer& midi, const HostClock::Block& block)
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
        const auto tick = followsSetup() && ! block.playing ? ticksPassed : ticksPassed + block.ticksAtOrBefore (offset) + inputDelayTicks;

        // The ticking thread is far behind: a message it has no room for is dropped, never waited for.
        if (! pushHostMessage ({ tick, { data[0], data[1], data[2] }, -1, 0.0f, audioPlayback }))
            return;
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

        // Notes the world played ahead for a playback that has ended are never heard.
        if (played.playback != noteGeneration.load (std::memory_order_acquire))
        {
            playedNoteFifo.finishedRead (1);
            continue;
        }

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

std::optional<InstrumentSettings> HostedInstrument::settingsForHost()
{
    if (! reportParameter)
        return std::nullopt;

    return currentSettings();
}

void HostedInstrument::reportWorldChanges (const std::optional<InstrumentSettings>& settings)
{
    // Outside the world's lock: a host may do anything when it hears of a change.
    if (settings)
        reportSettings (*settings, false);
}

InstrumentSettings HostedInstrument::currentSettings()
{
    auto settings = InstrumentSettings::of (instrument, outputChannel, clockSetting());
    settings.playback = playbackChoice;
    return settings;
}

InstrumentSettings::Clock HostedInstrument::clockSetting() const noexcept
{
    return clock.getChoice() == HostClock::Choice::free ? InstrumentSettings::Clock::free : InstrumentSettings::Clock::host;
}

int HostedInstrument::getClockIndex() const
{
    return (int) clockSetting();
}

void HostedInstrument::setClockIndex (int index)
{
    setClock (index == (int) InstrumentSettings::Clock::free ? InstrumentSettings::Clock::free : InstrumentSettings::Clock::host);
    reportSettings (getSettings(), true);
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
