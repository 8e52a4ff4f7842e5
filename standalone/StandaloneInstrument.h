#pragma once

#include "MidiClockFollower.h"
#include "MidiDevices.h"
#include "NoteOutput.h"
#include "TickTimer.h"

#include <core/LiveInstrument.h>

/** The standalone application's instrument: one Instrument ticked every 60 ms by the window's
    timer, or by MIDI clock from the inputs chosen in its window, listening to those inputs and
    playing on the chosen output, and into the recording when there is one. Everything it does runs
    on the message thread, but for the queuing of incoming MIDI. */
class StandaloneInstrument final : public LiveInstrument
    , public MidiDeviceChoice
    , public juce::MidiInputCallback
    , public juce::AsyncUpdater
    , public Physics::NotePlayer
{
public:
    /** Builds the world and starts its clock, on these MIDI devices; none is opened until chosen. */
    explicit StandaloneInstrument (MidiDevices& devices);
    /** Closes the output (ending its notes), then the inputs; the world goes last. */
    ~StandaloneInstrument() override;

    /** One tick of the world, then the window is told. */
    void tick();

    /** What drives the ticks: the free clock (every 60 ms) or MIDI clock from the chosen inputs. */
    enum class Clock
    {
        free,
        midiClock
    };

    void setClock (Clock clock);
    Clock getClock() const noexcept { return clockSource; }

    /** Ticks a burst of MIDI clock asked for but that were left out, so that the window kept
        answering: a tick that would start once this long was spent on a burst's ticks. */
    static constexpr double burstBudgetMs = 45.0;
    int getLeftOutClockTicks() const noexcept { return leftOutClockTicks; }

    juce::CriticalSection& getLock() noexcept override { return lock; }
    Instrument& getInstrument() noexcept override { return instrument; }
    Physics::KelvorWorld& getWorld() noexcept { return instrument.getWorld(); }
    TickTimer& getTimer() noexcept { return timer; }

    /** A click or a key; with MIDI clock, which may be silent, the window is told at once. */
    void click (juce::Point<float> position) override;
    bool pressKey (const juce::KeyPress& key) override;

    ShownSettings getShownSettings() override;
    void setInputChannel (int channel) override;
    void setOutputChannel (int channel) override;
    MidiDeviceChoice* getDeviceChoice() noexcept override { return this; }

    int getMidiInputChannel() const noexcept { return instrument.getMidiInputChannel(); }
    int getMidiOutputChannel() const noexcept { return midiOutputChannel; }

    juce::Array<juce::MidiDeviceInfo> getAvailableInputs() override;
    juce::Array<juce::MidiDeviceInfo> getAvailableOutputs() override;
    /** Enables the MIDI input with this identifier and listens to it, as well as to those chosen before. */
    void setMidiInput (const juce::String& identifier) override;
    /** Opens the MIDI output with this identifier in place of the current one. */
    void setMidiOutput (const juce::String& identifier) override;

    /** Queues a message from an input; called on the MIDI input thread. */
    void handleIncomingMidiMessage (juce::MidiInput* source, const juce::MidiMessage& message) override;
    /** Acts on the queued messages, on the message thread. */
    void handleAsyncUpdate() override;

    /** Sends a Note On now and its Note Off 100 ms later on the open output, if there is one, and
        into the recording, if there is one. */
    void sendNoteOnMessage (int noteNumber, float velocity) override;

private:
    MidiDevices& midiDevices;
    juce::CriticalSection lock;
    // First, so that it exists before anything below, and goes last.
    Instrument instrument;
    TickTimer timer { [this]
                      { tick(); } };
    juce::CriticalSection pendingMessagesLock;
    juce::Array<juce::MidiMessage> pendingMessages;
    const std::unique_ptr<MidiInputDevices> inputDevices;
    std::unique_ptr<NoteOutput> midiOutput;
    int midiOutputChannel = 1;
    Clock clockSource = Clock::free;
    MidiClockFollower midiClock;
    int leftOutClockTicks = 0;

    void showChangeWithoutClock();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StandaloneInstrument)
};
