#pragma once

#include "StandaloneInstrument.h"

#include <ui/ComboBoxWithLabel.h>
#include <ui/WindowControls.h>

/** The standalone's "Midi in" and "Midi out" boxes: the devices present when the window opened,
    in the system's order ("Midi out" ending with the built-in sound), each choice opening the
    device its item names. */
class DeviceBoxes final : public WindowControls
{
public:
    explicit DeviceBoxes (StandaloneInstrument& instrument);

    std::array<juce::Component*, 2> getComponents() noexcept override { return { &midiInputBox, &midiOutputBox }; }
    /** Shows the output the instrument took up itself (the built-in sound kept from the last run). */
    void settingsChanged() override;

private:
    StandaloneInstrument& instrument;
    // The devices each box lists, in item order.
    juce::Array<juce::MidiDeviceInfo> listedMidiInputs;
    juce::Array<juce::MidiDeviceInfo> listedMidiOutputs;
    ComboBoxWithLabel midiInputBox { "Midi in" };
    ComboBoxWithLabel midiOutputBox { "Midi out" };

    static void fill (ComboBoxWithLabel& box, juce::Array<juce::MidiDeviceInfo>& listed, const juce::Array<juce::MidiDeviceInfo>& devices, const juce::String& textWhenEmpty, const std::function<bool (const juce::String&)>& canChoose);
};
