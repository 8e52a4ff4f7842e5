/*
 * Runs the world and turns the notes it plays into timed MIDI for the chosen output and the
 * recording. Ticks come from a timer or from MIDI clock; incoming messages are queued on the input
 * thread and acted on later on the message thread. One lock guards the instrument and another the
 * queue, so that input does not wait for a tick. Loaded and restored states share one path, which
 * changes the instrument first and tells the window afterwards. Device choices are written to the
 * host's settings and followed as devices go and return.
 */
#include "StandaloneInstrument.h"

#include "BuiltInSound.h"
#include "NoteOutput.h"
#include "NoteRecorder.h"

#include <iostream>
#include <music/NoteMessages.h>

// The sound font is checked once, here. The result is constant, so a font installed later counts
// only for an instrument made after that.
StandaloneInstrument::StandaloneInstrument (MidiDevices& devices, const Synthesizer::Settings& sound)
    : midiDevices (devices)
    , instrument (*this, std::make_unique<Physics::ProcessRandom>())
    , inputDevices (devices.createInputDevices())
    , soundSettings (sound)
    , soundFont (Synthesizer::checkSoundFont (sound.soundFont))
{
    if (soundFont.failed())
        std::cerr << "Built-in sound: no sound font at " << sound.soundFont.getFullPathName() << " (" << soundFont.getErrorMessage()
                  << "); a General MIDI sound font package such as timgm6mb-soundfont puts one there" << std::endl;
}

StandaloneInstrument::~StandaloneInstrument()
{
    // The window is closing or starting afresh: the recording should hold this instrument's notes.
    if (auto* recorder = NoteRecorder::getActive())
        recorder->requestUpdate();
}

void StandaloneInstrument::tick()
{
    // The recorder hears of the tick before the world moves, so that notes sent during the tick
    // reach it after its start.
    if (auto* recorder = NoteRecorder::getActive())
        recorder->tickStarted();

    {
        // handleAsyncUpdate calls tick while it already holds this lock; that works because a
        // juce::CriticalSection can be entered again by the thread that has it.
        const juce::ScopedLock scopedLock (lock);
        instrument.tick();
    }

    notifyInstrumentChanged();
}

void StandaloneInstrument::click (b2Vec2 point)
{
    LiveInstrument::click (point);
    showChangeWithoutClock();
}

bool StandaloneInstrument::perform (const KeyCommand& command)
{
    const auto used = LiveInstrument::perform (command);
    showChangeWithoutClock();
    return used;
}

void StandaloneInstrument::showChangeWithoutClock()
{
    // The free clock repaints the window at its next tick; MIDI clock may not come for a while.
    if (clockSource == Clock::midi)
        notifyInstrumentChanged();
}

LiveInstrument::ShownSettings StandaloneInstrument::getShownSettings()
{
    // The boxes start with nothing chosen but the scale, which the instrument takes once the
    // message loop runs; a loaded state shows all its choices.
    if (! shownSettings.scale)
        shownSettings.scale = NoteStrategy::defaultScale;

    return shownSettings;
}

InstrumentState StandaloneInstrument::getState()
{
    // Settings, world and output channel are read under one hold of the lock, so they all belong
    // to the same moment between ticks.
    const juce::ScopedLock scopedLock (lock);
    return InstrumentState::of (instrument, midiOutputChannel, clockSource);
}

InstrumentState StandaloneInstrument::saveState()
{
    const juce::ScopedLock scopedLock (lock);
    return InstrumentState::saveFrom (instrument, midiOutputChannel, clockSource);
}

juce::StringArray StandaloneInstrument::setState (const InstrumentState& state)
{
    const auto& settings = state.settings;
    return applyState (state, { settings.inputChannel, settings.outputChannel, settings.scale, settings.key });
}

void StandaloneInstrument::restoreState (const InstrumentState& state)
{
    // The settings in force must be read before applyState replaces them. The lambda's scope gives
    // the lock back as soon as they are copied.
    const auto before = [this]
    {
        const juce::ScopedLock scopedLock (lock);
        return InstrumentSettings::of (instrument, midiOutputChannel, clockSource);
    }();
    const auto& after = state.settings;
    // Starts from what the boxes show now and changes only what the step changes. If no key was
    // chosen and the step alters just the scale, the scale box follows and the key box stays
    // empty.
    auto shown = shownSettings;

    // A step that left a choice as it was leaves its box as it was, empty if nothing was chosen.
    if (after.inputChannel != before.inputChannel)
        shown.inputChannel = after.inputChannel;
    if (after.outputChannel != before.outputChannel)
        shown.outputChannel = after.outputChannel;
    if (after.scale != before.scale)
        shown.scale = after.scale;
    if (after.key != before.key)
        shown.key = after.key;

    applyState (state, shown);
}

juce::StringArray StandaloneInstrument::applyState (const InstrumentState& state, const ShownSettings& shown)
{
    juce::StringArray leftOut;

    {
        // The output channel lives outside the instrument, so it is set beside it under the same
        // lock. The state's clock is not taken up here: clockSource changes only in setClock.
        const juce::ScopedLock scopedLock (lock);
        leftOut = state.applyTo (instrument);
        midiOutputChannel = state.settings.outputChannel;
    }

    // Stored before the window is told, so that a listener asking getShownSettings gets the new
    // choices.
    shownSettings = shown;
    notifySettingsChanged();
    notifyInstrumentChanged();
    return leftOut;
}

void StandaloneInstrument::setInputChannel (int channel)
{
    const juce::ScopedLock scopedLock (lock);
    shownSettings.inputChannel = channel;
    instrument.setMidiInputChannel (channel);
}

void StandaloneInstrument::setScale (NoteStrategy::Strategy scale)
{
    shownSettings.scale = scale;
    LiveInstrument::setScale (scale);
}

void StandaloneInstrument::setKey (const std::string& key)
{
    // The key is read back from the note strategy after it is set, so the box shows the key in
    // force and not merely the text asked for.
    LiveInstrument::setKey (key);
    const juce::ScopedLock scopedLock (lock);
    shownSettings.key = instrument.getNoteStrategy().getKey();
}

void StandaloneInstrument::setOutputChannel (int channel)
{
    // sendNoteOnMessage reads the channel for each note, so a change counts from the next note on.
    shownSettings.outputChannel = channel;
    midiOutputChannel = channel;
}

//==============================================================================
juce::Array<juce::MidiDeviceInfo> StandaloneInstrument::getAvailableInputs()
{
    auto inputs = midiDevices.getAvailableInputs();
    inputs.add ({ OwnPort::name, OwnPort::identifier });
    return inputs;
}

juce::Array<juce::MidiDeviceInfo> StandaloneInstrument::getAvailableOutputs()
{
    auto outputs = midiDevices.getAvailableOutputs();
    // Only the name tells whether a sound font was found. The identifier stays the same, so a
    // choice kept in the settings still matches this entry.
    outputs.add ({ soundFont.wasOk() ? BuiltInSound::name : BuiltInSound::nameWithoutSoundFont, BuiltInSound::identifier });
    outputs.add ({ OwnPort::name, OwnPort::identifier });
    return outputs;
}

namespace
{
juce::MidiDeviceInfo findIn (const juce::Array<juce::MidiDeviceInfo>& devices, const juce::String& identifier)
{
    for (const auto& device : devices)
        if (device.identifier == identifier)
            return device;

    // A device can vanish between being opened and being listed; its identifier then stands in for
    // its name.
    return { identifier, identifier };
}
} // namespace

bool StandaloneInstrument::canChooseOutput (const juce::String& identifier)
{
    // This checks only the sound font: an identifier that is not in the list gets true as well.
    return identifier != BuiltInSound::identifier || soundFont.wasOk();
}

void StandaloneInstrument::setMidiInput (const juce::String& identifier)
{
    // The device manager takes an empty identifier to mean every enabled input, which would
    // deliver each message of an input chosen before a second time.
    if (identifier.isEmpty())
        return;

    // Choosing the same input twice must not register this listener twice, or each message could
    // be delivered twice.
    inputDevices->removeMidiInputDeviceCallback (identifier, this);

    if (! inputDevices->isMidiInputDeviceEnabled (identifier))
        inputDevices->setMidiInputDeviceEnabled (identifier, true);

    inputDevices->addMidiInputDeviceCallback (identifier, this);

    // Enabling can fail, so the input is asked again, and only one that is really enabled is
    // recorded and kept in the settings.
    if (inputDevices->isMidiInputDeviceEnabled (identifier))
    {
        deviceChoices.inputChosen (findIn (getAvailableInputs(), identifier));
        keepDeviceChoices();
    }
}

void StandaloneInstrument::handleIncomingMidiMessage (juce::MidiInput*, const juce::MidiMessage& message)
{
    // This is called on the MIDI input thread: queue and hand over, nothing else.
    const juce::ScopedLock scopedLock (pendingMessagesLock);
    pendingMessages.add (message);
    // Triggered after the message is in the queue. Several triggers may end in a single
    // handleAsyncUpdate, which therefore takes everything waiting.
    triggerAsyncUpdate();
}

void StandaloneInstrument::handleAsyncUpdate()
{
    juce::Array<juce::MidiMessage> messages;

    {
        const juce::ScopedLock scopedLock (pendingMessagesLock);
        // The swap empties the queue in one short step, so the input thread is not held up while
        // the messages are acted on.
        messages.swapWith (pendingMessages);
    }

    const juce::ScopedLock scopedLock (lock);
    // The budget runs from here for the whole batch, other messages included. If each tick took 10
    // ms, ticks would start at 0, 10, 20, 30 and 40 ms; the sixth, at 50 ms, is past the 45 ms and
    // is only counted.
    const auto started = juce::Time::getMillisecondCounterHiRes();

    for (const auto& message : messages)
    {
        // Clock messages count whatever their channel; with the free clock they mean nothing.
        switch (clockSource == Clock::midi ? midiClock.handle (message) : MidiClockFollower::Event::none)
        {
            case MidiClockFollower::Event::tick:
                // A flood of clock would keep the message thread ticking: once a burst has taken
                // its budget, its further ticks are left out.
                if (juce::Time::getMillisecondCounterHiRes() - started < burstBudgetMs)
                    tick();
                else
                    ++leftOutClockTicks;

                break;
            case MidiClockFollower::Event::stop:
                if (output != nullptr)
                    output->endSoundingNotes();

                break;
            case MidiClockFollower::Event::none:
                instrument.actOn (message);
                break;
        }
    }

    showChangeWithoutClock();
}

void StandaloneInstrument::setClock (Clock clock)
{
    clockSource = clock;
    midiClock.reset();

    // Only one source drives the world: the timer stops for MIDI clock, and with the free clock
    // handleAsyncUpdate does not pass messages to the follower.
    if (clock == Clock::free)
        timer.startTimer (TempoMap::freeClockTickMs);
    else
        timer.stopTimer();
}

//==============================================================================
void StandaloneInstrument::setMidiOutput (const juce::String& identifier)
{
    // The previous output goes only now, ending the notes it still had waiting.
    output = openOutput (identifier);

    // If opening failed, the previous output is gone all the same, so the choice is cleared
    // instead of naming a device that does not play.
    if (output != nullptr)
        deviceChoices.outputChosen (findIn (getAvailableOutputs(), identifier));
    else
        deviceChoices.outputChosen (std::nullopt);

    keepDeviceChoices();
}

std::unique_ptr<NoteDestination> StandaloneInstrument::openOutput (const juce::String& identifier)
{
    if (identifier == BuiltInSound::identifier)
        return openBuiltInSound();

    if (auto device = midiDevices.openOutput (identifier))
        return std::make_unique<NoteOutput> (std::move (device));

    std::cerr << "Error opening midioutput device " << identifier << std::endl;
    return nullptr;
}

void StandaloneInstrument::keepDeviceChoices()
{
    if (hostSettings != nullptr)
        deviceChoices.keepIn (*hostSettings);
}

void StandaloneInstrument::followDevices()
{
    const auto inputs = getAvailableInputs();
    const auto outputs = getAvailableOutputs();

    // Devices are closed and reopened before the window is told, so it finds the outputs and
    // inputs already settled.
    for (const auto& change : deviceChoices.follow (outputs, inputs))
        followChange (change);

    if (inputs != followedInputs || outputs != followedOutputs)
    {
        // Kept before the notification, so that a window reading the followed lists in response
        // sees the new ones.
        followedInputs = inputs;
        followedOutputs = outputs;
        notifySettingsChanged();
    }
}

void StandaloneInstrument::followChange (const DeviceChoices::Change& change)
{
    const auto box = change.isOutput ? "Midi out" : "Midi in";
    const auto named = juce::String (box) + ": \"" + change.device.name + "\" ";

    if (change.isOutput)
    {
        // Notes played while it is gone are dropped, not kept for later: late, they would be noise.
        output.reset();

        // The old output was let go first, so the device is not held twice. If it cannot be
        // opened, output stays null and notes are left out.
        if (change.isBack)
            output = openOutput (change.device.identifier);
    }
    else
    {
        // A device may come back under another identifier, so the old registration is undone under
        // the previous one and the new one made under the current one.
        inputDevices->removeMidiInputDeviceCallback (change.previousIdentifier, this);
        inputDevices->setMidiInputDeviceEnabled (change.previousIdentifier, false);

        if (change.isBack)
        {
            inputDevices->setMidiInputDeviceEnabled (change.device.identifier, true);
            inputDevices->addMidiInputDeviceCallback (change.device.identifier, this);
        }
    }

    std::cerr << named << (change.isBack ? "is back" : "has gone; its notes are left out until it is back") << std::endl;
}

std::unique_ptr<NoteDestination> StandaloneInstrument::openBuiltInSound()
{
    // Its entry cannot be chosen then; the reason was given when the instrument was made.
    if (soundFont.failed())
        return nullptr;

    if (audioDevices == nullptr)
    {
        std::cerr << "Built-in sound: there are no audio devices to play on" << std::endl;
        return nullptr;
    }

    // At the rate of the device that plays it, if one does.
    auto settings = soundSettings;

    // With no open device, the rate from soundSettings stands.
    if (auto* device = audioDevices->getCurrentAudioDevice(); device != nullptr && device->isOpen())
        settings.sampleRate = device->getCurrentSampleRate();

    auto loaded = juce::Result::ok();
    auto synthesizer = Synthesizer::create (settings, loaded);

    if (synthesizer == nullptr)
    {
        std::cerr << "Built-in sound: " << loaded.getErrorMessage() << std::endl;
        return nullptr;
    }

    return std::make_unique<BuiltInSound> (std::move (synthesizer), *audioDevices);
}

void StandaloneInstrument::attachToHost (juce::AudioDeviceManager& devices, juce::PropertySet* settings)
{
    // Both pointers are set before any choice is taken up: opening the built-in sound needs the
    // audio devices, and keeping a choice needs the settings.
    audioDevices = &devices;
    hostSettings = settings;

    if (settings == nullptr)
        return;

    // Output and inputs are read together before either is taken up. Each setter below writes the
    // current choices back to the same settings, so reading the inputs after setting the output
    // could find them already overwritten.
    const auto kept = DeviceChoices::keptIn (*settings, getAvailableOutputs(), getAvailableInputs());

    // An output that is already open wins over the kept one, so attaching again does not replace
    // it.
    if (output == nullptr && kept.output && canChooseOutput (kept.output->identifier))
        setMidiOutput (kept.output->identifier);

    // Tested once, before the loop: the first input taken up would otherwise stop the others from
    // following.
    if (! deviceChoices.getLastInput())
        for (const auto& input : kept.inputs)
            setMidiInput (input.identifier);

    notifySettingsChanged();
}

void StandaloneInstrument::sendNoteOnMessage (int noteNumber, float velocity)
{
    auto* recorder = NoteRecorder::getActive();

    if (output == nullptr && recorder == nullptr)
        return;

    const auto length = instrument.getNoteLength();

    // The recording gets the note even when no output is open.
    if (recorder != nullptr)
        recorder->record (midiOutputChannel, noteNumber, velocity, length);

    if (output == nullptr)
        return;

    const auto nowMs = juce::Time::getMillisecondCounterHiRes();
    // A note value is played at the tempo of the free clock's ticks.
    const auto offSample = NoteMessages::samplesOf (length.secondsAt (TempoMap::freeClockBeatsPerMinute));
    auto messages = NoteMessages::make (midiOutputChannel, noteNumber, velocity, offSample);

    // Worked out from the same sample position as the Note Off in the buffer, so that withdraw can
    // later find that Note Off by its time.
    const auto endMs = nowMs + offSample * 1000.0 / NoteMessages::sampleRate;
    // Take a length of 500 ms that ends when struck again. Struck at 1000 ms, the note is due to
    // end at 1500; struck again at 1200, it is due at 1700, and 1500 comes back here. Left
    // waiting, that Note Off would cut the second note short by 200 ms.
    const auto endedNow = soundingNotes.strike (midiOutputChannel, noteNumber, nowMs, endMs, length.endsWhenStruckAgain());

    // The same note still sounding ends now, just before it begins again, and not later.
    if (! endedNow.empty())
    {
        const auto noteOff = NoteMessages::noteOff (midiOutputChannel, noteNumber);
        juce::MidiBuffer endedFirst;

        for (const auto previousEndMs : endedNow)
        {
            // The waiting Note Off is taken back and an immediate one put in its place, so the
            // earlier note still gets its end.
            output->withdraw (noteOff, previousEndMs);
            endedFirst.addEvent (noteOff, 0);
        }

        // Events at the same sample keep the order they were added in, so the Note Offs go out
        // before the new Note On at sample 0. The other order would silence the new note at once.
        endedFirst.addEvents (messages, 0, -1, 0);
        messages.swapWith (endedFirst);
    }

    // Uses the nowMs that endMs was reckoned from; a later reading of the clock would shift the
    // Note Off away from the time remembered for it.
    output->sendBlockOfMessages (messages, nowMs, NoteMessages::sampleRate);
}
