#pragma once

#include "KeyCommands.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include <music/NoteStrategy.h>
#include <music/TempoMap.h>
#include <physics/KelvorWorld.h>

/** What the instrument does, apart from any window, device or clock: the world, the note strategy,
    the click velocities and the generator of the spawn points, and how clicks, keys and incoming
    MIDI act on them. A window, a renderer and a plug-in each drive one the same way; whoever owns
    the clock calls tick(). */
class Instrument final
{
public:
    /** The world plays its notes to the player and places new balls with spawnRandom, which the
        instrument keeps for its whole life. */
    Instrument (Physics::NotePlayer& player, std::unique_ptr<Physics::SpawnRandom> spawnRandom);

    /** One tick of the world: 0.02 s of simulated time. */
    void tick() { world.tick(); }

    /** A release at this point of the 500 x 500 editor, in pixels: inside the polygon, a ball with
        the next note of the key and scale and a random velocity of 0 to 126. */
    void click (juce::Point<float> position);

    /** Digits 3 to 9 rebuild the polygon, R spins it faster, I and D slide its edges. Returns false
        for a key it does not bind (H is the window's), and ignores keys with a modifier held. */
    bool pressKey (const juce::KeyPress& key);

    /** A message arriving from MIDI: on the input channel, a Note On drops a ball with its note and
        velocity, a Control Change sets the rotation speed. */
    void actOn (const juce::MidiMessage& message);

    /** Makes every random draw repeatable: the spawn points, the click notes and velocities. */
    void seed (juce::int64 seedValue);
    /** The seed of an instrument whose draws must repeat, unless it is given another. */
    static constexpr juce::int64 defaultSeed = 1;

    Physics::KelvorWorld& getWorld() noexcept { return world; }
    NoteStrategy& getNoteStrategy() noexcept { return noteStrategy; }

    /** The channel (1 to 16) whose incoming notes and controllers are acted on. */
    int getMidiInputChannel() const noexcept { return midiInputChannel; }
    void setMidiInputChannel (int channel) noexcept { midiInputChannel = channel; }

    static constexpr float pixelsPerWorldUnit = 125.0f;
    /** The free clock's pace: a tick every 60 ms, a 32nd note at 125 beats a minute. */
    static constexpr int tickIntervalMs = 60;
    static_assert (60000.0 / (TempoMap::freeClockBeatsPerMinute * TempoMap::ticksPerBeat) == tickIntervalMs);

private:
    const std::unique_ptr<Physics::SpawnRandom> spawnRandom;
    Physics::KelvorWorld world;
    juce::Random random { 1 };
    NoteStrategy noteStrategy;
    int midiInputChannel = 1;

    void perform (const KeyCommand& command);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Instrument)
};
