/*
 * Runs a real TimedMidiSender against a fake device that records what is written. Messages are
 * queued with times in the past, a minute ahead or for now, and the order in which they reach the
 * device is compared as signed note numbers. Since the sender writes from its own thread, tests
 * wait for a count of messages, or destroy the sender first and then read the record.
 */
#include <standalone/TimedMidiSender.h>

#include <future>
#include <gtest/gtest.h>

namespace
{
/** What the sender wrote, in order; with a gate, the first write waits until it opens. */
struct Device
{
    // Guards sent, which the sender's thread fills while a test waits on it.
    std::mutex lock;
    std::condition_variable changed;
    std::vector<juce::MidiMessage> sent;
    std::promise<void> gate;
    // Built from gate, so it must stay declared after it: members are initialised in order of
    // declaration.
    std::shared_future<void> gateOpen = gate.get_future().share();
    std::promise<void> firstWriteStarted;
    bool gated = false;

    TimedMidiSender::Send send()
    {
        // The function keeps a pointer to this device, so the device must outlive the sender; the
        // tests declare it first.
        return [this] (const juce::MidiMessage& message)
        {
            if (gated)
            {
                // Cleared before the wait so that later writes pass straight through; a second
                // set_value on the promise would throw. The wait comes before the lock is taken,
                // so a held write does not block readers of sent.
                gated = false;
                firstWriteStarted.set_value();
                gateOpen.wait();
            }

            const std::lock_guard<std::mutex> guard (lock);
            sent.push_back (message);
            changed.notify_all();
        };
    }

    /** Once count messages were sent, or, should some never come, after far longer than a send takes. */
    std::vector<juce::MidiMessage> waitForSent (size_t count)
    {
        std::unique_lock<std::mutex> guard (lock);
        changed.wait_for (guard, std::chrono::seconds (30), [&]
                          { return sent.size() >= count; });
        return sent;
    }
};

// MidiBuffer sorts by sample position, so events may be listed in any order.
juce::MidiBuffer bufferOf (std::initializer_list<std::pair<int, juce::MidiMessage>> events)
{
    juce::MidiBuffer buffer;

    for (const auto& [sample, message] : events)
        buffer.addEvent (message, sample);

    return buffer;
}

// A Note On gives its number and anything else the negative: 60 then -60 is a note begun and
// ended.
std::vector<int> notesOf (const std::vector<juce::MidiMessage>& messages)
{
    std::vector<int> notes;

    for (const auto& message : messages)
        notes.push_back ((message.isNoteOn() ? 1 : -1) * message.getNoteNumber());

    return notes;
}

constexpr double rate = 1000.0; // a sample a millisecond
} // namespace

TEST (TimedMidiSender, SendsWhatFellDueLongAgoLateInTheOrderOfItsTimes)
{
    Device device;
    TimedMidiSender sender (device.send());
    // A second ago, as after a stall: every message is far past the framework's 200 ms.
    const auto start = juce::Time::getMillisecondCounterHiRes() - 1000.0;
    sender.queue (bufferOf ({ { 0, juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100) }, { 100, juce::MidiMessage::noteOff (1, 60) }, { 50, juce::MidiMessage::noteOn (1, 62, (juce::uint8) 90) }, { 150, juce::MidiMessage::noteOff (1, 62) } }), start, rate);

    EXPECT_EQ (notesOf (device.waitForSent (4)), (std::vector<int> { 60, 62, -60, -62 }));
}

TEST (TimedMidiSender, QueuingNeverWaitsOnTheDeviceAndANowGoesAfterWhatIsDueBeforeWhatIsNot)
{
    Device device;
    // Set before the sender exists, so its thread cannot pass the gate first.
    device.gated = true;
    auto started = device.firstWriteStarted.get_future();
    TimedMidiSender sender (device.send());
    sender.queueNow (juce::MidiMessage::noteOn (1, 40, (juce::uint8) 100));
    started.wait();

    // The device holds the sender's thread in a write; queuing goes on regardless.
    const auto now = juce::Time::getMillisecondCounterHiRes();
    sender.queue (bufferOf ({ { 0, juce::MidiMessage::noteOn (1, 41, (juce::uint8) 100) }, { 100, juce::MidiMessage::noteOff (1, 41) } }), now - 500.0, rate);
    sender.queue (bufferOf ({ { 0, juce::MidiMessage::noteOff (1, 43) } }), now + 60000.0, rate);
    sender.queueNow (juce::MidiMessage::noteOff (1, 40));
    // The two messages for note 41, the Note Off a minute ahead and the one for now. The Note On
    // for 40 is already being written and no longer counts.
    EXPECT_EQ (sender.getNumQueued(), 4u);

    device.gate.set_value();
    EXPECT_EQ (notesOf (device.waitForSent (4)), (std::vector<int> { 40, 41, -41, -40 }));
    EXPECT_EQ (sender.getNumQueued(), 1u);
}

TEST (TimedMidiSender, StoppingSendsTheNoteOffsStillWaitingAndNoNoteOn)
{
    Device device;
    {
        TimedMidiSender sender (device.send());
        const auto later = juce::Time::getMillisecondCounterHiRes() + 60000.0;
        sender.queue (bufferOf ({ { 0, juce::MidiMessage::noteOn (1, 50, (juce::uint8) 100) }, { 100, juce::MidiMessage::noteOff (1, 50) } }), later, rate);
        sender.queue (bufferOf ({ { 0, juce::MidiMessage::noteOff (1, 52) } }), later - 30000.0, rate);
    }

    EXPECT_EQ (notesOf (device.sent), (std::vector<int> { -52, -50 }));
}

TEST (TimedMidiSender, AWithdrawnMessageNeverGoesOut)
{
    Device device;
    {
        TimedMidiSender sender (device.send());
        const auto later = juce::Time::getMillisecondCounterHiRes() + 60000.0;
        sender.queue (bufferOf ({ { 0, juce::MidiMessage::noteOff (1, 50) }, { 10, juce::MidiMessage::noteOff (1, 51) }, { 20, juce::MidiMessage::noteOff (1, 52) } }), later, rate);

        // The time must match the queued one: at 1000 samples a second, sample 10 is 10 ms after
        // later. Repeating the call below returns false, as the message is already gone.
        EXPECT_TRUE (sender.withdraw (juce::MidiMessage::noteOff (1, 51), later + 10.0));
        // Another time, another note or another channel takes nothing back.
        EXPECT_FALSE (sender.withdraw (juce::MidiMessage::noteOff (1, 50), later + 10.0));
        EXPECT_FALSE (sender.withdraw (juce::MidiMessage::noteOff (2, 52), later + 20.0));
        EXPECT_FALSE (sender.withdraw (juce::MidiMessage::noteOff (1, 51), later + 10.0));
        EXPECT_EQ (sender.getNumQueued(), 2u);
    }

    EXPECT_EQ (notesOf (device.sent), (std::vector<int> { -50, -52 }));
}
