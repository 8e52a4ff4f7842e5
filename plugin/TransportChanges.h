#pragma once

#include <atomic>
#include <juce_core/juce_core.h>
#include <optional>

/** The starts and stops of the host's transport, from the audio thread to the world's ticking
    thread, when the world follows a setup. Each change is numbered; the ticking thread takes up the
    latest, and what the host sent under an older number than the one taken up is dropped. Without
    locks: the audio thread publishes, the ticking thread takes up. */
class TransportChanges final
{
public:
    enum class Event
    {
        stop,
        play,
        /** The free clock: no transport to follow, the world runs on. */
        runOn
    };

    struct Change
    {
        Event event;
        /** The ticks gone by when it came. */
        juce::int64 tick;
        juce::int64 number;
    };

    /** The audio thread's: what the transport does from this block on, at this tick; a change
        only when it differs from the last. */
    void follow (Event event, juce::int64 tick) noexcept;
    /** The audio thread's: the world follows no setup, so no change is published. */
    void ignore() noexcept { lastEvent = Event::runOn; }
    /** The audio thread's: the number of the last change published. */
    juce::int64 lastPublished() const noexcept { return published; }

    /** The ticking thread's: the latest change, if one has come since the last taken up. */
    std::optional<Change> next() const noexcept;
    /** The ticking thread's: the world acts on this change from now on. */
    void takeUp (juce::int64 number) noexcept { taken.store (number, std::memory_order_release); }
    /** The number of the change the world acts on now; any thread. */
    juce::int64 lastTakenUp() const noexcept { return taken.load (std::memory_order_acquire); }
    /** Whether the world acts on the last change published; any thread. */
    bool allTakenUp() const noexcept { return lastTakenUp() == count.load (std::memory_order_acquire); }

    /** Starts again stopped, with everything published taken up; while neither thread uses it. */
    void restart() noexcept;

private:
    std::atomic<Event> event { Event::stop };
    std::atomic<juce::int64> eventTick { 0 };
    // Set last, after the event and its tick.
    std::atomic<juce::int64> count { 0 };
    std::atomic<juce::int64> taken { 0 };
    // The audio thread's own.
    juce::int64 published = 0;
    Event lastEvent = Event::stop;
};
