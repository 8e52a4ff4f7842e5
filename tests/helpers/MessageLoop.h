#pragma once

#include <juce_events/juce_events.h>

namespace juce
{
// The framework's own dispatch of one message on Linux and Windows, which its modal loops are
// made of. The programs are built without modal loops, so the tests pump messages with it.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

/** Lets the message loop run for this long, on the message thread: timers, asynchronous updates
    and notifications are delivered meanwhile. */
inline void runMessageLoopFor (int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + milliseconds;

    do
    {
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
    } while (juce::Time::getMillisecondCounterHiRes() < end);
}

/** Lets the message loop run until the condition holds, or the timeout passes; says which. */
template <typename Condition>
bool runMessageLoopUntil (Condition&& condition, int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + timeoutMs;

    while (! condition())
    {
        if (juce::Time::getMillisecondCounterHiRes() >= end)
            return false;

        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
    }

    return true;
}
