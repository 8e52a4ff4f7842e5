#include "SystemMidiDevices.h"

namespace
{
class SystemMidiOutput final : public MidiOutputDevice
{
public:
    explicit SystemMidiOutput (std::unique_ptr<juce::MidiOutput> openedOutput)
        : output (std::move (openedOutput))
    {
    }

    void startBackgroundThread() override { output->startBackgroundThread(); }
    void stopBackgroundThread() override { output->stopBackgroundThread(); }
    void sendMessageNow (const juce::MidiMessage& message) override { output->sendMessageNow (message); }

    void sendBlockOfMessages (const juce::MidiBuffer& buffer, double millisecondCounterToStartAt, double samplesPerSecondForBuffer) override
    {
        output->sendBlockOfMessages (buffer, millisecondCounterToStartAt, samplesPerSecondForBuffer);
    }

private:
    std::unique_ptr<juce::MidiOutput> output;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SystemMidiOutput)
};
/** The editor's own device manager, never initialised for audio, used only for MIDI inputs. */
class SystemMidiInputs final : public MidiInputDevices
{
public:
    SystemMidiInputs() = default;

    bool isMidiInputDeviceEnabled (const juce::String& identifier) const override
    {
        return deviceManager.isMidiInputDeviceEnabled (identifier);
    }

    void setMidiInputDeviceEnabled (const juce::String& identifier, bool enabled) override
    {
        deviceManager.setMidiInputDeviceEnabled (identifier, enabled);
    }

    void addMidiInputDeviceCallback (const juce::String& identifier, juce::MidiInputCallback* callback) override
    {
        deviceManager.addMidiInputDeviceCallback (identifier, callback);
    }

    void removeMidiInputDeviceCallback (const juce::String& identifier, juce::MidiInputCallback* callback) override
    {
        deviceManager.removeMidiInputDeviceCallback (identifier, callback);
    }

private:
    juce::AudioDeviceManager deviceManager;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SystemMidiInputs)
};
} // namespace

juce::Array<juce::MidiDeviceInfo> SystemMidiDevices::getAvailableInputs()
{
    return juce::MidiInput::getAvailableDevices();
}

std::unique_ptr<MidiInputDevices> SystemMidiDevices::createInputDevices()
{
    return std::make_unique<SystemMidiInputs>();
}

juce::Array<juce::MidiDeviceInfo> SystemMidiDevices::getAvailableOutputs()
{
    return juce::MidiOutput::getAvailableDevices();
}

std::unique_ptr<MidiOutputDevice> SystemMidiDevices::openOutput (const juce::String& identifier)
{
    if (auto output = juce::MidiOutput::openDevice (identifier))
        return std::make_unique<SystemMidiOutput> (std::move (output));

    return nullptr;
}

SystemMidiDevices& SystemMidiDevices::getInstance()
{
    static SystemMidiDevices instance;
    return instance;
}
