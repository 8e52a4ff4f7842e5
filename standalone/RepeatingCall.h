#pragma once

#include <juce_events/juce_events.h>

/** Calls a function on the message thread every intervalMs, from the moment it is made until it goes. */
class RepeatingCall final : private juce::Timer
{
public:
    RepeatingCall (int intervalMs, std::function<void()> callToMake)
        : call (std::move (callToMake))
    {
        startTimer (intervalMs);
    }

    ~RepeatingCall() override { stopTimer(); }

private:
    std::function<void()> call;

    void timerCallback() override { call(); }

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RepeatingCall)
};
