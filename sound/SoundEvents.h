#pragma once

#include "Synthesizer.h"

#include <vector>

/** A MIDI message on its way to the live sound, with the moment it is due on the clock of
    juce::Time::getMillisecondCounterHiRes: when a MIDI output would send it. */
struct SoundEvent
{
    double dueMs;
    juce::uint8 bytes[3];
    /** Takes back the event of these bytes and time that came before, instead of playing. */
    bool withdraws = false;
};

/** Sound events handed from the message thread to the audio thread: one thread writes, the other
    reads, and neither ever waits for the other or allocates. */
class SoundEventQueue final
{
public:
    /** Room for capacity - 1 events. */
    explicit SoundEventQueue (int capacity);

    /** Adds every event, or none when they do not all fit; for the writing thread. */
    bool push (const SoundEvent* events, int count) noexcept;

    /** Moves up to maxCount events, oldest first, into events and says how many; for the reading thread. */
    int pop (SoundEvent* events, int maxCount) noexcept;

    /** How many events wait. */
    int getNumReady() const noexcept { return fifo.getNumReady(); }

private:
    juce::AbstractFifo fifo;
    std::vector<SoundEvent> slots;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SoundEventQueue)
};

/** The audio thread's side of the live sound: events taken from the queue wait, in the order of
    their times, for the block they fall due in, which plays each at its frame. A block stands for
    the time just before its callback began, so every event sounds one block after it was due,
    whenever in the block it falls. Never waits or allocates once made. */
class SoundScheduler final
{
public:
    /** Room for this many waiting events. */
    explicit SoundScheduler (int capacity);

    /** Takes as many of the queue's events as there is room for; the rest wait in the queue. An
        event that withdraws removes the waiting one it names. */
    void take (SoundEventQueue& queue) noexcept;

    /** The events due before endMs, in time order (equal times in the order they came), as frames
        of a block of numFrames at sampleRate that ends at endMs; one due before the block began
        sounds at its first frame. Returns how many it wrote into messages. */
    int takeDue (double endMs, int numFrames, double sampleRate, Synthesizer::TimedMessage* messages, int maxCount) noexcept;

    /** Forgets every waiting event. */
    void clear() noexcept;

    int getNumWaiting() const noexcept { return (int) waiting.size(); }

private:
    struct Waiting
    {
        double dueMs;
        juce::uint64 order;
        juce::uint8 bytes[3];

        /** For a heap whose top is the earliest. */
        bool operator<(const Waiting& other) const noexcept
        {
            return dueMs != other.dueMs ? dueMs > other.dueMs : order > other.order;
        }
    };

    std::vector<Waiting> waiting;
    std::vector<SoundEvent> taken;

    void withdraw (const SoundEvent& event) noexcept;
    juce::uint64 nextOrder = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SoundScheduler)
};
