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
        ASSERT_TRUE (midi.waitUntilInputIsDelivered (10000));
        instrument().handleAsyncUpdate();
    }
};

TEST_F (BallLimit, NoSpawnOfAnyKindMakesABallAtTheLimit)
{
    instrument().setMidiInput ("keys-id");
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
    // The words and number of docs/changes.md.
    EXPECT_EQ (limit, 1000u);
    EXPECT_EQ (errors, "Ball limit reached (1000): new balls are ignored until some leave\n");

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
    instrument().setMidiInput ("keys-id");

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
class SlowNotePlayer final : public Physics::NotePlayer
{
public:
    void sendNoteOnMessage (int, float) override { juce::Thread::sleep (TempoMap::freeClockTickMs); }
};
} // namespace

// The figures of docs/changes.md: a tick longer than 45 ms is followed by the next 15 ms after it ends;
// otherwise the clock keeps its 60 ms.
TEST (TickPacing, ATickOverFortyFiveMillisecondsIsFollowedByAFifteenMillisecondPause)
{
    const std::vector<std::pair<double, int>> delays { { 0.0, 60 }, { 12.0, 60 }, { 44.999, 60 }, { 45.0, 60 }, { 45.001, 15 }, { 59.9, 15 }, { 60.0, 15 }, { 2000.0, 15 } };

    for (const auto& [elapsed, delay] : delays)
        EXPECT_EQ (TickTimer::nextTickDelayMs (elapsed), delay) << elapsed << " ms";
}

TEST (TickPacing, AnOverrunningTickLeavesTheWindowAPauseBeforeTheNext)
{
    SlowNotePlayer player;
    Physics::ProcessRandom spawnRandom;
    Physics::KelvorWorld world (player, spawnRandom);
    TickTimer clock ([&world]
                     { world.tick(); });
    ASSERT_EQ (clock.getTimerInterval(), TempoMap::freeClockTickMs);

    world.spawnBall (60, 100.0f);
    world.getBalls().back()->body->SetTransform (b2Vec2 (2.0f, 2.94f), 0.0f);

    // Ticks until the ball lands: that tick plays a note and overruns.
    for (auto i = 0; i < 100 && clock.getTimerInterval() == TempoMap::freeClockTickMs; ++i)
        clock.timerCallback();

    EXPECT_EQ (clock.getTimerInterval(), TickTimer::minimumPauseMs);

    // The next quick tick restores the usual interval.
    world.getBalls().back()->body->SetTransform (b2Vec2 (2.0f, 2.0f), 0.0f);
    world.getBalls().back()->body->SetLinearVelocity (b2Vec2 (0.0f, 0.0f));
    clock.timerCallback();
    EXPECT_EQ (clock.getTimerInterval(), TempoMap::freeClockTickMs);

    // A clock that was stopped, as a test or a renderer ticks by hand, is never restarted.
    clock.stopTimer();
    world.getBalls().back()->body->SetTransform (b2Vec2 (2.0f, 2.94f), 0.0f);

    for (auto i = 0; i < 100; ++i)
        clock.timerCallback();

    EXPECT_FALSE (clock.isTimerRunning());
}
