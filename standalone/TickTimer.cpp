#include "TickTimer.h"

#include <music/TempoMap.h>

TickTimer::TickTimer (std::function<void()> tickToRun)
    : tick (std::move (tickToRun))
{
    startTimer (TempoMap::freeClockTickMs);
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
    return elapsedMs > TempoMap::freeClockTickMs - minimumPauseMs ? minimumPauseMs : TempoMap::freeClockTickMs;
}
