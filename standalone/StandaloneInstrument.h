#pragma once

#include "DeviceChoices.h"
#include "MidiClockFollower.h"
#include "MidiDevices.h"
#include "NoteDestination.h"
#include "RepeatingCall.h"
#include "TickTimer.h"

#include <core/Clock.h>
#include <core/InstrumentState.h>
#include <core/LiveInstrument.h>
#include <juce_audio_devices/juce_audio_devices.h>
#include <music/SoundingNotes.h>
#include <sound/Synthesizer.h>

/** The standalone application's instrument: one Instrument ticked every 60 ms by its own
    timer, or by MIDI clock from the inputs chosen in its window, listening to those inputs and
    playing on the chosen output (a MIDI output or its built-in sound), and into the recording when
    there is one. Everything it does runs on the message thread, but for the queuing of incoming
    MIDI and the built-in sound's rendering. */
class StandaloneInstrument final : public LiveInstrument
    , public juce::MidiInputCallback
    , public juce::AsyncUpdater
    , public Physics::NotePlayer
{
public:
    /** Builds the world and starts its clock, on these MIDI devices; none is opened until chosen.
        The built-in sound would play this sound font and program; without a usable font, one line
        on standard error says where it looked. */
    explicit StandaloneInstrument (MidiDevices& devices, const Synthesizer::Settings& sound = {});
    /** Closes the output (ending its notes), then the inputs; the world goes last. */
    ~StandaloneInstrument() override;

    /** One tick of the world, then the window is told. */
    void tick();

    /** What drives the ticks: the free clock (every 60 ms) or MIDI clock from the chosen inputs,
        one of ClockNames::standaloneClocks. */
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
    void click (b2Vec2 point) override;
    bool perform (const KeyCommand& command) override;

    ShownSettings getShownSettings() override;
    void setInputChannel (int channel) override;
    void setOutputChannel (int channel) override;
    void setScale (NoteStrategy::Strategy scale) override;
    void setKey (const std::string& key) override;

    /** The settings, the world and where the random draws stand. */
    InstrumentState getState();
    /** The state a file keeps, from which the instrument goes on as a load of it will (see InstrumentState::saveFrom). */
    InstrumentState saveState();
    /** Plays from a loaded state from now on, the boxes showing its choices; returns, in words,
        what the world found unsound and left out. */
    juce::StringArray setState (const InstrumentState& state);

    int getMidiInputChannel() const noexcept { return instrument.getMidiInputChannel(); }
    int getMidiOutputChannel() const noexcept { return midiOutputChannel; }

    /** The system's MIDI inputs present now, in its order, then the instrument's own port. */
    juce::Array<juce::MidiDeviceInfo> getAvailableInputs();
    /** The system's MIDI outputs, then the built-in sound, then the instrument's own port. */
    juce::Array<juce::MidiDeviceInfo> getAvailableOutputs();
    /** Every output but the built-in sound without a usable sound font. */
    bool canChooseOutput (const juce::String& identifier);
    /** Enables the MIDI input with this identifier and listens to it, as well as to those chosen before. */
    void setMidiInput (const juce::String& identifier);
    /** Opens the MIDI output with this identifier, or the built-in sound, in place of the current
        one; the choices are kept in the host's settings. */
    void setMidiOutput (const juce::String& identifier);
    /** What was chosen in the boxes, followed as devices come and go. */
    const DeviceChoices& getDeviceChoices() const noexcept { return deviceChoices; }
    /** The inputs and outputs as the instrument last looked at them (see followDevices). */
    const juce::Array<juce::MidiDeviceInfo>& getFollowedInputs() const noexcept { return followedInputs; }
    const juce::Array<juce::MidiDeviceInfo>& getFollowedOutputs() const noexcept { return followedOutputs; }

    /** A chosen device that went away is closed (its notes dropped until it is back), one that
        came back is opened again, each with a line on standard error; when the lists changed the
        window is told. Every followIntervalMs while a device is chosen, and when a box opens. */
    void followDevices();
    static constexpr int followIntervalMs = 1000;

    /** The standalone host's audio devices, which the built-in sound plays on, and its settings
        file, which keeps the choices of the boxes; the output and inputs kept from the last run
        that are present now are taken up. Both outlive the instrument. */
    void attachToHost (juce::AudioDeviceManager& audioDevices, juce::PropertySet* settings);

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
    const Synthesizer::Settings soundSettings;
    // Whether the built-in sound has a usable sound font, or why not.
    const juce::Result soundFont;
    juce::AudioDeviceManager* audioDevices = nullptr;
    juce::PropertySet* hostSettings = nullptr;
    DeviceChoices deviceChoices;
    // The lists as the window was last told of them.
    juce::Array<juce::MidiDeviceInfo> followedInputs, followedOutputs;
    std::unique_ptr<NoteDestination> output;
    int midiOutputChannel = 1;
    // The notes of a length that ends when struck again, while they sound on the output.
    SoundingNotes soundingNotes;
    Clock clockSource = Clock::free;
    MidiClockFollower midiClock;
    int leftOutClockTicks = 0;
    // Last: it calls into everything above. With no device chosen there is nothing to follow
    // until a box opens; a listing also makes and drops a sequencer client, which patchbays show.
    RepeatingCall deviceFollower { followIntervalMs, [this]
                                   {
                                       if (deviceChoices.followsADevice())
                                           followDevices();
                                   } };

    // What the boxes show: at first nothing but the scale, after a state is loaded its choices.
    ShownSettings shownSettings;

    InstrumentState captureState() override { return getState(); }
    void restoreState (const InstrumentState& state) override;
    juce::StringArray applyState (const InstrumentState& state, const ShownSettings& shown);

    void showChangeWithoutClock();
    std::unique_ptr<NoteDestination> openBuiltInSound();
    std::unique_ptr<NoteDestination> openOutput (const juce::String& identifier);
    void keepDeviceChoices();
    void followChange (const DeviceChoices::Change& change);

    JUCE_DECLARE_WEAK_REFERENCEABLE (StandaloneInstrument)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StandaloneInstrument)
};
