/*
 * Words the clock's source as one line, adding the transport's state when the host drives it.
 */
#include "ClockText.h"

juce::String describeClock (const HostClock& clock)
{
    const juce::String state = clock.isPlaying() ? "playing" : "stopped";

    switch (clock.getSource())
    {
        case HostClock::Source::hostTempo:
            return "Following the host: " + juce::String (clock.getBeatsPerMinute(), 1) + " bpm, " + state;
        case HostClock::Source::hostTransport:
            return "Following the host's transport at 125 bpm (it gives no tempo), " + state;
        case HostClock::Source::free:
            break;
    }

    // The source is free here; any other choice means the clock fell back for want of a transport.
    return clock.getChoice() == Clock::free ? "Free clock: a tick every 60 ms" : "Free clock: a tick every 60 ms (the host gives no transport)";
}
