/*
 * Reduces MIDI transport and clock messages to ticks and stops, using a running flag and a count
 * of clocks since the song's start.
 */
#include "MidiClockFollower.h"

namespace
{
// A Song Position Pointer counts 16th notes, six clocks each.
constexpr juce::int64 clocksPerSixteenth = 6;
} // namespace

MidiClockFollower::Event MidiClockFollower::handle (const juce::MidiMessage& message) noexcept
{
    if (message.isMidiStart())
    {
        running = true;
        clocks = 0;
    }
    else if (message.isMidiContinue())
    {
        running = true;
    }
    else if (message.isMidiStop())
    {
        // A Stop while already stopped is not reported again.
        const auto wasRunning = running;
        running = false;
        return wasRunning ? Event::stop : Event::none;
    }
    else if (message.isSongPositionPointer())
    {
        clocks = message.getSongPositionPointerMidiBeat() * clocksPerSixteenth;
    }
    else if (message.isMidiClock() && running)
    {
        // The count is tested before it grows, so after a Start the clocks numbered 0, 3 and 6
        // tick: the very first one does.
        return clocks++ % clocksPerTick == 0 ? Event::tick : Event::none;
    }

    return Event::none;
}

void MidiClockFollower::reset() noexcept
{
    running = false;
    clocks = 0;
}
