#include "DeviceBoxes.h"

namespace
{
juce::String identifierAt (const juce::Array<juce::MidiDeviceInfo>& devices, int index)
{
    return juce::isPositiveAndBelow (index, devices.size()) ? devices.getReference (index).identifier : juce::String();
}
} // namespace

DeviceBoxes::DeviceBoxes (StandaloneInstrument& instrumentToChooseFor)
    : instrument (instrumentToChooseFor)
{
    fill (midiInputBox, listedMidiInputs, instrument.getAvailableInputs(), "No Midi Inputs Enabled", [] (const juce::String&)
          { return true; });
    midiInputBox.comboBox.onChange = [this]
    { instrument.setMidiInput (identifierAt (listedMidiInputs, midiInputBox.comboBox.getSelectedItemIndex())); };

    fill (midiOutputBox, listedMidiOutputs, instrument.getAvailableOutputs(), "No Midi Outputs Enabled", [this] (const juce::String& identifier)
          { return instrument.canChooseOutput (identifier); });
    midiOutputBox.comboBox.onChange = [this]
    { instrument.setMidiOutput (identifierAt (listedMidiOutputs, midiOutputBox.comboBox.getSelectedItemIndex())); };

    settingsChanged();
}

void DeviceBoxes::fill (ComboBoxWithLabel& box, juce::Array<juce::MidiDeviceInfo>& listed, const juce::Array<juce::MidiDeviceInfo>& devices, const juce::String& textWhenEmpty, const std::function<bool (const juce::String&)>& canChoose)
{
    box.comboBox.setTextWhenNoChoicesAvailable (textWhenEmpty);
    listed = devices;

    for (auto i = 0; i < devices.size(); ++i)
    {
        box.comboBox.addItem (devices.getReference (i).name, i + 1);
        box.comboBox.setItemEnabled (i + 1, canChoose (devices.getReference (i).identifier));
    }
}

void DeviceBoxes::settingsChanged()
{
    if (const auto taken = instrument.getOutputTakenUp())
        for (auto i = 0; i < listedMidiOutputs.size(); ++i)
            if (listedMidiOutputs.getReference (i).identifier == *taken)
                midiOutputBox.comboBox.setSelectedItemIndex (i, juce::dontSendNotification);
}
