/*
 * Passes only the latest transport change between threads: follow() stores tick and event before
 * releasing count, and next() acquires count before reading them. A change not taken up in time is
 * overwritten, not queued.
 */
#include "TransportChanges.h"

void TransportChanges::follow (Event newEvent, juce::int64 tick) noexcept
{
    if (newEvent == lastEvent)
        return;

    lastEvent = newEvent;
    eventTick.store (tick);
    event.store (newEvent);
    count.store (++published, std::memory_order_release);
}

std::optional<TransportChanges::Change> TransportChanges::next() const noexcept
{
    const auto number = count.load (std::memory_order_acquire);

    if (number == taken.load (std::memory_order_relaxed))
        return std::nullopt;

    return Change { event.load(), eventTick.load(), number };
}

void TransportChanges::restart() noexcept
{
    lastEvent = Event::stop;
    published = count.load();
    taken = published;
}
