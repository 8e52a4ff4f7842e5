#pragma once

#include "RenderScript.h"

#include <core/Instrument.h>
#include <music/PerformanceFile.h>

/** Plays a scripted performance on the instrument in simulated time, as fast as the machine
    allows, and keeps the notes the live instrument would have played for the same actions: one
    tick every 32nd note of the tempo (every 60 ms at 125 beats a minute), each action applied at
    the first tick at or after its time. */
class Renderer final : private Physics::NotePlayer
{
public:
    /** An instrument at its start, sending on this output channel (1 to 16), its random draws
        following this seed, at a tempo in beats a minute. */
    Renderer (int outputChannel, juce::int64 seed, double beatsPerMinute = PerformanceFile::defaultBeatsPerMinute);

    /** Runs the script for this many seconds of music; the Note Offs of the last notes follow. */
    void render (const RenderScript& script, double seconds);

    const PerformanceFile& getPerformance() const noexcept { return performance; }
    Instrument& getInstrument() noexcept { return instrument; }

    /** How many notes the contacts played. */
    int getNumNotes() const noexcept { return numNotes; }
    /** How many ticks the world has run. */
    int getNumTicks() const noexcept { return numTicks; }

    /** The tick at or after a time in seconds, at one tempo. */
    static int firstTickAtOrAfter (double seconds, double beatsPerMinute = PerformanceFile::defaultBeatsPerMinute) noexcept;

private:
    PerformanceFile performance;
    // Seeded by the constructor: a seed decides every draw.
    Instrument instrument { *this, std::make_unique<Physics::SeededRandom>() };
    const int outputChannel;
    int numNotes = 0;
    int numTicks = 0;
    double currentBeat = 0.0;

    void sendNoteOnMessage (int noteNumber, float velocity) override;
    void apply (const RenderScript::Action& action, double beat);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Renderer)
};
