#pragma once

#include "KeyCommands.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <music/NoteLength.h>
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

    /** A click at this point of the world, in world units: inside the polygon, a ball with the
        next note of the key and scale and a random velocity of 0 to 126. */
    void click (b2Vec2 point);

    /** Rebuilds the polygon, spins it faster or slides its edges; false for a command that is not
        the instrument's (the help is the window's). */
    bool perform (const KeyCommand& command);

    /** A message arriving from MIDI: on the input channel, a Note On drops a ball with its note and
        velocity, a Control Change sets the rotation speed. */
    void actOn (const juce::MidiMessage& message);

    /** Makes every random draw repeatable: the spawn points, the click notes and velocities. */
    void seed (juce::int64 seedValue);
    /** The seed of an instrument whose draws must repeat, unless it is given another. */
    static constexpr juce::int64 defaultSeed = 1;

    /** Where every random draw stands: the spawn points', the click notes' and the velocities'. */
    struct Draws
    {
        std::vector<std::int32_t> spawns;
        juce::int64 notes = 0;
        juce::int64 velocities = 0;

        bool operator== (const Draws& other) const { return spawns == other.spawns && notes == other.notes && velocities == other.velocities; }
    };

    Draws getDraws() const;
    /** Goes on drawing from where these stood; false, and nothing changed, for spawns no generator had. */
    bool setDraws (const Draws& draws);

    Physics::KelvorWorld& getWorld() noexcept { return world; }
    NoteStrategy& getNoteStrategy() noexcept { return noteStrategy; }

    /** How long the notes of the contacts sound; whoever sends them ends each this long after it began. */
    NoteLength getNoteLength() const noexcept { return noteLength; }
    void setNoteLength (NoteLength newLength) noexcept { noteLength = newLength; }

    /** The channel (1 to 16) whose incoming notes and controllers are acted on. */
    int getMidiInputChannel() const noexcept { return midiInputChannel; }
    void setMidiInputChannel (int channel) noexcept { midiInputChannel = channel; }

private:
    const std::unique_ptr<Physics::SpawnRandom> spawnRandom;
    Physics::KelvorWorld world;
    juce::Random random { 1 };
    NoteStrategy noteStrategy;
    int midiInputChannel = 1;
    NoteLength noteLength;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Instrument)
};
