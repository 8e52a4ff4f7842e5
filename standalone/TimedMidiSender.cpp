/*
 * Keeps MIDI messages in a multimap keyed by due time and hands them to a send callback from a
 * dedicated thread. Callers add or withdraw entries under one mutex, and each addition wakes the
 * thread, which looks again at the earliest entry. Destruction first ends the thread, then sends
 * what must still go out from the destroying thread.
 */
#include "TimedMidiSender.h"

#include <music/NoteMessages.h>

TimedMidiSender::TimedMidiSender (Send sendToUse)
    : Thread ("MIDI output")
    , send (std::move (sendToUse))
{
    startThread (juce::Thread::Priority::high);
}

TimedMidiSender::~TimedMidiSender()
{
    {
        const std::lock_guard<std::mutex> guard (queueLock);
        stopping = true;
    }

    queueChanged.notify_all();
    // Waits without limit for run() to see the flag and return; from then on the queue is read
    // here without the lock.
    stopThread (-1);

    // A Note Off still waiting belongs to a note that has started; a Note On that never went out
    // would start a note that nothing ends.
    for (const auto& [dueMs, message] : waiting)
        if (message.isNoteOff (true))
            send (message);
}

void TimedMidiSender::queue (const juce::MidiBuffer& buffer, double millisecondCounterToStartAt, double samplesPerSecondForBuffer)
{
    {
        const std::lock_guard<std::mutex> guard (queueLock);

        // Sample 480 at 48000 per second falls due 10 ms after the start.
        for (const auto metadata : buffer)
            waiting.emplace (millisecondCounterToStartAt + metadata.samplePosition * 1000.0 / samplesPerSecondForBuffer, metadata.getMessage());
    }

    queueChanged.notify_all();
}

void TimedMidiSender::queueNow (const juce::MidiMessage& message)
{
    {
        const std::lock_guard<std::mutex> guard (queueLock);
        // Equal times keep their order: after whatever fell due already, before what has not.
        waiting.emplace (juce::Time::getMillisecondCounterHiRes(), message);
    }

    queueChanged.notify_all();
}

bool TimedMidiSender::withdraw (const juce::MidiMessage& message, double dueMs)
{
    const std::lock_guard<std::mutex> guard (queueLock);
    return withdrawFrom (waiting, message, dueMs);
}

bool TimedMidiSender::withdrawFrom (std::multimap<double, juce::MidiMessage>& queue, const juce::MidiMessage& message, double dueMs)
{
    constexpr auto toleranceMs = 0.001;

    // For 250 ms this scans 249.999 to 250.001; only the first match goes, so an identical second
    // message stays queued.
    for (auto it = queue.lower_bound (dueMs - toleranceMs); it != queue.end() && it->first <= dueMs + toleranceMs; ++it)
    {
        if (NoteMessages::sameBytes (it->second, message))
        {
            queue.erase (it);
            return true;
        }
    }

    return false;
}

size_t TimedMidiSender::getNumQueued() const
{
    const std::lock_guard<std::mutex> guard (queueLock);
    return waiting.size();
}

void TimedMidiSender::run()
{
    std::unique_lock<std::mutex> guard (queueLock);

    while (! stopping)
    {
        if (waiting.empty())
        {
            queueChanged.wait (guard);
            continue;
        }

        const auto first = waiting.begin();
        const auto untilDueMs = first->first - juce::Time::getMillisecondCounterHiRes();

        if (untilDueMs > 0.0)
        {
            // Waiting releases the lock, and an earlier message may arrive meanwhile, so the loop
            // picks the first entry afresh.
            queueChanged.wait_for (guard, std::chrono::duration<double, std::milli> (untilDueMs));
            continue;
        }

        // Copied because erasing destroys the entry; from then on withdraw() no longer finds it.
        const auto message = first->second;
        waiting.erase (first);
        // The device is written without the lock: queuing never waits on it.
        guard.unlock();
        send (message);
        guard.lock();
    }
}
