#pragma once

#include <juce_events/juce_events.h>

/** The window's free clock: runs a tick every 60 ms on the message thread, from the moment it is
    made. The framework posts a timer's next call as soon as it is due, so ticks that overran would
    follow one another with no room for the window's clicks, keys and paints in between: after a
    tick longer than 45 ms the next one comes only minimumPauseMs after it ends. */
class TickTimer final : public juce::Timer
{
public:
    /** Starts ticking: the first tick comes one interval from now. */
    explicit TickTimer (std::function<void()> tickToRun);
    ~TickTimer() override;

    /** One tick; after one that overran, the next waits minimumPauseMs. */
    void timerCallback() override;

    /** When the next tick is due, in milliseconds from the end of one that took elapsedMs. */
    static int nextTickDelayMs (double elapsedMs) noexcept;

    /** A tick that overran leaves the window at least this long before the next one starts. */
    static constexpr int minimumPauseMs = 15;

private:
    std::function<void()> tick;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TickTimer)
};
