#pragma once

#include "HostClock.h"

/** One line for the window on the clock that drives the world now: "Following the host: 120.0
    bpm, playing", or the free clock and why. */
juce::String describeClock (const HostClock& clock);
