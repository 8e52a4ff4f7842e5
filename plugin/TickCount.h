#pragma once

#include <atomic>
#include <juce_core/juce_core.h>

/** How far the world's ticking thread has got: the last tick it ran, its own, and the same
    published for the audio thread. */
struct TickCount
{
    juce::int64 current = 0;
    std::atomic<juce::int64> done { 0 };

    /** The ticking thread's: the world stands at this tick now. */
    void restartAt (juce::int64 tick) noexcept
    {
        current = tick;
        done.store (tick, std::memory_order_release);
    }
};
