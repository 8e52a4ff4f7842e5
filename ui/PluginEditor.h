#pragma once

#include "ComboBoxWithLabel.h"
#include "InformationScreen.h"
#include "KeyboardFocusKeeper.h"
#include "WindowControls.h"

#include <core/LiveInstrument.h>
#include <juce_audio_processors/juce_audio_processors.h>

/** The instrument's window content: it draws a live instrument, hands it the clicks and keys, and
    shows its boxes: the front-end's own two at the top left, the channels beside them, the scale
    and the key at the bottom. Where the instrument runs is the front-end's affair. */
class KelvorAudioProcessorEditor final : public juce::AudioProcessorEditor
    , public juce::KeyListener
    , private LiveInstrument::Listener
{
public:
    /** Shows this instrument, which outlives the window, with the front-end's controls. */
    KelvorAudioProcessorEditor (juce::AudioProcessor& owner, LiveInstrument& instrumentToShow, std::unique_ptr<WindowControls> controls);
    /** Shows this instrument, which goes with the window, with the front-end's controls. */
    KelvorAudioProcessorEditor (juce::AudioProcessor& owner, std::unique_ptr<LiveInstrument> instrumentToOwn, std::unique_ptr<WindowControls> controls);
    ~KelvorAudioProcessorEditor() override;

    /** A release inside the polygon drops a ball with a note of the current key and scale. */
    void mouseUp (const juce::MouseEvent& event) override;
    /** Draws the background, the ball count and the world. */
    void paint (juce::Graphics& g) override;
    /** Digits 3 to 9 rebuild the polygon, R spins it faster, I and D slide its edges, H shows the help. */
    bool keyPressed (const juce::KeyPress& key) override;
    /** Places the front-end's controls and the channels at the top, the scale and key at the bottom. */
    void resized() override;

    /** Forwards key presses that bubble up from child controls to keyPressed(). */
    bool keyPressed (const juce::KeyPress& key, juce::Component* originatingComponent) override;

    LiveInstrument& getLiveInstrument() noexcept { return live; }
    Instrument& getInstrument() noexcept { return live.getInstrument(); }
    Physics::KelvorWorld& getWorld() noexcept { return getInstrument().getWorld(); }
    NoteStrategy& getNoteStrategy() noexcept { return getInstrument().getNoteStrategy(); }
    InformationScreen& getInformationScreen() noexcept { return informationScreen; }
    WindowControls& getControls() noexcept { return *controls; }

    /** The boxes in the order of their places, row by row: the front-end's upper control, the
        input channel, its lower control, the output channel, the scale and the key. A place that
        holds no box is null. */
    std::array<ComboBoxWithLabel*, 6> getBoxes() noexcept;

    static constexpr int editorSize = Physics::viewSizeInPixels;
    static constexpr auto informationTitle = "Kelvor Information";

private:
    KelvorAudioProcessorEditor (juce::AudioProcessor& owner, std::unique_ptr<LiveInstrument>&& instrumentToOwn, LiveInstrument& instrumentToShow, std::unique_ptr<WindowControls>&& controls);

    // The instrument when the window owns it, then the one shown, then what shows the front-end's
    // choices: each goes after what uses it.
    std::unique_ptr<LiveInstrument> ownedInstrument;
    LiveInstrument& live;
    std::unique_ptr<WindowControls> controls;
    ComboBoxWithLabel midiInputChannelBox { "Channel" };
    ComboBoxWithLabel midiOutputChannelBox { "Channel" };
    ComboBoxWithLabel scaleBox { "Scale" };
    ComboBoxWithLabel keyBox { "Key" };
    InformationScreen informationScreen;
    // The host's window would otherwise give the keyboard focus to its own "Options" button.
    KeyboardFocusKeeper keyboardFocusKeeper { *this };

    void fillChannelBoxes();
    void showSettings (juce::NotificationType scaleNotification);
    void scaleChosen();
    void keyChosen();
    void showInformation();

    void instrumentChanged() override;
    void settingsChanged() override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KelvorAudioProcessorEditor)
};
