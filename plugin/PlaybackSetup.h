#pragma once

#include "TickCount.h"

#include <core/Instrument.h>
#include <core/SceneRecord.h>
#include <optional>

/** What every playback of the host's transport starts from, when the world follows a setup. While
    the transport is stopped the world holds the setup, run ahead by the ticks that begin the next
    playback (ticks draw nothing random, so those depend on the setup alone); a change to the world
    while it is held edits the setup and runs them again from it. Used under the world's lock, but
    for the note generation. */
class PlaybackSetup final
{
public:
    /** The setup of this instrument's world, whose ticks are counted here. */
    PlaybackSetup (Instrument& instrument, TickCount& ticks);

    /** The world becomes the setup, held at this tick; the first time, the setup is the world as
        it is. */
    void holdAt (juce::int64 tick);
    /** A playback starts from the setup (the one held, or the world as it is), its draws seeded
        from the setup's seed. */
    void play (juce::int64 tick);
    /** The world follows no setup: it is what it is, and runs on. */
    void runOn() noexcept;

    bool isHeld() const noexcept { return held; }
    /** The tick the setup is held at. */
    juce::int64 heldAt() const noexcept { return holdTick; }

    /** Around a change to the world: while the setup is held, the change edits it. */
    void beginEdit();
    void endEdit();

    /** What a project keeps: the setup while the world holds or plays it, or the world as it is. */
    SceneRecord getScene();
    /** Takes a project's scene as the setup, and the world as it holds it; returns how many of its
        balls were not sound and left out. */
    size_t setScene (const SceneRecord& record);

    /** Each change of the setup begins a new generation of notes: notes of ticks run ahead from an
        older one are never heard. Any thread. */
    juce::int64 getNoteGeneration() const noexcept { return noteGeneration.load (std::memory_order_acquire); }

private:
    Instrument& instrument;
    TickCount& ticks;
    std::optional<SceneRecord> setup;
    bool held = false;
    bool playing = false;
    juce::int64 holdTick = 0;
    std::atomic<juce::int64> noteGeneration { 0 };
};
