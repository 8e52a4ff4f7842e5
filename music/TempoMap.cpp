/*
 * Converts between beats and seconds by walking a list of tempo changes, each holding until the
 * next. The list starts at beat 0 and setTempo keeps its beats rising, which both walks rely on.
 */
#include "TempoMap.h"

#include <cmath>

bool TempoMap::isUsable (double beatsPerMinute) noexcept
{
    return std::isfinite (beatsPerMinute) && beatsPerMinute >= slowest && beatsPerMinute <= fastest;
}

TempoMap::TempoMap (double beatsPerMinute)
    : changes { { 0.0, beatsPerMinute } }
{
}

void TempoMap::setTempo (double beat, double beatsPerMinute)
{
    // A beat not past the last change only replaces that change's tempo: after a change at 4, one
    // for beat 2 applies from 4.
    if (beat <= changes.back().beat)
        changes.back().beatsPerMinute = beatsPerMinute;
    else
        changes.push_back ({ beat, beatsPerMinute });
}

double TempoMap::secondsAt (double beat) const noexcept
{
    auto seconds = 0.0;

    for (size_t i = 0; i < changes.size(); ++i)
    {
        const auto end = i + 1 < changes.size() ? std::fmin (beat, changes[i + 1].beat) : beat;
        // With 120 from beat 0 and 60 from beat 4, beat 6 is at 2 + 2 = 4 seconds.
        seconds += (end - changes[i].beat) * secondsPerMinute / changes[i].beatsPerMinute;

        if (end >= beat)
            break;
    }

    return seconds;
}

double TempoMap::beatAt (double seconds) const noexcept
{
    auto elapsed = 0.0;

    for (size_t i = 0; i < changes.size(); ++i)
    {
        const auto beatsPerSecond = changes[i].beatsPerMinute / secondsPerMinute;
        const auto isLast = i + 1 == changes.size();
        const auto length = isLast ? 0.0 : (changes[i + 1].beat - changes[i].beat) / beatsPerSecond;

        if (isLast || seconds < elapsed + length)
            return changes[i].beat + (seconds - elapsed) * beatsPerSecond;

        elapsed += length;
    }

    return 0.0;
}
