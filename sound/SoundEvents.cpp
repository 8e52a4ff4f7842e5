/*
 * Carries timed MIDI messages from the sending thread to the audio thread and deals them out block
 * by block. push and pop share a ring of slots; take moves what has arrived into a heap with the
 * earliest message on top, and takeDue empties that heap up to a block's end. The constructors set
 * the storage aside, and take asks for no more than the heap has room for.
 */
#include "SoundEvents.h"

#include <algorithm>

SoundEventQueue::SoundEventQueue (int capacity)
    : fifo (capacity)
    , slots ((size_t) capacity)
{
}

bool SoundEventQueue::push (const SoundEvent* events, int count) noexcept
{
    // A note's Note On and Note Off go in together: a Note On without its Note Off would sound on.
    if (fifo.getFreeSpace() < count)
        return false;

    // The free room may wrap past the end of slots, hence two copies: with 8 slots, 3 events
    // written from index 6 go to 6, 7 and 0. The reader sees them once scope is destroyed, after
    // both copies.
    const auto scope = fifo.write (count);
    std::copy (events, events + scope.blockSize1, slots.begin() + scope.startIndex1);
    std::copy (events + scope.blockSize1, events + count, slots.begin() + scope.startIndex2);
    return true;
}

int SoundEventQueue::pop (SoundEvent* events, int maxCount) noexcept
{
    const auto scope = fifo.read (juce::jmin (maxCount, fifo.getNumReady()));
    std::copy (slots.begin() + scope.startIndex1, slots.begin() + scope.startIndex1 + scope.blockSize1, events);
    std::copy (slots.begin() + scope.startIndex2, slots.begin() + scope.startIndex2 + scope.blockSize2, events + scope.blockSize1);
    return scope.blockSize1 + scope.blockSize2;
}

//==============================================================================
SoundScheduler::SoundScheduler (int capacity)
    : taken ((size_t) capacity)
{
    waiting.reserve ((size_t) capacity);
}

void SoundScheduler::take (SoundEventQueue& queue) noexcept
{
    const auto room = (int) (waiting.capacity() - waiting.size());
    const auto count = queue.pop (taken.data(), room);

    for (auto i = 0; i < count; ++i)
    {
        const auto& event = taken[(size_t) i];

        if (event.withdraws)
        {
            withdraw (event);
            continue;
        }

        waiting.push_back ({ event.dueMs, nextOrder++, { event.bytes[0], event.bytes[1], event.bytes[2] } });
        std::push_heap (waiting.begin(), waiting.end());
    }
}

void SoundScheduler::withdraw (const SoundEvent& event) noexcept
{
    const auto named = std::find_if (waiting.begin(), waiting.end(), [&event] (const Waiting& candidate)
                                     { return std::abs (candidate.dueMs - event.dueMs) <= 0.001 && std::equal (candidate.bytes, candidate.bytes + 3, event.bytes); });

    // An event that takeDue has already handed out is no longer here, and nothing is removed.
    if (named == waiting.end())
        return;

    *named = waiting.back();
    waiting.pop_back();
    // The entry moved into the gap may break the heap's order there, so the whole heap is rebuilt.
    std::make_heap (waiting.begin(), waiting.end());
}

int SoundScheduler::takeDue (double endMs, int numFrames, double sampleRate, Synthesizer::TimedMessage* messages, int maxCount) noexcept
{
    const auto startMs = endMs - numFrames * 1000.0 / sampleRate;
    auto count = 0;

    while (count < maxCount && ! waiting.empty() && waiting.front().dueMs < endMs)
    {
        std::pop_heap (waiting.begin(), waiting.end());
        const auto& event = waiting.back();
        // For 480 frames at 48000 Hz ending at 1000 ms, the block starts at 990 ms: an event due
        // at 992.5 gets frame 120, and one due at 985 gives -240, raised to 0.
        const auto frame = juce::jlimit (0, numFrames - 1, (int) std::floor ((event.dueMs - startMs) * sampleRate / 1000.0));
        messages[count++] = { frame, { event.bytes[0], event.bytes[1], event.bytes[2] } };
        waiting.pop_back();
    }

    return count;
}

void SoundScheduler::clear() noexcept
{
    waiting.clear();
}
