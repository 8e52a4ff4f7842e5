#include "SystemMidiDevices.h"

#include "TimedMidiSender.h"

namespace
{
class SystemMidiOutput final : public MidiOutputDevice
{
public:
    SystemMidiOutput (std::unique_ptr<juce::MidiOutput> openedOutput, SystemMidiDevices* ownedBy)
        : output (std::move (openedOutput))
        , owner (ownedBy)
    {
        if (owner != nullptr)
            owner->ownPortOpened (output->getIdentifier());
    }

    ~SystemMidiOutput() override
    {
        stopBackgroundThread();

        if (owner != nullptr)
            owner->ownPortClosed (output->getIdentifier());
    }

    // The framework's own thread drops a message it reaches more than 200 ms late, and a Note Off
    // dropped leaves its note sounding: this output's thread sends late what is late.
    void startBackgroundThread() override
    {
        sender = std::make_unique<TimedMidiSender> ([this] (const juce::MidiMessage& message)
                                                    { output->sendMessageNow (message); });
    }

    void stopBackgroundThread() override { sender.reset(); }

    void sendMessageNow (const juce::MidiMessage& message) override
    {
        // While the thread runs, through it: one thread writes the device, in the messages' order.
        if (sender != nullptr)
            sender->queueNow (message);
        else
            output->sendMessageNow (message);
    }

    void sendBlockOfMessages (const juce::MidiBuffer& buffer, double millisecondCounterToStartAt, double samplesPerSecondForBuffer) override
    {
        sender->queue (buffer, millisecondCounterToStartAt, samplesPerSecondForBuffer);
    }

    void withdraw (const juce::MidiMessage& message, double dueMs) override
    {
        if (sender != nullptr)
            sender->withdraw (message, dueMs);
    }

private:
    std::unique_ptr<juce::MidiOutput> output;
    // Set for the instrument's own port.
    SystemMidiDevices* const owner;
    std::unique_ptr<TimedMidiSender> sender;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SystemMidiOutput)
};

/** The editor's own device manager, never initialised for audio, used only for MIDI inputs; the
    instrument's own input port beside it. */
class SystemMidiInputs final : public MidiInputDevices
    , private juce::MidiInputCallback
{
public:
    explicit SystemMidiInputs (SystemMidiDevices& devices)
        : owner (devices)
    {
    }

    ~SystemMidiInputs() override { closeOwnPort(); }

    bool isMidiInputDeviceEnabled (const juce::String& identifier) const override
    {
        if (identifier == OwnPort::identifier)
            return ownPort != nullptr;

        return deviceManager.isMidiInputDeviceEnabled (identifier);
    }

    void setMidiInputDeviceEnabled (const juce::String& identifier, bool enabled) override
    {
        if (identifier != OwnPort::identifier)
            deviceManager.setMidiInputDeviceEnabled (identifier, enabled);
        else if (! enabled)
            closeOwnPort();
        else if (ownPort == nullptr)
            openOwnPort();
    }

    void addMidiInputDeviceCallback (const juce::String& identifier, juce::MidiInputCallback* callback) override
    {
        if (identifier != OwnPort::identifier)
            return deviceManager.addMidiInputDeviceCallback (identifier, callback);

        const juce::ScopedLock guard (ownPortLock);

        if (ownPort != nullptr)
            ownPortCallbacks.addIfNotAlreadyThere (callback);
    }

    void removeMidiInputDeviceCallback (const juce::String& identifier, juce::MidiInputCallback* callback) override
    {
        if (identifier != OwnPort::identifier)
            return deviceManager.removeMidiInputDeviceCallback (identifier, callback);

        const juce::ScopedLock guard (ownPortLock);
        ownPortCallbacks.removeAllInstancesOf (callback);
    }

private:
    SystemMidiDevices& owner;
    juce::AudioDeviceManager deviceManager;
    juce::CriticalSection ownPortLock;
    juce::Array<juce::MidiInputCallback*> ownPortCallbacks;
    std::unique_ptr<juce::MidiInput> ownPort;

    void openOwnPort()
    {
        ownPort = juce::MidiInput::createNewDevice (OwnPort::name, this);

        if (ownPort == nullptr)
            return;

        owner.ownPortOpened (ownPort->getIdentifier());
        ownPort->start();
    }

    void closeOwnPort()
    {
        if (ownPort == nullptr)
            return;

        // Stopped before the callbacks go: no message arrives for a receiver that has gone.
        ownPort->stop();
        owner.ownPortClosed (ownPort->getIdentifier());
        ownPort.reset();
        const juce::ScopedLock guard (ownPortLock);
        ownPortCallbacks.clear();
    }

    // Called on the MIDI input thread.
    void handleIncomingMidiMessage (juce::MidiInput* source, const juce::MidiMessage& message) override
    {
        // As the device manager does for a device: active sensing is no message to act on.
        if (message.isActiveSense())
            return;

        const juce::ScopedLock guard (ownPortLock);

        for (auto* callback : ownPortCallbacks)
            callback->handleIncomingMidiMessage (source, message);
    }

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SystemMidiInputs)
};
} // namespace

juce::Array<juce::MidiDeviceInfo> SystemMidiDevices::getAvailableInputs()
{
    return withoutOwnPorts (juce::MidiInput::getAvailableDevices());
}

std::unique_ptr<MidiInputDevices> SystemMidiDevices::createInputDevices()
{
    return std::make_unique<SystemMidiInputs> (*this);
}

juce::Array<juce::MidiDeviceInfo> SystemMidiDevices::getAvailableOutputs()
{
    return withoutOwnPorts (juce::MidiOutput::getAvailableDevices());
}

std::unique_ptr<MidiOutputDevice> SystemMidiDevices::openOutput (const juce::String& identifier)
{
    if (identifier == OwnPort::identifier)
    {
        if (auto port = juce::MidiOutput::createNewDevice (OwnPort::name))
            return std::make_unique<SystemMidiOutput> (std::move (port), this);

        return nullptr;
    }

    if (auto output = juce::MidiOutput::openDevice (identifier))
        return std::make_unique<SystemMidiOutput> (std::move (output), nullptr);

    return nullptr;
}

void SystemMidiDevices::ownPortOpened (const juce::String& systemIdentifier)
{
    const std::lock_guard<std::mutex> guard (ownPortsLock);
    ownPorts.add (systemIdentifier);
}

void SystemMidiDevices::ownPortClosed (const juce::String& systemIdentifier)
{
    const std::lock_guard<std::mutex> guard (ownPortsLock);
    ownPorts.removeString (systemIdentifier);
}

juce::Array<juce::MidiDeviceInfo> SystemMidiDevices::withoutOwnPorts (juce::Array<juce::MidiDeviceInfo> devices)
{
    // The instrument's own ports are its own entries, not devices: chosen as one, an own output
    // would feed its own input.
    const std::lock_guard<std::mutex> guard (ownPortsLock);
    devices.removeIf ([this] (const juce::MidiDeviceInfo& device)
                      { return ownPorts.contains (device.identifier); });
    return devices;
}

SystemMidiDevices& SystemMidiDevices::getInstance()
{
    static SystemMidiDevices instance;
    return instance;
}
