#pragma once

#include <vector>

/** The tempo of a piece from its start: a tempo in beats a minute, changed at given beats. Turns
    beats into seconds and back. */
class TempoMap final
{
public:
    /** The tempi a piece may have, in beats a minute; others are refused where they come in. */
    static constexpr double slowest = 10.0;
    static constexpr double fastest = 999.0;

    static bool isUsable (double beatsPerMinute) noexcept;

    /** A tick of the instrument is a 32nd note: eight a beat. */
    static constexpr int ticksPerBeat = 8;
    static constexpr double secondsPerMinute = 60.0;
    /** The free clock's pace: a tick every 60 ms. */
    static constexpr int freeClockTickMs = 60;
    /** The tempo at which a tick lasts the free clock's 60 ms: 125 beats a minute. */
    static constexpr double freeClockBeatsPerMinute = secondsPerMinute * 1000.0 / (freeClockTickMs * ticksPerBeat);

    /** How long a tick lasts at this tempo. */
    static constexpr double secondsPerTick (double beatsPerMinute) noexcept { return secondsPerMinute / (beatsPerMinute * ticksPerBeat); }

    /** A piece at one tempo from its start. */
    explicit TempoMap (double beatsPerMinute);

    /** From this beat on the piece goes at this tempo; beats come in order. */
    void setTempo (double beat, double beatsPerMinute);

    double secondsAt (double beat) const noexcept;
    double beatAt (double seconds) const noexcept;

    struct Change
    {
        double beat;
        double beatsPerMinute;
    };

    const std::vector<Change>& getChanges() const noexcept { return changes; }

private:
    std::vector<Change> changes;
};
