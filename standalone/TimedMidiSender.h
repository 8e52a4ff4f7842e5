#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>

/** Sends timed MIDI messages from a thread of its own, each at its time or, when the machine was
    held up past it, as soon as it can: a late message is sent late, never dropped, and every
    message goes out in the order of its time. Queuing never waits on the device. */
class TimedMidiSender final : private juce::Thread
{
public:
    /** Writes one message to the device; called on the sender's thread only. */
    using Send = std::function<void (const juce::MidiMessage&)>;

    /** Starts the thread, which sends through send. */
    explicit TimedMidiSender (Send send);

    /** Sends the Note Offs still queued at once (their notes started), drops the rest, and stops. */
    ~TimedMidiSender() override;

    /** Queues every event of the buffer at start + sample position / rate, in milliseconds of
        juce::Time::getMillisecondCounterHiRes; returns at once. */
    void queue (const juce::MidiBuffer& buffer, double millisecondCounterToStartAt, double samplesPerSecondForBuffer);

    /** Queues one message for now, after everything already due. */
    void queueNow (const juce::MidiMessage& message);

    /** A message queued for this time goes out no more; false if it is not waiting (gone out already). */
    bool withdraw (const juce::MidiMessage& message, double dueMs);

    /** Takes one message of these bytes due at this time (within a microsecond) out of a queue of timed messages. */
    static bool withdrawFrom (std::multimap<double, juce::MidiMessage>& queue, const juce::MidiMessage& message, double dueMs);

    /** How many messages wait to be sent. */
    size_t getNumQueued() const;

private:
    const Send send;
    mutable std::mutex queueLock;
    std::condition_variable queueChanged;
    // Equal times keep their order of arrival.
    std::multimap<double, juce::MidiMessage> waiting;
    bool stopping = false;

    void run() override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TimedMidiSender)
};
