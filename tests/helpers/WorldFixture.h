#pragma once

#include <app/PluginProcessor.h>
#include <gtest/gtest.h>
#include <helpers/Box2DPrinting.h>
#include <physics/KelvorWorld.h>

/** An editor stand-in that only records the notes the world plays. */
class NoteRecordingEditor final : public juce::AudioProcessorEditor
    , public Physics::NotePlayer
{
public:
    struct Note
    {
        int noteNumber;
        float velocity;
    };

    explicit NoteRecordingEditor (juce::AudioProcessor& owner)
        : AudioProcessorEditor (owner)
    {
    }

    void sendNoteOnMessage (int noteNumber, float velocity) override { notes.push_back ({ noteNumber, velocity }); }

    std::vector<Note> notes;
};

/** A world of its own, owned by a recording editor, stepped by calling its tick directly. */
class WorldFixture : public testing::Test
{
protected:
    KelvorAudioProcessor processor;
    NoteRecordingEditor editor { processor };
    Physics::KelvorWorld world { &editor };

    /** Runs a number of ticks, as the timer would. */
    void tick (int count = 1)
    {
        for (auto i = 0; i < count; ++i)
            world.timerCallback();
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
