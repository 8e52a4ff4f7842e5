/*
 * Holds one chosen output and a list of chosen inputs, and matches them against the devices
 * present. Each choice carries a flag saying whether it was there at the last look, so follow
 * reports a departure or a return once and not at every call. An absent choice stays in place and
 * is awaited. For the settings, choices become text values without identifiers, and those values
 * are looked up again among the devices present when they are read back.
 */
#include "DeviceChoices.h"

#include "BuiltInSound.h"
#include "MidiDevices.h"

#include <algorithm>

namespace
{
juce::String valueOf (const juce::MidiDeviceInfo& device)
{
    if (device.identifier == BuiltInSound::identifier)
        return DeviceChoices::builtInSoundValue;

    if (device.identifier == OwnPort::identifier)
        return DeviceChoices::ownPortValue;

    // The prefix keeps device names apart from the fixed values: a device called "own port"
    // becomes "device:own port".
    return "device:" + device.name;
}

bool isDevice (const juce::MidiDeviceInfo& device)
{
    return device.identifier != BuiltInSound::identifier && device.identifier != OwnPort::identifier;
}

// Of several devices with the same name, the first one present is returned.
std::optional<juce::MidiDeviceInfo> findByValue (const juce::String& value, const juce::Array<juce::MidiDeviceInfo>& present)
{
    for (const auto& device : present)
        if (valueOf (device) == value)
            return device;

    return std::nullopt;
}
} // namespace

void DeviceChoices::outputChosen (const std::optional<juce::MidiDeviceInfo>& chosen)
{
    output.reset();

    if (chosen)
        output = Followed { *chosen };
}

void DeviceChoices::inputChosen (const juce::MidiDeviceInfo& input)
{
    // An identifier is added only once, so follow does not report the same input twice.
    for (const auto& chosen : inputs)
        if (chosen.device.identifier == input.identifier)
            return;

    inputs.push_back ({ input });
}

std::vector<DeviceChoices::Change> DeviceChoices::follow (const juce::Array<juce::MidiDeviceInfo>& outputsNow, const juce::Array<juce::MidiDeviceInfo>& inputsNow)
{
    std::vector<Change> changes;

    if (output)
        if (const auto change = follow (*output, outputsNow, true))
            changes.push_back (*change);

    for (auto& input : inputs)
        if (const auto change = follow (input, inputsNow, false))
            changes.push_back (*change);

    return changes;
}

// Updates the choice in place and returns what happened, if anything. For example, a choice
// "Piano" at identifier "a" that is now found only at "b" moves to "b", and the change says it is
// back, with "a" as the previous identifier. This happens even if no look ever found it absent.
std::optional<DeviceChoices::Change> DeviceChoices::follow (Followed& chosen, const juce::Array<juce::MidiDeviceInfo>& present, bool isOutput)
{
    // Where it was, if it is still there; otherwise the first device of its name.
    const juce::MidiDeviceInfo* found = nullptr;

    // Equality covers name and identifier, so another device that has taken over the old
    // identifier does not match.
    for (const auto& device : present)
        if (device == chosen.device)
            found = &device;

    for (const auto& device : present)
        if (found == nullptr && device.name == chosen.device.name)
            found = &device;

    if (found == nullptr)
    {
        // The departure was already reported, so nothing is new.
        if (! chosen.present)
            return std::nullopt;

        // Only the flag changes; the device is kept, as its name is needed to recognise it later.
        chosen.present = false;
        return Change { isOutput, false, chosen.device, chosen.device.identifier };
    }

    // Under another identifier it is another port of the system's: it went, and came back.
    if (chosen.present && found->identifier == chosen.device.identifier)
        return std::nullopt;

    // Copied before the device is overwritten. For one that returns to its old place, it equals
    // the new identifier.
    const auto previous = chosen.device.identifier;
    chosen.present = true;
    chosen.device = *found;
    return Change { isOutput, true, chosen.device, previous };
}

// Absent devices count as well, since their return is a change to be noticed.
bool DeviceChoices::followsADevice() const
{
    return (output && isDevice (output->device)) || std::any_of (inputs.begin(), inputs.end(), [] (const Followed& input)
                                                                 { return isDevice (input.device); });
}

std::optional<juce::MidiDeviceInfo> DeviceChoices::getOutput() const
{
    if (output)
        return output->device;

    return std::nullopt;
}

std::optional<juce::MidiDeviceInfo> DeviceChoices::getLastInput() const
{
    if (inputs.empty())
        return std::nullopt;

    return inputs.back().device;
}

void DeviceChoices::keepIn (juce::PropertySet& settings) const
{
    if (output)
        settings.setValue (outputSetting, valueOf (output->device));
    else
        settings.removeValue (outputSetting);

    juce::StringArray values;

    // Absent inputs are written too, so a device that is unplugged at the time is not forgotten.
    for (const auto& input : inputs)
        values.add (valueOf (input.device));

    if (values.isEmpty())
        settings.removeValue (inputsSetting);
    else
        settings.setValue (inputsSetting, values.joinIntoString ("\n"));
}

DeviceChoices::Kept DeviceChoices::keptIn (const juce::PropertySet& settings, const juce::Array<juce::MidiDeviceInfo>& outputsNow, const juce::Array<juce::MidiDeviceInfo>& inputsNow)
{
    Kept kept;
    kept.output = findByValue (settings.getValue (outputSetting), outputsNow);

    // Two kept inputs of the same name both find the first such device, so it is added once.
    for (const auto& value : juce::StringArray::fromLines (settings.getValue (inputsSetting)))
        if (const auto input = findByValue (value, inputsNow))
            kept.inputs.addIfNotAlreadyThere (*input);

    return kept;
}
