#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <optional>

/** What was chosen in the "Midi out" and "Midi in" boxes, followed as the system's devices come
    and go, and kept in the settings file by name (a device's identifier changes with the order in
    which the system finds it). Entries that are no device (the built-in sound, the own port) are
    in the lists as well, and never go. */
class DeviceChoices
{
public:
    /** A chosen device that went away, or came back, perhaps under another identifier. */
    struct Change
    {
        bool isOutput = false;
        bool isBack = false;
        juce::MidiDeviceInfo device;
        // Where it was before; for one that came back under another identifier, still open there.
        juce::String previousIdentifier;
    };

    /** The output chosen now, in place of any before; null forgets it. */
    void outputChosen (const std::optional<juce::MidiDeviceInfo>& output);
    /** An input chosen now, beside those chosen before. */
    void inputChosen (const juce::MidiDeviceInfo& input);

    /** What changed for the chosen devices, given the devices present now; where one came back,
        the choice follows it to its new identifier. */
    std::vector<Change> follow (const juce::Array<juce::MidiDeviceInfo>& outputsNow, const juce::Array<juce::MidiDeviceInfo>& inputsNow);

    /** Whether a device is chosen, present or awaited: only then can a choice change by itself. */
    bool followsADevice() const;

    /** The output chosen, present or not. */
    std::optional<juce::MidiDeviceInfo> getOutput() const;
    /** The input chosen last, present or not. */
    std::optional<juce::MidiDeviceInfo> getLastInput() const;

    /** Writes the choices into the settings, or removes them when there are none. */
    void keepIn (juce::PropertySet& settings) const;

    /** The choices kept in the settings, among the devices present now: the output, and the inputs
        in the order they were chosen; what is absent now is left out. */
    struct Kept
    {
        std::optional<juce::MidiDeviceInfo> output;
        juce::Array<juce::MidiDeviceInfo> inputs;
    };
    static Kept keptIn (const juce::PropertySet& settings, const juce::Array<juce::MidiDeviceInfo>& outputsNow, const juce::Array<juce::MidiDeviceInfo>& inputsNow);

    /** The settings' keys, and the values for the entries that are no device (a device is kept as
        "device:" and its name). */
    static constexpr auto outputSetting = "midiOutput";
    static constexpr auto inputsSetting = "midiInputs";
    static constexpr auto builtInSoundValue = "built-in sound";
    static constexpr auto ownPortValue = "own port";

private:
    struct Followed
    {
        juce::MidiDeviceInfo device;
        bool present = true;
    };

    std::optional<Followed> output;
    std::vector<Followed> inputs;

    static std::optional<Change> follow (Followed& chosen, const juce::Array<juce::MidiDeviceInfo>& present, bool isOutput);
};
