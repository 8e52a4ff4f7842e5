#pragma once

#include "Instrument.h"
#include "MidiDevices.h"
#include "NoteOutput.h"
#include "PluginProcessor.h"

#include <music/NoteStrategy.h>
#include <physics/KelvorWorld.h>
#include <widgets/ComboBoxWithLabel.h>
#include <widgets/InformationScreen.h>
#include <widgets/KeyboardFocusKeeper.h>

/** The instrument's window content. In the standalone application it owns everything that makes
    the instrument run, MIDI devices included. In a host it shows the processor's instrument, which
    lives on when the window closes, and the host routes the MIDI. */
class KelvorAudioProcessorEditor final : public juce::AudioProcessorEditor
    , public juce::KeyListener
    , public juce::MidiInputCallback
    , public juce::AsyncUpdater
    , public Physics::NotePlayer
    , private juce::Timer
{
public:
    /** Builds the editor on the machine's real MIDI devices. */
    explicit KelvorAudioProcessorEditor (KelvorAudioProcessor& owner);
    /** Builds the editor on the given MIDI devices. */
    KelvorAudioProcessorEditor (KelvorAudioProcessor& owner, MidiDevices& devices);
    ~KelvorAudioProcessorEditor() override;

    /** A release inside the polygon drops a ball with a note of the current key and scale. */
    void mouseUp (const juce::MouseEvent& event) override;
    /** Draws the background, the ball count and the world. */
    void paint (juce::Graphics& g) override;
    /** Digits 3 to 9 rebuild the polygon, R spins it faster, I and D slide its edges, H shows the help. */
    bool keyPressed (const juce::KeyPress& key) override;
    /** Places the six boxes: devices and channels at the top, scale and key at the bottom. */
    void resized() override;

    /** Forwards key presses that bubble up from child controls to keyPressed(). */
    bool keyPressed (const juce::KeyPress& key, juce::Component* originatingComponent) override;
    /** Queues a message from an input; called on the MIDI input thread. */
    void handleIncomingMidiMessage (juce::MidiInput* source, const juce::MidiMessage& message) override;
    /** Acts on the queued messages, on the message thread. */
    void handleAsyncUpdate() override;

    /** Enables the MIDI input with this identifier and listens to it, as well as to those chosen before. */
    void setMidiInput (const juce::String& identifier);
    /** Opens the MIDI output with this identifier in place of the current one. */
    void setMidiOutput (const juce::String& identifier);
    /** Sends a Note On now and its Note Off 100 ms later on the open output, if there is one. */
    void sendNoteOnMessage (int noteNumber, float velocity) override;

    /** Sets the channel (1 to 16) whose incoming notes and controllers are acted on. */
    void setMidiInputChannel (int channel);
    /** Sets the channel (1 to 16) of the notes sent. */
    void setMidiOutputChannel (int channel);

    Instrument& getInstrument() noexcept { return instrument; }
    Physics::KelvorWorld& getWorld() noexcept { return instrument.getWorld(); }
    NoteStrategy& getNoteStrategy() noexcept { return instrument.getNoteStrategy(); }
    InformationScreen& getInformationScreen() noexcept { return informationScreen; }
    int getMidiInputChannel() const noexcept { return instrument.getMidiInputChannel(); }
    int getMidiOutputChannel() const noexcept;

    /** The six boxes, in the order in which they are declared. */
    std::array<ComboBoxWithLabel*, 6> getBoxes() noexcept;

    static constexpr int editorSize = 500;
    static constexpr float pixelsPerWorldUnit = Instrument::pixelsPerWorldUnit;
    static constexpr auto informationTitle = "Kelvor Information";
    /** What the two device boxes say in a host. */
    static constexpr auto routedByHostText = "Routed by the host";

private:
    // In a host, the processor's; first, so that it exists before anything below uses it.
    HostedInstrument* const hostedInstrument;
    // In the standalone, this editor's own: built first and destroyed last.
    const std::unique_ptr<Instrument> ownInstrument;
    Instrument& instrument;
    // Held while the instrument is touched: in a host, its world ticks on another thread.
    juce::CriticalSection ownInstrumentLock;
    juce::CriticalSection& instrumentLock;
    MidiDevices& midiDevices;
    juce::CriticalSection pendingMessagesLock;
    juce::Array<juce::MidiMessage> pendingMessages;
    std::unique_ptr<MidiInputDevices> deviceManager;
    // The devices each box lists, in item order: a choice opens the device its item names.
    juce::Array<juce::MidiDeviceInfo> listedMidiInputs;
    juce::Array<juce::MidiDeviceInfo> listedMidiOutputs;
    ComboBoxWithLabel midiInputBox { "Midi in" };
    ComboBoxWithLabel midiInputChannelBox { "Channel" };
    ComboBoxWithLabel midiOutputBox { "Midi out" };
    ComboBoxWithLabel midiOutputChannelBox { "Channel" };
    ComboBoxWithLabel scaleBox { "Scale" };
    ComboBoxWithLabel keyBox { "Key" };
    InformationScreen informationScreen;
    std::unique_ptr<NoteOutput> midiOutput;
    int midiOutputChannel = 1;
    // The host's window would otherwise give the keyboard focus to its own "Options" button.
    KeyboardFocusKeeper keyboardFocusKeeper { *this };

    void fillDeviceBox (ComboBoxWithLabel& box, juce::Array<juce::MidiDeviceInfo>& listed, const juce::Array<juce::MidiDeviceInfo>& devices, const juce::String& textWhenEmpty);
    void fillChannelBoxes();
    void fillScaleBox();
    void fillKeyBox();

    void midiInputChosen();
    void midiOutputChosen();
    void scaleChosen();
    void keyChosen();

    void showInformation();
    void showHostRouting();
    void showHostedSettings();
    /** In a host: the world ticks elsewhere, so the window repaints on a clock of its own, and
        shows settings that a project loaded meanwhile has changed. */
    void timerCallback() override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KelvorAudioProcessorEditor)
};
