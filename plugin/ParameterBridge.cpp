#include "ParameterBridge.h"

#include <cmath>

void ParameterBridge::link (Report report, const InstrumentSettings& settings)
{
    for (int i = 0; i < HostParameters::count; ++i)
        shown[(size_t) i] = HostParameters::valueOf (settings, i);

    reportToHost = std::move (report);
}

void ParameterBridge::changedByHost (int index, float value) noexcept
{
    if (! juce::isPositiveAndBelow (index, HostParameters::count))
        return;

    hostValues[(size_t) index] = value;
    hostChanged[(size_t) index] = true;
}

void ParameterBridge::shownByHost (const InstrumentSettings& settings, int index) noexcept
{
    shown[(size_t) index] = HostParameters::valueOf (settings, index);
}

void ParameterBridge::report (const InstrumentSettings& settings, bool gesture)
{
    if (! reportToHost)
        return;

    for (int i = 0; i < HostParameters::count; ++i)
    {
        const auto value = HostParameters::valueOf (settings, i);
        auto& last = shown[(size_t) i];
        auto previous = last.load();

        // Within a float's rounding of the last value is no change (a spin in turns comes back
        // from radians so); another thread reporting the same change reports it once.
        if (std::abs (value - previous) <= 1.0e-6f || ! last.compare_exchange_strong (previous, value))
            continue;

        reportToHost (i, value, gesture);
    }
}
