#pragma once

#include <app/MidiDevices.h>

#include <condition_variable>
#include <mutex>

/** MIDI devices that exist only in this process. Outputs behave as JUCE's do (a background
    thread writes each queued message when its time comes and drops the rest when stopped) and
    record everything they write, with the time it would have reached the wire. */
class LoopbackMidi final : public MidiDevices
{
public:
    struct WrittenMessage
    {
        juce::String deviceIdentifier;
        std::vector<juce::uint8> bytes;
        double dueMs;     // when it was meant to go out
        double writtenMs; // when the device thread wrote it
    };

    LoopbackMidi();
    ~LoopbackMidi() override;

    /** Makes an output appear in the device list; it can be opened from then on. */
    void addOutput (const juce::String& name, const juce::String& identifier);
    /** Makes an output disappear: it can no longer be opened, though an open one keeps working. */
    void removeOutput (const juce::String& identifier);

    juce::Array<juce::MidiDeviceInfo> getAvailableOutputs() override;
    std::unique_ptr<MidiOutputDevice> openOutput (const juce::String& identifier) override;

    /** Everything written so far, in the order it was written. */
    std::vector<WrittenMessage> getWrittenMessages() const;
    /** Only what was written to one device. */
    std::vector<WrittenMessage> getWrittenMessages (const juce::String& identifier) const;
    /** Waits until at least count messages have been written, or the timeout passes. */
    bool waitForWrittenMessages (size_t count, int timeoutMs) const;
    void clearWrittenMessages();

    /** How many outputs are open now. */
    int getNumOpenOutputs() const;

private:
    class Output;

    mutable std::mutex lock;
    mutable std::condition_variable written;
    juce::Array<juce::MidiDeviceInfo> outputs;
    std::vector<WrittenMessage> writtenMessages;
    int numOpenOutputs = 0;

    void recordWrite (const juce::String& identifier, const juce::MidiMessage& message, double dueMs);
    void outputClosed();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LoopbackMidi)
};
