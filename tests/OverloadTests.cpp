#include <helpers/EditorFixture.h>

namespace
{
constexpr auto limitLine = "new balls are ignored until some leave";

int countOf (const std::string& text, const std::string& part)
{
    auto count = 0;

    for (auto at = text.find (part); at != std::string::npos; at = text.find (part, at + 1))
        ++count;

    return count;
}
} // namespace

class BallLimit : public EditorFixture
{
protected:
    static constexpr auto limit = Physics::KelvorWorld::maxBalls;

    Physics::KelvorWorld& world() { return editor->getWorld(); }

    void fillToTheLimit()
    {
        while (world().getBalls().size() < limit)
            world().spawnBall (60, 64.0f);
    }

    void receiveNoteOn (int note)
    {
        midi.sendFromInput ("keys-id", juce::MidiMessage::noteOn (1, note, (juce::uint8) 90));
        ASSERT_TRUE (midi.waitUntilInputIsDelivered (2000));
        editor->handleAsyncUpdate();
    }
};

TEST_F (BallLimit, NoSpawnOfAnyKindMakesABallAtTheLimit)
{
    editor->setMidiInput ("keys-id");
    fillToTheLimit();

    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    world().spawnBall (61, 100.0f);
    receiveNoteOn (62);
    // Inside the triangle: the click chooses no note, since it can make no ball.
    releaseMouseAt (250.0f, 250.0f);
    const auto printed = testing::internal::GetCapturedStdout();
    const auto errors = testing::internal::GetCapturedStderr();

    EXPECT_EQ (world().getBalls().size(), limit);
    EXPECT_EQ (printed, "");
    EXPECT_EQ (errors, "Ball limit reached (" + std::to_string (limit) + "): new balls are ignored until some leave\n");

    for (const auto& ball : world().getBalls())
        EXPECT_EQ (ball->note, 60);
}

TEST_F (BallLimit, TheMessageReturnsOnlyAfterTheCountFellBelowAndReachedTheLimitAgain)
{
    fillToTheLimit();
    testing::internal::CaptureStderr();

    world().spawnBall (61, 100.0f);
    world().spawnBall (61, 100.0f);
    EXPECT_EQ (countOf (testing::internal::GetCapturedStderr(), limitLine), 1);

    // One ball leaves through a wall: the count is below the limit, and one new ball is made.
    auto& leaving = *world().getBalls().front();
    leaving.body->SetTransform (b2Vec2 (2.0f, 4.5f), 0.0f);
    tick();
    ASSERT_EQ (world().getBalls().size(), limit - 1);

    testing::internal::CaptureStderr();
    world().spawnBall (62, 100.0f);
    EXPECT_EQ (world().getBalls().size(), limit);
    EXPECT_EQ (world().getBalls().back()->note, 62);
    world().spawnBall (63, 100.0f);
    world().spawnBall (63, 100.0f);
    EXPECT_EQ (countOf (testing::internal::GetCapturedStderr(), limitLine), 1);

    // A new polygon clears the balls; filling it again brings the message back once.
    world().createPolygon (4);
    fillToTheLimit();
    testing::internal::CaptureStderr();
    world().spawnBall (64, 100.0f);
    EXPECT_EQ (countOf (testing::internal::GetCapturedStderr(), limitLine), 1);
}

TEST_F (BallLimit, BelowTheLimitEveryClickAndNoteMakesItsBall)
{
    editor->setMidiInput ("keys-id");

    while (world().getBalls().size() < limit - 2)
        world().spawnBall (60, 64.0f);

    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    releaseMouseAt (250.0f, 250.0f);
    receiveNoteOn (62);
    const auto printed = testing::internal::GetCapturedStdout();

    EXPECT_EQ (world().getBalls().size(), limit);
    EXPECT_EQ (testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ (countOf (printed, "Note: "), 1);
    EXPECT_EQ (world().getBalls().back()->note, 62);
}

namespace
{
/** Plays each note slowly, as an engine step crowded with contacts would take long. */
class SlowNotePlayer final : public juce::AudioProcessorEditor
    , public Physics::NotePlayer
{
public:
    explicit SlowNotePlayer (juce::AudioProcessor& owner)
        : AudioProcessorEditor (owner)
    {
    }

    void sendNoteOnMessage (int, float) override { juce::Thread::sleep (Physics::KelvorWorld::tickIntervalMs); }
};
} // namespace

TEST (TickPacing, AnOverrunningTickLeavesTheWindowAPauseBeforeTheNext)
{
    KelvorAudioProcessor processor;
    SlowNotePlayer editor (processor);
    Physics::KelvorWorld world (&editor);
    ASSERT_EQ (world.getTimerInterval(), Physics::KelvorWorld::tickIntervalMs);

    world.spawnBall (60, 100.0f);
    world.getBalls().back()->body->SetTransform (b2Vec2 (2.0f, 2.94f), 0.0f);

    // Ticks until the ball lands: that tick plays a note and overruns.
    for (auto i = 0; i < 100 && world.getTimerInterval() == Physics::KelvorWorld::tickIntervalMs; ++i)
        world.timerCallback();

    EXPECT_EQ (world.getTimerInterval(), Physics::KelvorWorld::minimumPauseMs);

    // The next quick tick restores the usual interval.
    world.getBalls().back()->body->SetTransform (b2Vec2 (2.0f, 2.0f), 0.0f);
    world.getBalls().back()->body->SetLinearVelocity (b2Vec2 (0.0f, 0.0f));
    world.timerCallback();
    EXPECT_EQ (world.getTimerInterval(), Physics::KelvorWorld::tickIntervalMs);

    // A world whose timer was stopped, as a test or a renderer ticks it, is never restarted.
    world.stopTimer();
    world.getBalls().back()->body->SetTransform (b2Vec2 (2.0f, 2.94f), 0.0f);

    for (auto i = 0; i < 100; ++i)
        world.timerCallback();

    EXPECT_FALSE (world.isTimerRunning());
}
