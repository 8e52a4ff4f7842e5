#include "TickTimer.h"

#include <core/Instrument.h>

TickTimer::TickTimer (std::function<void()> tickToRun)
    : tick (std::move (tickToRun))
{
    startTimer (Instrument::tickIntervalMs);
}

TickTimer::~TickTimer()
{
    stopTimer();
}

void TickTimer::timerCallback()
{
    const auto start = juce::Time::getMillisecondCounterHiRes();
    tick();
    const auto delay = nextTickDelayMs (juce::Time::getMillisecondCounterHiRes() - start);

    // A timer that was stopped, as a test stops it to tick by hand, is never started again here.
    if (isTimerRunning() && delay != getTimerInterval())
        startTimer (delay);
}

int TickTimer::nextTickDelayMs (double elapsedMs) noexcept
{
    return elapsedMs > Instrument::tickIntervalMs - minimumPauseMs ? minimumPauseMs : Instrument::tickIntervalMs;
}
