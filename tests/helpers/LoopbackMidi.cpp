#include "LoopbackMidi.h"

#include <map>

/** One open loopback output: a time-ordered queue emptied by its own thread, as in JUCE's MidiOutput. */
class LoopbackMidi::Output final : public MidiOutputDevice
    , private juce::Thread
{
public:
    Output (LoopbackMidi& ownerToUse, const juce::String& identifierToUse)
        : Thread ("Loopback MIDI output")
        , owner (ownerToUse)
        , identifier (identifierToUse)
    {
    }

    ~Output() override
    {
        stopBackgroundThread();
        owner.outputClosed();
    }

    void startBackgroundThread() override { startThread (juce::Thread::Priority::high); }

    void stopBackgroundThread() override
    {
        stopThread (5000);
        const std::lock_guard<std::mutex> guard (queueLock);
        queue.clear();
    }

    void sendMessageNow (const juce::MidiMessage& message) override
    {
        owner.recordWrite (identifier, message, juce::Time::getMillisecondCounterHiRes());
    }

    void sendBlockOfMessages (const juce::MidiBuffer& buffer, double millisecondCounterToStartAt, double samplesPerSecondForBuffer) override
    {
        // As JUCE's output: only a running thread sends queued messages.
        jassert (isThreadRunning());

        {
            const std::lock_guard<std::mutex> guard (queueLock);

            for (const auto metadata : buffer)
                queue.emplace (millisecondCounterToStartAt + metadata.samplePosition * 1000.0 / samplesPerSecondForBuffer, metadata.getMessage());
        }

        notify();
    }

private:
    LoopbackMidi& owner;
    const juce::String identifier;
    std::mutex queueLock;
    // Equal times keep their order of arrival, as in JUCE's queue.
    std::multimap<double, juce::MidiMessage> queue;

    void run() override
    {
        while (! threadShouldExit())
        {
            double dueMs = 0.0;
            juce::MidiMessage message;
            auto waitMs = 500.0;

            {
                const std::lock_guard<std::mutex> guard (queueLock);

                if (! queue.empty())
                {
                    const auto now = juce::Time::getMillisecondCounterHiRes();
                    dueMs = queue.begin()->first;

                    if (dueMs <= now)
                    {
                        message = queue.begin()->second;
                        queue.erase (queue.begin());
                        waitMs = -1.0;
                    }
                    else
                    {
                        waitMs = dueMs - now;
                    }
                }
            }

            if (waitMs >= 0.0)
            {
                wait (juce::jmax (1, (int) std::ceil (waitMs)));
                continue;
            }

            // JUCE's thread drops what comes more than 200 ms late.
            if (dueMs > juce::Time::getMillisecondCounterHiRes() - 200.0)
                owner.recordWrite (identifier, message, dueMs);
        }
    }

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Output)
};

LoopbackMidi::LoopbackMidi() = default;

LoopbackMidi::~LoopbackMidi()
{
    jassert (getNumOpenOutputs() == 0);
}

void LoopbackMidi::addOutput (const juce::String& name, const juce::String& identifier)
{
    const std::lock_guard<std::mutex> guard (lock);
    outputs.add ({ name, identifier });
}

void LoopbackMidi::removeOutput (const juce::String& identifier)
{
    const std::lock_guard<std::mutex> guard (lock);
    outputs.removeIf ([&] (const auto& info)
                      { return info.identifier == identifier; });
}

juce::Array<juce::MidiDeviceInfo> LoopbackMidi::getAvailableOutputs()
{
    const std::lock_guard<std::mutex> guard (lock);
    return outputs;
}

std::unique_ptr<MidiOutputDevice> LoopbackMidi::openOutput (const juce::String& identifier)
{
    {
        const std::lock_guard<std::mutex> guard (lock);

        if (identifier.isEmpty() || ! std::any_of (outputs.begin(), outputs.end(), [&] (const auto& info)
                                                   { return info.identifier == identifier; }))
            return nullptr;

        ++numOpenOutputs;
    }

    return std::make_unique<Output> (*this, identifier);
}

void LoopbackMidi::recordWrite (const juce::String& identifier, const juce::MidiMessage& message, double dueMs)
{
    const auto writtenMs = juce::Time::getMillisecondCounterHiRes();
    const auto* data = message.getRawData();

    {
        const std::lock_guard<std::mutex> guard (lock);
        writtenMessages.push_back ({ identifier, { data, data + message.getRawDataSize() }, dueMs, writtenMs });
    }

    written.notify_all();
}

void LoopbackMidi::outputClosed()
{
    const std::lock_guard<std::mutex> guard (lock);
    --numOpenOutputs;
}

std::vector<LoopbackMidi::WrittenMessage> LoopbackMidi::getWrittenMessages() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return writtenMessages;
}

std::vector<LoopbackMidi::WrittenMessage> LoopbackMidi::getWrittenMessages (const juce::String& identifier) const
{
    std::vector<WrittenMessage> forDevice;

    for (const auto& message : getWrittenMessages())
        if (message.deviceIdentifier == identifier)
            forDevice.push_back (message);

    return forDevice;
}

bool LoopbackMidi::waitForWrittenMessages (size_t count, int timeoutMs) const
{
    std::unique_lock<std::mutex> guard (lock);
    return written.wait_for (guard, std::chrono::milliseconds (timeoutMs), [&]
                             { return writtenMessages.size() >= count; });
}

void LoopbackMidi::clearWrittenMessages()
{
    const std::lock_guard<std::mutex> guard (lock);
    writtenMessages.clear();
}

int LoopbackMidi::getNumOpenOutputs() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return numOpenOutputs;
}
