#pragma once

#include <array>
#include <juce_core/juce_core.h>

/** A fixed queue from one thread to one other, without locks: the writer pushes, the reader looks
    at the oldest item and pops it. Nothing allocates. */
template <typename Item, int capacity>
class HandOverQueue final
{
public:
    /** The writer's: false, with nothing queued, when the queue is full. */
    bool push (const Item& item) noexcept
    {
        const auto scope = fifo.write (1);

        if (scope.blockSize1 == 0)
            return false;

        items[(size_t) scope.startIndex1] = item;
        return true;
    }

    /** The reader's: the oldest item, left in the queue; null when the queue is empty. */
    const Item* front() const noexcept
    {
        int start1, size1, start2, size2;
        fifo.prepareToRead (1, start1, size1, start2, size2);
        return size1 == 0 ? nullptr : &items[(size_t) start1];
    }

    /** The reader's: drops the oldest item. */
    void pop() noexcept { const auto scope = fifo.read (1); }

    int size() const noexcept { return fifo.getNumReady(); }
    int freeSpace() const noexcept { return fifo.getFreeSpace(); }

    /** Empties the queue; only while neither thread uses it. */
    void clear() noexcept { fifo.reset(); }

private:
    juce::AbstractFifo fifo { capacity };
    std::array<Item, (size_t) capacity> items {};
};
