#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** Follows MIDI clock as a clocked device does: 24 clocks a quarter note, a tick every 3 (a 32nd
    note). Start begins from the song's start, Continue goes on from where it stopped, Stop holds,
    Song Position Pointer places the count; without clock nothing ticks. */
class MidiClockFollower final
{
public:
    enum class Event
    {
        none,
        tick,
        stop
    };

    /** What a message from the input means for the world: a tick, a stop, or nothing. Messages
        that are not the clock's mean nothing. */
    Event handle (const juce::MidiMessage& message) noexcept;

    /** Back to the state of a device that has heard no clock yet. */
    void reset() noexcept;

    bool isRunning() const noexcept { return running; }

    static constexpr int clocksPerTick = 3;

private:
    bool running = false;
    juce::int64 clocks = 0;
};
