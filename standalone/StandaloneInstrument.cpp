#include "StandaloneInstrument.h"

#include "NoteRecorder.h"

#include <iostream>
#include <music/NoteMessages.h>

StandaloneInstrument::StandaloneInstrument (MidiDevices& devices)
    : midiDevices (devices)
    , instrument (*this, std::make_unique<Physics::CLibraryRandom>())
    , inputDevices (devices.createInputDevices())
{
}

StandaloneInstrument::~StandaloneInstrument()
{
    // The window is closing or starting afresh: the recording should hold this instrument's notes.
    if (auto* recorder = NoteRecorder::getActive())
        recorder->requestUpdate();
}

void StandaloneInstrument::tick()
{
    if (auto* recorder = NoteRecorder::getActive())
        recorder->tickStarted();

    {
        const juce::ScopedLock scopedLock (lock);
        instrument.tick();
    }

    notifyInstrumentChanged();
}

void StandaloneInstrument::click (juce::Point<float> position)
{
    LiveInstrument::click (position);
    showChangeWithoutClock();
}

bool StandaloneInstrument::pressKey (const juce::KeyPress& key)
{
    const auto used = LiveInstrument::pressKey (key);
    showChangeWithoutClock();
    return used;
}

void StandaloneInstrument::showChangeWithoutClock()
{
    // The free clock repaints the window at its next tick; MIDI clock may not come for a while.
    if (clockSource == Clock::midiClock)
        notifyInstrumentChanged();
}

LiveInstrument::ShownSettings StandaloneInstrument::getShownSettings()
{
    // Only the window changes the settings here, and its boxes start with nothing chosen but the
    // scale, which the instrument takes once the message loop runs.
    ShownSettings shown;
    shown.scale = NoteStrategy::defaultScale;
    return shown;
}

void StandaloneInstrument::setInputChannel (int channel)
{
    const juce::ScopedLock scopedLock (lock);
    instrument.setMidiInputChannel (channel);
}

void StandaloneInstrument::setOutputChannel (int channel)
{
    midiOutputChannel = channel;
}

//==============================================================================
juce::Array<juce::MidiDeviceInfo> StandaloneInstrument::getAvailableInputs()
{
    return midiDevices.getAvailableInputs();
}

juce::Array<juce::MidiDeviceInfo> StandaloneInstrument::getAvailableOutputs()
{
    return midiDevices.getAvailableOutputs();
}

void StandaloneInstrument::setMidiInput (const juce::String& identifier)
{
    // The device manager takes an empty identifier to mean every enabled input, which would
    // deliver each message of an input chosen before a second time.
    if (identifier.isEmpty())
        return;

    inputDevices->removeMidiInputDeviceCallback (identifier, this);

    if (! inputDevices->isMidiInputDeviceEnabled (identifier))
        inputDevices->setMidiInputDeviceEnabled (identifier, true);

    inputDevices->addMidiInputDeviceCallback (identifier, this);
}

void StandaloneInstrument::handleIncomingMidiMessage (juce::MidiInput*, const juce::MidiMessage& message)
{
    // This is called on the MIDI input thread: queue and hand over, nothing else.
    const juce::ScopedLock scopedLock (pendingMessagesLock);
    pendingMessages.add (message);
    triggerAsyncUpdate();
}

void StandaloneInstrument::handleAsyncUpdate()
{
    juce::Array<juce::MidiMessage> messages;

    {
        const juce::ScopedLock scopedLock (pendingMessagesLock);
        messages.swapWith (pendingMessages);
    }

    const juce::ScopedLock scopedLock (lock);
    const auto started = juce::Time::getMillisecondCounterHiRes();

    for (const auto& message : messages)
    {
        // Clock messages count whatever their channel; with the free clock they mean nothing.
        switch (clockSource == Clock::midiClock ? midiClock.handle (message) : MidiClockFollower::Event::none)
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
                if (midiOutput != nullptr)
                    midiOutput->endSoundingNotes();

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

    if (clock == Clock::free)
        timer.startTimer (Instrument::tickIntervalMs);
    else
        timer.stopTimer();
}

//==============================================================================
void StandaloneInstrument::setMidiOutput (const juce::String& identifier)
{
    std::unique_ptr<NoteOutput> opened;

    if (auto device = midiDevices.openOutput (identifier))
        opened = std::make_unique<NoteOutput> (std::move (device));

    // The previous output goes only now, ending the notes it still had waiting.
    midiOutput = std::move (opened);

    if (midiOutput == nullptr)
        std::cerr << "Error opening midioutput device " << identifier << std::endl;
}

void StandaloneInstrument::sendNoteOnMessage (int noteNumber, float velocity)
{
    auto* recorder = NoteRecorder::getActive();

    if (midiOutput == nullptr && recorder == nullptr)
        return;

    if (recorder != nullptr)
        recorder->record (midiOutputChannel, noteNumber, velocity);

    if (midiOutput != nullptr)
        midiOutput->sendBlockOfMessages (NoteMessages::make (midiOutputChannel, noteNumber, velocity), juce::Time::getMillisecondCounterHiRes(), NoteMessages::sampleRate);
}
