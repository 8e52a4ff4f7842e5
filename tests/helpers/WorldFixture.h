#pragma once

#include <gtest/gtest.h>
#include <helpers/Box2DPrinting.h>
#include <physics/KelvorWorld.h>

/** A note player that only records the notes the world plays. */
class RecordingNotePlayer final : public Physics::NotePlayer
{
public:
    struct Note
    {
        int noteNumber;
        float velocity;
    };

    void sendNoteOnMessage (int noteNumber, float velocity) override { notes.push_back ({ noteNumber, velocity }); }

    std::vector<Note> notes;
};

/** A world of its own, playing to a recording player, its balls placed as the standalone places
    them, and stepped by calling its tick directly. */
class WorldFixture : public testing::Test
{
protected:
    RecordingNotePlayer player;
    Physics::ProcessRandom spawnRandom;

    // The balls are placed from the start of the process's sequence: as in a new process.
    void SetUp() override { spawnRandom.seed (1); }
    Physics::KelvorWorld world { player, spawnRandom };

    /** Runs a number of ticks, as a clock would. */
    void tick (int count = 1)
    {
        for (auto i = 0; i < count; ++i)
            world.tick();
    }

    /** Spawns a ball and moves it, at rest, to the given world point. */
    Physics::Ball& ballAt (b2Vec2 position, int note = 60, float velocity = 100.0f)
    {
        world.spawnBall (note, velocity);
        auto& ball = *world.getBalls().back();
        ball.body->SetTransform (position, 0.0f);
        return ball;
    }
};
