#pragma once

#include "MidiDevices.h"

#include <mutex>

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

    /** A port of the instrument's own now exists, or no longer does: the lists leave it out. */
    void ownPortOpened (const juce::String& systemIdentifier);
    void ownPortClosed (const juce::String& systemIdentifier);

private:
    std::mutex ownPortsLock;
    juce::StringArray ownPorts;

    juce::Array<juce::MidiDeviceInfo> withoutOwnPorts (juce::Array<juce::MidiDeviceInfo> devices);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SystemMidiDevices)
};
