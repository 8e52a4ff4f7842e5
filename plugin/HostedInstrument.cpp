#include "HostedInstrument.h"

#include "ClockText.h"

#include <cmath>
#include <music/MidiChannels.h>

namespace
{
constexpr double lowestSampleRate = 1000.0;
constexpr double highestSampleRate = 10000000.0;
// The ticking thread looks this often whether a tick is due; it has a few ticks to run it.
constexpr int pollIntervalMs = 5;
constexpr int stopTimeoutMs = 10000;
constexpr int offlineWaitMs = 50;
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

//==============================================================================
void HostedInstrument::prepare (double newSampleRate, int)
{
    // Processing stops as on release: what still sounds ends at the first sample of the new clock.
    release();

    // Notes already made for the old clock were never heard; messages not yet acted on are dropped.
    playedNotes.clear();
    hostMessages.clear();
    position = 0;
    ticksPassed = 0;
    ticks.restartAt (0);
    transport.restart();
    // Before any block, the messages of the first ticks are known: there are none.
    ticksKnownUntil = inputDelayTicks - 1;

    {
        // Following a setup, the world holds it until the transport plays (processing may have
        // stopped in the middle of a playback).
        const juce::ScopedLock lock (worldLock);
        setup.runOn();

        if (playbackChoice.load() == Playback::fromSetup && clock.getChoice() == Clock::host)
            setup.holdAt (0);
    }

    const auto usable = std::isfinite (newSampleRate) && newSampleRate >= lowestSampleRate && newSampleRate <= highestSampleRate;
    sampleRate = usable ? newSampleRate : 0.0;

    if (! usable)
        return;

    clock.prepare (sampleRate);
    noteWriter.setSampleRate (sampleRate);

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

//==============================================================================
void HostedInstrument::linkParameters (ParameterBridge::Report report)
{
    parameters.link (std::move (report), getSettings());
}

void HostedInstrument::parameterChangedByHost (int index, float value) noexcept
{
    parameters.changedByHost (index, value);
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

void HostedInstrument::click (b2Vec2 point)
{
    {
        const juce::ScopedLock lock (worldLock);
        setup.beginEdit();
        LiveInstrument::click (point);
        setup.endEdit();
    }

    // The world may not be ticking (the host is not processing): the window shows the new ball now.
    triggerAsyncUpdate();
}

bool HostedInstrument::perform (const KeyCommand& command)
{
    bool used = false;

    {
        const juce::ScopedLock lock (worldLock);
        setup.beginEdit();
        used = LiveInstrument::perform (command);
        setup.endEdit();
    }

    // A digit or R changes what a parameter shows.
    reportSettings (getSettings(), true);
    triggerAsyncUpdate();
    return used;
}

void HostedInstrument::reportSettings (const InstrumentSettings& settings, bool gesture)
{
    parameters.report (settings, gesture);
}

LiveInstrument::ShownSettings HostedInstrument::getShownSettings()
{
    const auto settings = getSettings();
    return { settings.inputChannel, settings.outputChannel, settings.scale, settings.key };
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
        setup.beginEdit();
        settings.applyTo (instrument);
        setup.endEdit();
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

SceneRecord HostedInstrument::getScene()
{
    const juce::ScopedLock lock (worldLock);
    return setup.getScene();
}

size_t HostedInstrument::setScene (const SceneRecord& record)
{
    size_t leftOut = 0;

    {
        const juce::ScopedLock lock (worldLock);
        leftOut = setup.setScene (record);
    }

    reportSettings (getSettings(), false);
    settingsChangedElsewhere = true;
    triggerAsyncUpdate();
    return leftOut;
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
    if (takeUpTransportChange())
        return true;

    if (playedNotes.freeSpace() < playedNotesPerTick)
        return false;

    std::optional<InstrumentSettings> settings;
    juce::int64 next = 0;

    {
        const juce::ScopedLock lock (worldLock);

        // What arrived to arrange the setup does, before the ticks run ahead of it again.
        if (setup.isHeld())
            actOnMessagesUpTo (setup.heldAt());

        next = ticks.current + 1;

        // Only once every message that acts on it is known.
        if (next > known)
            return false;

        actOnMessagesUpTo (next);
        ticks.current = next;
        instrument.tick();
        settings = settingsForHost();
    }

    ticks.done.store (next, std::memory_order_release);
    tickDone.signal();
    // A controller may have changed the spin.
    reportWorldChanges (settings);

    triggerAsyncUpdate();
    return true;
}

bool HostedInstrument::takeUpTransportChange()
{
    const auto change = transport.next();

    if (! change)
        return false;

    std::optional<InstrumentSettings> settings;

    {
        const juce::ScopedLock lock (worldLock);

        // What arrived while stopped arranges the setup, even if it came just before the change.
        if (change->event != TransportChanges::Event::stop && setup.isHeld())
            actOnMessagesUpTo (setup.heldAt());

        switch (change->event)
        {
            case TransportChanges::Event::runOn:
                setup.runOn();
                break;
            case TransportChanges::Event::play:
                setup.play (change->tick);
                break;
            case TransportChanges::Event::stop:
                // Stopped: the world is the setup again.
                setup.holdAt (change->tick);
                break;
        }

        settings = settingsForHost();
    }

    transport.takeUp (change->number);
    tickDone.signal();
    // A stop may bring back the setup's sides and spin.
    reportWorldChanges (settings);

    settingsChangedElsewhere = true;
    triggerAsyncUpdate();
    return true;
}

void HostedInstrument::actOnMessagesDueNow()
{
    if (hostMessages.size() == 0)
        return;

    {
        const juce::ScopedLock lock (worldLock);
        actOnMessagesUpTo (ticks.current);
    }

    triggerAsyncUpdate();
}

void HostedInstrument::actOnMessagesUpTo (juce::int64 tick)
{
    // With the world's lock held. While the world holds the setup, what acts edits the setup.
    auto editing = false;
    const auto takenUp = transport.lastTakenUp();

    while (const auto* message = hostMessages.front())
    {
        // A message of a transport change that has ended is not acted on; one of a change not yet
        // taken up waits for it.
        if (message->transportChange < takenUp)
        {
            hostMessages.pop();
            continue;
        }

        if (message->tick > tick || message->transportChange > takenUp)
            break;

        if (setup.isHeld() && ! editing)
        {
            setup.beginEdit();
            editing = true;
        }

        if (message->parameter >= 0)
            applyParameter (message->parameter, message->value);
        else
            instrument.actOn (juce::MidiMessage (message->bytes[0], message->bytes[1], message->bytes[2]));

        hostMessages.pop();
    }

    if (editing)
        setup.endEdit();
}

void HostedInstrument::applyParameter (int index, float value)
{
    // Called with the world's lock held.
    auto settings = currentSettings();
    HostParameters::apply (settings, index, value);
    settings.applyTo (instrument);
    takeChoices (settings);

    // The host knows its own change: the world does not report it back.
    parameters.shownByHost (settings, index);
    settingsChangedElsewhere = true;
}

void HostedInstrument::sendNoteOnMessage (int noteNumber, float velocity)
{
    // Called from inside the tick, on the ticking thread.
    if (! playedNotes.push ({ ticks.current, noteNumber, velocity, setup.getNoteGeneration() }))
        ++droppedNotes;
}

bool HostedInstrument::hasRunAhead() const noexcept
{
    const auto ranEveryKnownTick = ticks.done.load (std::memory_order_acquire) >= ticksKnownUntil.load (std::memory_order_acquire);
    const auto noRoomForMore = playedNotes.freeSpace() < playedNotesPerTick;
    return transport.allTakenUp() && (ranEveryKnownTick || noRoomForMore);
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
        using Event = TransportChanges::Event;
        transport.follow (clock.getSource() == HostClock::Source::free ? Event::runOn : (block.playing ? Event::play : Event::stop), ticksPassed);
    }
    else
    {
        transport.ignore();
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
        noteWriter.endAllBy (blockStart);

    noteWriter.writeNoteOffsDue (midi, blockStart, blockEnd);

    // Stopped, the world holds still once it has run the ticks it could run ahead; offline that is
    // waited for, so that a bounce holds the same world whatever the threads did. Following a
    // setup, what arrived has arranged it by then.
    if (offline && ! block.playing)
        waitForTheWorldWhileStopped (followsSetup());

    // Notes of ticks gone by that came only now are late: they sound at once.
    writePlayedNotes (midi, ticksPassed, 0, blockStart, blockEnd);

    for (juce::int64 i = 0; i < block.count; ++i)
    {
        const auto tick = ticksPassed + i + 1;

        // Offline the block waits for its ticks, so that nothing comes late; live it never waits.
        if (offline)
            waitForTick (tick);

        writePlayedNotes (midi, tick, block.offsetOf (block.first + i), blockStart, blockEnd);
    }

    ticksPassed += block.count;
    position = blockEnd;
}

bool HostedInstrument::worldHasCaughtUp (bool arranging) const noexcept
{
    const auto tookUpTheTransport = transport.lastTakenUp() == transport.lastPublished();
    const auto ranEveryKnownTick = ticks.done.load (std::memory_order_acquire) >= ticksKnownUntil.load();
    const auto arranged = ! arranging || hostMessages.size() == 0;
    return tookUpTheTransport && ranEveryKnownTick && arranged;
}

void HostedInstrument::waitForTheWorldWhileStopped (bool arranging)
{
    while (! worldHasCaughtUp (arranging) && playedNotes.freeSpace() >= playedNotesPerTick && isThreadRunning())
    {
        notify();
        tickDone.wait (offlineWaitMs);
    }
}

void HostedInstrument::waitForTick (juce::int64 tick)
{
    const auto ready = [this, tick]
    { return transport.lastTakenUp() == transport.lastPublished() && ticks.done.load (std::memory_order_acquire) >= tick; };

    while (! ready() && isThreadRunning())
    {
        notify();
        tickDone.wait (offlineWaitMs);
    }
}

void HostedInstrument::processBypassed (juce::MidiBuffer& midi)
{
    midi.clear();
    noteWriter.endAllNow (midi);
}

bool HostedInstrument::followsSetup() const noexcept
{
    return playbackChoice.load() == Playback::fromSetup && clock.getSource() != HostClock::Source::free;
}

void HostedInstrument::queueParameterChanges (const HostClock::Block& block)
{
    // Playing, a change acts where a message at the block's start would; stopped, at once.
    const auto tick = block.playing ? ticksPassed + block.ticksAtOrBefore (0) + inputDelayTicks : ticksPassed;

    // No room: the change is taken again at the next block.
    parameters.takeHostChanges ([&] (int index, float value)
                                { return hostMessages.push ({ tick, {}, index, value, transport.lastPublished() }); });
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
        if (! hostMessages.push ({ tick, { data[0], data[1], data[2] }, -1, 0.0f, transport.lastPublished() }))
            return;
    }
}

void HostedInstrument::writePlayedNotes (juce::MidiBuffer& midi, juce::int64 upToTick, int offset, juce::int64 blockStart, juce::int64 blockEnd)
{
    while (const auto* played = playedNotes.front())
    {
        // Notes the world played ahead from a setup that has changed since are never heard.
        if (played->generation != setup.getNoteGeneration())
        {
            playedNotes.pop();
            continue;
        }

        if (played->tick > upToTick)
            return;

        const auto note = *played;
        playedNotes.pop();

        if (! noteWriter.write (midi, outputChannel.load(), note.note, note.velocity, offset, blockStart, blockEnd))
        {
            ++droppedNotes;
            continue;
        }

        if (note.tick < upToTick || note.tick <= ticksPassed)
            ++lateNotes;
    }
}

//==============================================================================
void HostedInstrument::takeChoices (const InstrumentSettings& settings)
{
    // What the settings say beyond the instrument's own.
    outputChannel = MidiChannels::limit (settings.outputChannel);
    setClock (settings.clock);
    playbackChoice = settings.playback;

    // Running on, the world is no longer a setup.
    if (settings.playback == Playback::runsOn)
        setup.runOn();
}

void HostedInstrument::setClock (Clock choice) noexcept
{
    clock.setChoice (choice == Clock::free ? Clock::free : Clock::host);
}

std::optional<InstrumentSettings> HostedInstrument::settingsForHost()
{
    if (! parameters.isLinked())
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
    auto settings = InstrumentSettings::of (instrument, outputChannel, clock.getChoice());
    settings.playback = playbackChoice;
    return settings;
}

juce::StringArray HostedInstrument::getClockNames() const
{
    return ClockNames::pluginBoxNames();
}

int HostedInstrument::getClockIndex() const
{
    return (int) clock.getChoice();
}

void HostedInstrument::setClockIndex (int index)
{
    setClock (juce::isPositiveAndBelow (index, (int) ClockNames::pluginClocks.size()) ? ClockNames::pluginClocks[(size_t) index] : Clock::host);
    reportSettings (getSettings(), true);
}

juce::String HostedInstrument::describeClock() const
{
    return ::describeClock (clock);
}
