#pragma once

#include "StandaloneInstrument.h"

#include <ui/ComboBoxWithLabel.h>
#include <ui/WindowControls.h>

/** The standalone's "Midi in" and "Midi out" boxes: the devices present, in the system's order
    ("Midi out" then the built-in sound, both then the instrument's own port), each choice opening
    the device its item names. The lists follow the system: they are looked at again when a box is
    opened, and the instrument tells of changes it finds on its own. */
class DeviceBoxes final : public WindowControls
    , private juce::MouseListener
{
public:
    explicit DeviceBoxes (StandaloneInstrument& instrument);
    ~DeviceBoxes() override;

    std::array<juce::Component*, 2> getComponents() noexcept override { return { &midiInputBox, &midiOutputBox }; }
    /** Lists the devices present now, and shows what the instrument has chosen. */
    void settingsChanged() override;

private:
    StandaloneInstrument& instrument;
    // The devices each box lists, in item order.
    juce::Array<juce::MidiDeviceInfo> listedMidiInputs;
    juce::Array<juce::MidiDeviceInfo> listedMidiOutputs;
    ComboBoxWithLabel midiInputBox { "Midi in" };
    ComboBoxWithLabel midiOutputBox { "Midi out" };

    // Comes before the box opens its list, which it does only once this has returned.
    void mouseDown (const juce::MouseEvent&) override;

    /** Fills the boxes with the devices the instrument last looked at, unless a box's list is open,
        and shows the choices. */
    void list (bool evenWhenOpen);
    static void fill (ComboBoxWithLabel& box, juce::Array<juce::MidiDeviceInfo>& listed, const juce::Array<juce::MidiDeviceInfo>& devices, const std::function<bool (const juce::String&)>& canChoose);
    static void show (ComboBoxWithLabel& box, const juce::Array<juce::MidiDeviceInfo>& listed, const std::optional<juce::MidiDeviceInfo>& chosen);
};
