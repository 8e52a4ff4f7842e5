// Balls never leave a closed polygon, whatever it holds and however fast it turns: long runs of
// the tuned engine, too slow for the quick unit tests.

#include <helpers/WorldFixture.h>

namespace
{
constexpr float quarterTurnPerSecond = 1.5707964f;
constexpr float fullTurnPerSecond = 6.2831855f;
} // namespace

class Containment : public WorldFixture
{
protected:
    /** Fills a new triangle turning at this speed, runs it, and checks that every ball stayed inside. */
    void expectBallsStayInside (int numBalls, float angularVelocity, int ticks)
    {
        world.createPolygon (3);
        world.getPolygon().body->SetAngularVelocity (angularVelocity);

        for (auto i = 0; i < numBalls; ++i)
            world.spawnBall (36 + i % 48, (float) (i % 127));

        player.notes.clear();
        tick (ticks);

        EXPECT_EQ (world.getBalls().size(), (size_t) numBalls) << numBalls << " balls at " << angularVelocity << " rad/s";
        EXPECT_FALSE (player.notes.empty());

        auto outside = 0;

        for (const auto& ball : world.getBalls())
            outside += world.getPolygon().containsPoint (ball->body->GetPosition()) ? 0 : 1;

        EXPECT_EQ (outside, 0) << numBalls << " balls at " << angularVelocity << " rad/s";
    }
};

TEST_F (Containment, AHundredBallsStayTenMinutesAtRestAndAtTheFastestSpin)
{
    // Ten simulated minutes each.
    expectBallsStayInside (100, 0.0f, 30000);
    expectBallsStayInside (100, fullTurnPerSecond, 30000);
}

TEST_F (Containment, AThousandBallsStayAMinuteTurningAQuarterTurnASecond)
{
    expectBallsStayInside (1000, quarterTurnPerSecond, 3000);
}
