#pragma once

#include "LiveInstrument.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <widgets/ComboBoxWithLabel.h>
#include <widgets/InformationScreen.h>
#include <widgets/KeyboardFocusKeeper.h>

/** The instrument's window content: it draws a live instrument, forwards the clicks and keys to
    it, and shows its six boxes. Where the instrument runs (the standalone's devices and timer, or
    a plug-in's host) is the instrument's affair. */
class KelvorAudioProcessorEditor final : public juce::AudioProcessorEditor
    , public juce::KeyListener
    , private LiveInstrument::Listener
{
public:
    /** Shows this instrument, which outlives the editor. */
    KelvorAudioProcessorEditor (juce::AudioProcessor& owner, LiveInstrument& instrumentToShow);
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

    LiveInstrument& getLiveInstrument() noexcept { return live; }
    Instrument& getInstrument() noexcept { return live.getInstrument(); }
    Physics::KelvorWorld& getWorld() noexcept { return getInstrument().getWorld(); }
    NoteStrategy& getNoteStrategy() noexcept { return getInstrument().getNoteStrategy(); }
    InformationScreen& getInformationScreen() noexcept { return informationScreen; }

    /** The six boxes, in the order in which they are declared. */
    std::array<ComboBoxWithLabel*, 6> getBoxes() noexcept;

    static constexpr int editorSize = 500;
    static constexpr float pixelsPerWorldUnit = Instrument::pixelsPerWorldUnit;
    static constexpr auto informationTitle = "Kelvor Information";
    /** What the two device boxes say where a host routes the MIDI. */
    static constexpr auto routedByHostText = "Routed by the host";

    /** Where a host routes the MIDI: the "Clock" box and the line that says which clock runs. */
    ComboBoxWithLabel& getClockBox() noexcept { return clockBox; }
    juce::String getClockLine() const { return clockLine.getText(); }

private:
    LiveInstrument& live;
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
    // Where a host routes the MIDI, these stand where the device boxes would.
    ComboBoxWithLabel clockBox { "Clock" };
    juce::Label clockLine;
    // The host's window would otherwise give the keyboard focus to its own "Options" button.
    KeyboardFocusKeeper keyboardFocusKeeper { *this };

    void fillDeviceBoxes (MidiDeviceChoice& devices);
    void fillDeviceBox (ComboBoxWithLabel& box, juce::Array<juce::MidiDeviceInfo>& listed, const juce::Array<juce::MidiDeviceInfo>& devices, const juce::String& textWhenEmpty, const std::function<bool (const juce::String&)>& canChoose);
    void showHostRouting();
    void showClock();
    void fillChannelBoxes();
    void showSettings (juce::NotificationType scaleNotification);

    void midiInputChosen();
    void midiOutputChosen();
    void scaleChosen();
    void keyChosen();

    void showInformation();

    void instrumentChanged() override;
    void settingsChanged() override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KelvorAudioProcessorEditor)
};
