/*
 * Keeps two combo boxes in step with the instrument. A user's choice goes from the item's index
 * through the listed devices to an identifier, which is handed to the instrument; in the other
 * direction the boxes are filled from the instrument's device lists and then show its choices.
 * Both directions rely on each listed array matching its box item for item, so the two are changed
 * together. Updates made by the code send no notification, so they are not taken for choices.
 */
#include "DeviceBoxes.h"

namespace
{
// With nothing selected the index is -1, which gives an empty identifier instead of a read outside
// the array.
juce::String identifierAt (const juce::Array<juce::MidiDeviceInfo>& devices, int index)
{
    return juce::isPositiveAndBelow (index, devices.size()) ? devices.getReference (index).identifier : juce::String();
}
} // namespace

DeviceBoxes::DeviceBoxes (StandaloneInstrument& instrumentToChooseFor)
    : instrument (instrumentToChooseFor)
{
    midiInputBox.comboBox.setTextWhenNoChoicesAvailable ("No Midi Inputs Enabled");
    midiInputBox.comboBox.onChange = [this]
    { instrument.setMidiInput (identifierAt (listedMidiInputs, midiInputBox.comboBox.getSelectedItemIndex())); };

    midiOutputBox.comboBox.setTextWhenNoChoicesAvailable ("No Midi Outputs Enabled");
    midiOutputBox.comboBox.onChange = [this]
    { instrument.setMidiOutput (identifierAt (listedMidiOutputs, midiOutputBox.comboBox.getSelectedItemIndex())); };

    // With the box's own children: a click on its text lands on the label inside it.
    for (auto* box : { &midiInputBox, &midiOutputBox })
        box->comboBox.addMouseListener (this, true);

    // The instrument looks at the devices first, because list only reads what it found last.
    instrument.followDevices();
    list (true);
}

DeviceBoxes::~DeviceBoxes()
{
    for (auto* box : { &midiInputBox, &midiOutputBox })
        box->comboBox.removeMouseListener (this);
}

void DeviceBoxes::mouseDown (const juce::MouseEvent&)
{
    // The box counts as open already, and builds its list from its items only after this.
    instrument.followDevices();
    list (true);
}

void DeviceBoxes::fill (ComboBoxWithLabel& box, juce::Array<juce::MidiDeviceInfo>& listed, const juce::Array<juce::MidiDeviceInfo>& devices, const std::function<bool (const juce::String&)>& canChoose)
{
    // An unchanged list is left alone, which keeps the items and the selection.
    if (devices == listed && box.comboBox.getNumItems() == devices.size())
        return;

    // Clearing drops the selection too, so show has to run after fill. With a notification,
    // onChange would pass an empty identifier to the instrument.
    box.comboBox.clear (juce::dontSendNotification);
    listed = devices;

    for (auto i = 0; i < devices.size(); ++i)
    {
        // Item IDs start at 1, since a combo box keeps 0 for no selection: the device at index 0
        // gets ID 1.
        box.comboBox.addItem (devices.getReference (i).name, i + 1);
        box.comboBox.setItemEnabled (i + 1, canChoose (devices.getReference (i).identifier));
    }
}

void DeviceBoxes::show (ComboBoxWithLabel& box, const juce::Array<juce::MidiDeviceInfo>& listed, const std::optional<juce::MidiDeviceInfo>& chosen)
{
    // A chosen device that is gone shows nothing until it is back.
    auto index = -1;

    for (auto i = 0; chosen && i < listed.size(); ++i)
        if (listed.getReference (i).identifier == chosen->identifier)
            index = i;

    // An index of -1 clears the selection.
    if (index != box.comboBox.getSelectedItemIndex())
        box.comboBox.setSelectedItemIndex (index, juce::dontSendNotification);
}

void DeviceBoxes::settingsChanged()
{
    // Does not ask the instrument to look at the devices again; its last findings are listed.
    list (false);
}

void DeviceBoxes::list (bool evenWhenOpen)
{
    // An open list is left as it is: it was filled when it opened.
    if (evenWhenOpen || ! midiInputBox.comboBox.isPopupActive())
        fill (midiInputBox, listedMidiInputs, instrument.getFollowedInputs(), [] (const juce::String&)
              { return true; });

    if (evenWhenOpen || ! midiOutputBox.comboBox.isPopupActive())
        fill (midiOutputBox, listedMidiOutputs, instrument.getFollowedOutputs(), [this] (const juce::String& identifier)
              { return instrument.canChooseOutput (identifier); });

    // The index is sought in what the box lists, which for an open box may be older than the
    // instrument's devices.
    show (midiInputBox, listedMidiInputs, instrument.getDeviceChoices().getLastInput());
    show (midiOutputBox, listedMidiOutputs, instrument.getDeviceChoices().getOutput());
}
