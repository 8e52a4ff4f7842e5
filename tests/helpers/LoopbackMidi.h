#pragma once

#include <standalone/MidiDevices.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>

/** MIDI devices that exist only in this process. Outputs behave as JUCE's do (a background
    thread writes each queued message when its time comes and drops the rest when stopped) and
    record everything they write, with the time it would have reached the wire. Inputs deliver
    what a test sends them from a background thread, as a real input's thread would, to every
    editor that enabled them, through the same registration rules as JUCE's device manager. The
    instrument's own port opens whenever asked for, in and out, under OwnPort::identifier. */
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

    /** Makes an input appear in the device list; it can be enabled from then on. */
    void addInput (const juce::String& name, const juce::String& identifier);
    /** Makes an input disappear: it can no longer be enabled, though an enabled one keeps working. */
    void removeInput (const juce::String& identifier);

    /** Queues a message from an input; the input thread delivers it to every editor that enabled the input. */
    void sendFromInput (const juce::String& identifier, const juce::MidiMessage& message);
    /** How many messages sent from inputs wait to be delivered. */
    size_t getInputBacklog() const;
    /** Waits until the input thread has delivered everything sent so far. */
    bool waitUntilInputIsDelivered (int timeoutMs) const;
    /** How many times an input has called a registered receiver so far. */
    int getNumReceiverCalls() const noexcept { return receiverCalls.load(); }

    juce::Array<juce::MidiDeviceInfo> getAvailableInputs() override;
    std::unique_ptr<MidiInputDevices> createInputDevices() override;

    /** Makes an output appear in the device list; it can be opened from then on. */
    void addOutput (const juce::String& name, const juce::String& identifier);
    /** Makes an output disappear: it can no longer be opened, though an open one keeps working. */
    void removeOutput (const juce::String& identifier);

    juce::Array<juce::MidiDeviceInfo> getAvailableOutputs() override;
    std::unique_ptr<MidiOutputDevice> openOutput (const juce::String& identifier) override;

    /** Wires an output back into an input, as a careless patch cable would: whatever the output
        writes, the input sends. */
    void connectOutputToInput (const juce::String& outputIdentifier, const juce::String& inputIdentifier);

    /** How many messages the outputs have been handed so far, written or still waiting. */
    int getNumQueuedMessages() const noexcept { return queuedMessages.load(); }

    /** Whether the outputs drop what their thread comes to more than 200 ms late, as JUCE's do.
        Off by default: a thread that a loaded machine held back is the machine's doing, not the
        instrument's, and a test's verdict must not depend on it. */
    void setDropsLateMessages (bool shouldDrop) noexcept { dropsLateMessages = shouldDrop; }

    /** Holds every output's thread, as a stalled machine would: what is queued waits, past its
        time, until released (or is dropped if its output closes first), while what is sent now
        goes at once. A message written while held was sent now. */
    void setOutputsHeld (bool shouldHold) noexcept { outputsHeld = shouldHold; }

    /** Everything written so far, in the order it was written. */
    std::vector<WrittenMessage> getWrittenMessages() const;
    /** Only what was written to one device. */
    std::vector<WrittenMessage> getWrittenMessages (const juce::String& identifier) const;
    /** Waits until at least count messages have been written, or the timeout passes. */
    bool waitForWrittenMessages (size_t count, int timeoutMs) const;
    void clearWrittenMessages();
    /** Everything written so far, leaving nothing behind. */
    std::vector<WrittenMessage> takeWrittenMessages();

    /** How many outputs are open now, and how many times one was opened. */
    int getNumOpenOutputs() const;
    int getNumOutputOpenings() const;

private:
    class Output;
    class InputDevices;
    class InputThread;

    mutable std::mutex lock;
    mutable std::condition_variable written;
    juce::Array<juce::MidiDeviceInfo> outputs;
    std::vector<WrittenMessage> writtenMessages;
    int numOpenOutputs = 0;
    int numOutputOpenings = 0;
    juce::Array<juce::MidiDeviceInfo> inputs;
    std::map<juce::String, juce::String> patchCables;

    // Held while one input message is handed to the editors, and while an editor's inputs come or go.
    std::mutex deliveryLock;
    std::vector<InputDevices*> inputDevices;

    mutable std::mutex inputQueueLock;
    mutable std::condition_variable inputQueueChanged;
    std::deque<std::pair<juce::String, juce::MidiMessage>> inputQueue;
    std::atomic<int> receiverCalls { 0 };
    std::atomic<int> queuedMessages { 0 };
    std::atomic<bool> dropsLateMessages { false };
    std::atomic<bool> outputsHeld { false };
    bool delivering = false;
    std::unique_ptr<InputThread> inputThread;

    bool isInputPresent (const juce::String& identifier) const;
    void deliverNextInputMessage();

    void recordWrite (const juce::String& identifier, const juce::MidiMessage& message, double dueMs);
    void outputClosed();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LoopbackMidi)
};
