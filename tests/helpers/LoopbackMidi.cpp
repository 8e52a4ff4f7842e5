/*
 * Carries MIDI between outputs, a log of written messages and inputs, all inside the process. Each
 * open output drains its timed queue on its own thread into recordWrite, which logs the message
 * and, if a patch cable is connected, feeds it to an input. One input thread takes the queued
 * input messages in order and hands each to every InputDevices, which passes it to its receivers.
 * The device lists, log, cables and counts are under lock, pending input is under inputQueueLock,
 * and deliveryLock keeps the set of InputDevices fixed during a delivery. Outputs and InputDevices
 * refer back to the LoopbackMidi, so they must be destroyed first.
 */
#include "LoopbackMidi.h"

#include <map>
#include <standalone/TimedMidiSender.h>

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
        // The thread uses the queue and the owner, so it has to end before the members go and
        // before the owner counts this output as closed.
        stopBackgroundThread();
        owner.outputClosed();
    }

    void startBackgroundThread() override { startThread (juce::Thread::Priority::high); }

    void stopBackgroundThread() override
    {
        stopThread (5000);
        const std::lock_guard<std::mutex> guard (queueLock);
        // Whatever was not yet due is discarded, so a later restart does not send it.
        queue.clear();
    }

    void sendMessageNow (const juce::MidiMessage& message) override
    {
        // Bypasses the queue and writes on the caller's thread, so it can overtake messages
        // already queued. The due time is simply the present.
        owner.recordWrite (identifier, message, juce::Time::getMillisecondCounterHiRes());
    }

    void sendBlockOfMessages (const juce::MidiBuffer& buffer, double millisecondCounterToStartAt, double samplesPerSecondForBuffer) override
    {
        // As JUCE's output: only a running thread sends queued messages.
        jassert (isThreadRunning());

        {
            // Positions in the buffer become absolute times in milliseconds: position 480 at 48000
            // samples per second, starting at 1000 ms, is due at 1010 ms.
            const std::lock_guard<std::mutex> guard (queueLock);

            for (const auto metadata : buffer)
                queue.emplace (millisecondCounterToStartAt + metadata.samplePosition * 1000.0 / samplesPerSecondForBuffer, metadata.getMessage());
        }

        // Counts messages as they are queued, not as they are written, and withdraw() does not
        // lower it.
        owner.queuedMessages += buffer.getNumEvents();

        // The thread may be sleeping until a later message or for its idle 500 ms, and the new one
        // may be due sooner.
        notify();
    }

    void withdraw (const juce::MidiMessage& message, double dueMs) override
    {
        const std::lock_guard<std::mutex> guard (queueLock);

        // Reaches only messages still queued: one that the thread has already taken out will be
        // written.
        TimedMidiSender::withdrawFrom (queue, message, dueMs);
    }

private:
    LoopbackMidi& owner;
    const juce::String identifier;
    std::mutex queueLock;
    // Equal times keep their order of arrival, as in JUCE's queue.
    std::multimap<double, juce::MidiMessage> queue;

    void run() override
    {
        // Each pass takes at most one due message under the lock and writes it after releasing the
        // lock, so senders are not blocked by the write. A negative waitMs marks that a message
        // was taken; otherwise it is the time to sleep.
        while (! threadShouldExit())
        {
            double dueMs = 0.0;
            juce::MidiMessage message;
            auto waitMs = 500.0;

            {
                const std::lock_guard<std::mutex> guard (queueLock);

                if (owner.outputsHeld)
                {
                    // While outputs are held the queue is left as it is, and the hold is looked at
                    // again every millisecond.
                    waitMs = 1.0;
                }
                else if (! queue.empty())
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
                // Rounded up so that the thread does not wake just short of the due time: 2.4 ms
                // waits 3. Any wake-up goes back to the top, where the exit flag and the front of
                // the queue are read afresh.
                wait (juce::jmax (1, (int) std::ceil (waitMs)));
                continue;
            }

            // JUCE's thread drops what comes more than 200 ms late.
            if (! owner.dropsLateMessages || dueMs > juce::Time::getMillisecondCounterHiRes() - 200.0)
                owner.recordWrite (identifier, message, dueMs);
        }
    }

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Output)
};

/** One editor's enabled inputs and registered receivers, with the rules of JUCE's device manager. */
class LoopbackMidi::InputDevices final : public MidiInputDevices
{
public:
    explicit InputDevices (LoopbackMidi& ownerToUse)
        : owner (ownerToUse)
    {
        const std::lock_guard<std::mutex> guard (owner.deliveryLock);
        owner.inputDevices.push_back (this);
    }

    ~InputDevices() override
    {
        // Waits for a delivery in progress: once this returns no receiver here is called again.
        const std::lock_guard<std::mutex> guard (owner.deliveryLock);
        owner.inputDevices.erase (std::find (owner.inputDevices.begin(), owner.inputDevices.end(), this));
    }

    bool isMidiInputDeviceEnabled (const juce::String& identifier) const override
    {
        const juce::ScopedLock guard (callbackLock);
        return enabled.contains (identifier);
    }

    void setMidiInputDeviceEnabled (const juce::String& identifier, bool shouldBeEnabled) override
    {
        const juce::ScopedLock guard (callbackLock);

        // Enabling an input that is not present does nothing. Disabling keeps the registered
        // callbacks, so they receive again once the input is enabled again.
        if (! shouldBeEnabled)
            enabled.removeString (identifier);
        else if (owner.isInputPresent (identifier))
            enabled.addIfNotAlreadyThere (identifier);
    }

    void addMidiInputDeviceCallback (const juce::String& identifier, juce::MidiInputCallback* callback) override
    {
        // Removing the same pair first keeps a repeated registration from delivering each message
        // twice.
        removeMidiInputDeviceCallback (identifier, callback);
        const juce::ScopedLock guard (callbackLock);

        // An empty identifier registers for every enabled input. A named input must be enabled
        // beforehand, or the registration is dropped without notice.
        if (identifier.isEmpty() || enabled.contains (identifier))
            callbacks.push_back ({ identifier, callback });
    }

    void removeMidiInputDeviceCallback (const juce::String& identifier, juce::MidiInputCallback* callback) override
    {
        const juce::ScopedLock guard (callbackLock);
        callbacks.erase (std::remove_if (callbacks.begin(), callbacks.end(), [&] (const auto& entry)
                                         { return entry.first == identifier && entry.second == callback; }),
                         callbacks.end());
    }

    /** Called on the input thread. */
    void deliver (const juce::String& identifier, const juce::MidiMessage& message)
    {
        // Held while the receivers run, so removing a callback from another thread waits until its
        // call has returned.
        const juce::ScopedLock guard (callbackLock);

        if (! enabled.contains (identifier) || message.isActiveSense())
            return;

        // A callback registered both for all inputs and for this one is called twice, once for
        // each entry.
        for (const auto& [registeredFor, callback] : callbacks)
        {
            if (registeredFor.isEmpty() || registeredFor == identifier)
            {
                ++owner.receiverCalls;
                callback->handleIncomingMidiMessage (nullptr, message);
            }
        }
    }

private:
    LoopbackMidi& owner;
    juce::CriticalSection callbackLock;
    juce::StringArray enabled;
    std::vector<std::pair<juce::String, juce::MidiInputCallback*>> callbacks;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InputDevices)
};

/** The thread on which every loopback input delivers its messages. */
class LoopbackMidi::InputThread final : public juce::Thread
{
public:
    explicit InputThread (LoopbackMidi& ownerToUse)
        : Thread ("Loopback MIDI input")
        , owner (ownerToUse)
    {
        startThread();
    }

    ~InputThread() override
    {
        signalThreadShouldExit();
        owner.inputQueueChanged.notify_all();
        stopThread (5000);
    }

private:
    LoopbackMidi& owner;

    void run() override
    {
        while (! threadShouldExit())
            owner.deliverNextInputMessage();
    }

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InputThread)
};

LoopbackMidi::LoopbackMidi()
    : inputThread (std::make_unique<InputThread> (*this))
{
}

LoopbackMidi::~LoopbackMidi()
{
    // The input thread ends first, so no delivery can be using the queue or the receivers while
    // the checks below run and the members are destroyed.
    inputThread.reset();
    jassert (getNumOpenOutputs() == 0);
    jassert (inputDevices.empty());
}

void LoopbackMidi::addInput (const juce::String& name, const juce::String& identifier)
{
    const std::lock_guard<std::mutex> guard (lock);
    inputs.add ({ name, identifier });
}

void LoopbackMidi::removeInput (const juce::String& identifier)
{
    const std::lock_guard<std::mutex> guard (lock);
    inputs.removeIf ([&] (const auto& info)
                     { return info.identifier == identifier; });
}

juce::Array<juce::MidiDeviceInfo> LoopbackMidi::getAvailableInputs()
{
    const std::lock_guard<std::mutex> guard (lock);
    return inputs;
}

bool LoopbackMidi::isInputPresent (const juce::String& identifier) const
{
    const std::lock_guard<std::mutex> guard (lock);
    // The instrument's own port counts as present although getAvailableInputs() lists it only if
    // it was added.
    return identifier == OwnPort::identifier || std::any_of (inputs.begin(), inputs.end(), [&] (const auto& info)
                                                             { return info.identifier == identifier; });
}

std::unique_ptr<MidiInputDevices> LoopbackMidi::createInputDevices()
{
    return std::make_unique<InputDevices> (*this);
}

void LoopbackMidi::sendFromInput (const juce::String& identifier, const juce::MidiMessage& message)
{
    {
        // The identifier is not checked here: a message for an input that nobody has enabled is
        // taken from the queue and reaches no receiver.
        const std::lock_guard<std::mutex> guard (inputQueueLock);
        inputQueue.emplace_back (identifier, message);
    }

    inputQueueChanged.notify_all();
}

void LoopbackMidi::deliverNextInputMessage()
{
    std::pair<juce::String, juce::MidiMessage> next;

    {
        std::unique_lock<std::mutex> guard (inputQueueLock);
        // The time limit lets the thread's loop look at its exit flag while no input arrives; a
        // wake-up with the queue still empty does not end the wait.
        inputQueueChanged.wait_for (guard, std::chrono::milliseconds (50), [this]
                                    { return ! inputQueue.empty(); });

        if (inputQueue.empty())
            return;

        next = inputQueue.front();
        inputQueue.pop_front();
        // Set under the same lock as the removal, so waitUntilInputIsDelivered() cannot see an
        // empty queue while its last message is still on its way.
        delivering = true;
    }

    {
        // The queue's lock is free by now, so a receiver may call sendFromInput(). It must not
        // create or destroy an InputDevices, which would take this same non-recursive mutex.
        const std::lock_guard<std::mutex> guard (deliveryLock);

        for (auto* devices : inputDevices)
            devices->deliver (next.first, next.second);
    }

    {
        const std::lock_guard<std::mutex> guard (inputQueueLock);
        delivering = false;
    }

    inputQueueChanged.notify_all();
}

size_t LoopbackMidi::getInputBacklog() const
{
    const std::lock_guard<std::mutex> guard (inputQueueLock);
    // The message being delivered at this moment is no longer counted.
    return inputQueue.size();
}

bool LoopbackMidi::waitUntilInputIsDelivered (int timeoutMs) const
{
    std::unique_lock<std::mutex> guard (inputQueueLock);
    // False if the time runs out first. Input that a receiver sends during its call is waited for
    // too, since it is queued before delivering is cleared.
    return inputQueueChanged.wait_for (guard, std::chrono::milliseconds (timeoutMs), [this]
                                       { return inputQueue.empty() && ! delivering; });
}

void LoopbackMidi::addOutput (const juce::String& name, const juce::String& identifier)
{
    const std::lock_guard<std::mutex> guard (lock);
    outputs.add ({ name, identifier });
}

void LoopbackMidi::removeOutput (const juce::String& identifier)
{
    const std::lock_guard<std::mutex> guard (lock);
    // Only takes the device off the list: an output already open on it keeps running and
    // recording.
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

        // The instrument's own port is made whenever it is asked for, as the system's would be.
        if (identifier != OwnPort::identifier && (identifier.isEmpty() || ! std::any_of (outputs.begin(), outputs.end(), [&] (const auto& info)
                                                                                         { return info.identifier == identifier; })))
            return nullptr;

        // The destructor of Output takes the first count back through outputClosed(), while the
        // second keeps growing: opening, closing and opening again gives one open output and two
        // openings.
        ++numOpenOutputs;
        ++numOutputOpenings;
    }

    // The thread is not running yet: startBackgroundThread() has to be called before blocks are
    // sent.
    return std::make_unique<Output> (*this, identifier);
}

void LoopbackMidi::recordWrite (const juce::String& identifier, const juce::MidiMessage& message, double dueMs)
{
    const auto writtenMs = juce::Time::getMillisecondCounterHiRes();
    const auto* data = message.getRawData();
    juce::String patchedInput;

    {
        const std::lock_guard<std::mutex> guard (lock);
        writtenMessages.push_back ({ identifier, { data, data + message.getRawDataSize() }, dueMs, writtenMs });

        // The cable is looked up under the lock but used after its release, so this lock is not
        // held while the input queue's is taken.
        if (const auto cable = patchCables.find (identifier); cable != patchCables.end())
            patchedInput = cable->second;
    }

    written.notify_all();

    if (patchedInput.isNotEmpty())
        sendFromInput (patchedInput, message);
}

void LoopbackMidi::connectOutputToInput (const juce::String& outputIdentifier, const juce::String& inputIdentifier)
{
    const std::lock_guard<std::mutex> guard (lock);
    // An output has one cable at most, and connecting it again replaces the input it led to.
    patchCables[outputIdentifier] = inputIdentifier;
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

    // Filters a copy made by the other overload, which does the locking; holding the lock here as
    // well would deadlock.
    for (const auto& message : getWrittenMessages())
        if (message.deviceIdentifier == identifier)
            forDevice.push_back (message);

    return forDevice;
}

bool LoopbackMidi::waitForWrittenMessages (size_t count, int timeoutMs) const
{
    std::unique_lock<std::mutex> guard (lock);
    // The count is the size of the whole log, for all devices since it was last emptied: with 3
    // messages logged, waiting for one more means passing 4.
    return written.wait_for (guard, std::chrono::milliseconds (timeoutMs), [&]
                             { return writtenMessages.size() >= count; });
}

void LoopbackMidi::clearWrittenMessages()
{
    const std::lock_guard<std::mutex> guard (lock);
    // Messages still queued in an output are not affected and appear in the log when written.
    writtenMessages.clear();
}

std::vector<LoopbackMidi::WrittenMessage> LoopbackMidi::takeWrittenMessages()
{
    const std::lock_guard<std::mutex> guard (lock);
    // Reading and emptying under one lock means a message written meanwhile lands in this result
    // or the next, neither lost nor seen twice.
    return std::exchange (writtenMessages, {});
}

int LoopbackMidi::getNumOpenOutputs() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return numOpenOutputs;
}

int LoopbackMidi::getNumOutputOpenings() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return numOutputOpenings;
}
