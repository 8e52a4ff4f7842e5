/*
 * Lists the MIDI outputs JUCE finds on the system and opens them by identifier. An opened
 * juce::MidiOutput is wrapped so that callers hold just the MidiOutputDevice interface.
 */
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
    // Never null: openOutput() builds the wrapper only around a device that did open, so the
    // methods above forward without a check.
    std::unique_ptr<juce::MidiOutput> output;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SystemMidiOutput)
};
} // namespace

juce::Array<juce::MidiDeviceInfo> SystemMidiDevices::getAvailableOutputs()
{
    return juce::MidiOutput::getAvailableDevices();
}

std::unique_ptr<MidiOutputDevice> SystemMidiDevices::openOutput (const juce::String& identifier)
{
    // A listed device can be gone by the time it is opened, so callers must expect null.
    if (auto output = juce::MidiOutput::openDevice (identifier))
        return std::make_unique<SystemMidiOutput> (std::move (output));

    return nullptr;
}

SystemMidiDevices& SystemMidiDevices::getInstance()
{
    // Built on the first call and shared by later ones.
    static SystemMidiDevices instance;
    return instance;
}
