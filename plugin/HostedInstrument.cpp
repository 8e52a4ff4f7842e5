#include "HostedInstrument.h"

#include "ClockText.h"

#include <cmath>
#include <music/MidiChannels.h>

namespace
{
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

//==============================================================================
void HostedInstrument::prepare (double newSampleRate, int)
{
    // Processing stops as on release: what still sounds ends at the first sample of the new clock.
    release();

    // Notes already made for the old clock were never heard; messages not yet acted on are dropped.
    handOver.restart();

    {
        // Following a setup, the world holds it until the transport plays (processing may have
        // stopped in the middle of a playback).
        const juce::ScopedLock lock (worldLock);
        setup.runOn();

        if (playbackChoice.load() == Playback::fromSetup && blocks.getClock().getChoice() == Clock::host)
            setup.holdAt (0);
    }

    if (! blocks.prepare (newSampleRate))
        return;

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
    blocks.endSoundingNotes();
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

InstrumentState HostedInstrument::captureState()
{
    const juce::ScopedLock lock (worldLock);
    return { getSettings(), getScene() };
}

bool HostedInstrument::allowsUndo()
{
    if (setupChangedByHost.exchange (false))
        forgetUndoSteps();

    return ! blocks.getClock().isPlaying();
}

void HostedInstrument::restoreState (const InstrumentState& state)
{
    setSettings (state.settings);
    setScene (state.scene);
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
    const auto known = handOver.ticksKnownUntil.load (std::memory_order_acquire);

    // A start or a stop of the transport comes before the ticks after it.
    if (takeUpTransportChange())
        return true;

    if (! handOver.hasRoomForATick())
        return false;

    std::optional<InstrumentSettings> settings;
    juce::int64 next = 0;

    {
        const juce::ScopedLock lock (worldLock);

        // What arrived to arrange the setup does, before the ticks run ahead of it again.
        if (setup.isHeld())
            actOnMessagesUpTo (setup.heldAt());

        next = handOver.ticks.current + 1;

        // Only once every message that acts on it is known.
        if (next > known)
            return false;

        actOnMessagesUpTo (next);
        handOver.ticks.current = next;
        instrument.tick();
        settings = settingsForHost();
    }

    handOver.ticks.done.store (next, std::memory_order_release);
    handOver.tickDone.signal();
    // A controller may have changed the spin.
    reportWorldChanges (settings);

    triggerAsyncUpdate();
    return true;
}

bool HostedInstrument::takeUpTransportChange()
{
    auto& transport = handOver.transport;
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
    handOver.tickDone.signal();
    // A stop may bring back the setup's sides and spin.
    reportWorldChanges (settings);

    settingsChangedElsewhere = true;
    triggerAsyncUpdate();
    return true;
}

void HostedInstrument::actOnMessagesDueNow()
{
    if (handOver.hostMessages.size() == 0)
        return;

    {
        const juce::ScopedLock lock (worldLock);
        actOnMessagesUpTo (handOver.ticks.current);
    }

    triggerAsyncUpdate();
}

void HostedInstrument::actOnMessagesUpTo (juce::int64 tick)
{
    // With the world's lock held. While the world holds the setup, what acts edits the setup.
    auto editing = false;
    auto& hostMessages = handOver.hostMessages;
    const auto takenUp = handOver.transport.lastTakenUp();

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
    if (! handOver.playedNotes.push ({ handOver.ticks.current, noteNumber, velocity, instrument.getNoteLength(), setup.getNoteGeneration() }))
        ++handOver.droppedNotes;
}

bool HostedInstrument::hasRunAhead() const noexcept
{
    const auto ranEveryKnownTick = handOver.ticks.done.load (std::memory_order_acquire) >= handOver.ticksKnownUntil.load (std::memory_order_acquire);
    return handOver.transport.allTakenUp() && (ranEveryKnownTick || ! handOver.hasRoomForATick());
}

//==============================================================================
void HostedInstrument::process (juce::MidiBuffer& midi, int numSamples, bool offline, const juce::Optional<juce::AudioPlayHead::PositionInfo>& position)
{
    blocks.process (midi, numSamples, offline, position, playbackChoice.load(), outputChannel.load());
}

void HostedInstrument::processBypassed (juce::MidiBuffer& midi)
{
    blocks.processBypassed (midi);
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
    blocks.getClock().setChoice (choice == Clock::free ? Clock::free : Clock::host);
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
    auto settings = InstrumentSettings::of (instrument, outputChannel, blocks.getClock().getChoice());
    settings.playback = playbackChoice;
    return settings;
}

juce::StringArray HostedInstrument::getClockNames() const
{
    return ClockNames::pluginBoxNames();
}

int HostedInstrument::getClockIndex() const
{
    return (int) blocks.getClock().getChoice();
}

void HostedInstrument::setClockIndex (int index)
{
    setClock (juce::isPositiveAndBelow (index, (int) ClockNames::pluginClocks.size()) ? ClockNames::pluginClocks[(size_t) index] : Clock::host);
    reportSettings (getSettings(), true);
}

juce::String HostedInstrument::describeClock() const
{
    return ::describeClock (blocks.getClock());
}
