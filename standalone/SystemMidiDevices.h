#pragma once

#include "MidiDevices.h"

/** The real MIDI devices of the machine, through JUCE. */
class SystemMidiDevices final : public MidiDevices
{
public:
    SystemMidiDevices() = default;

    juce::Array<juce::MidiDeviceInfo> getAvailableInputs() override;
    std::unique_ptr<MidiInputDevices> createInputDevices() override;
    juce::Array<juce::MidiDeviceInfo> getAvailableOutputs() override;
    std::unique_ptr<MidiOutputDevice> openOutput (const juce::String& identifier) override;

    /** The one instance the application uses. */
    static SystemMidiDevices& getInstance();

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SystemMidiDevices)
};
