#include <helpers/WorldFixture.h>
#include <physics/Dynamics.h>

using Physics::ImpactCurve;

TEST (ImpactCurve, ScalesTheBallsVelocityFromAQuarterForATouchToAllOfItForAStrike)
{
    struct Case
    {
        float ballVelocity, speed, expected;
    };

    // v x (1/4 + 3/4 x the square root of speed / 2.5, at most 1), never below 1.
    const Case cases[] = {
        { 100.0f, 0.0f, 25.0f },   // a touch: a quarter
        { 100.0f, 0.625f, 62.5f }, // a quarter of the hard speed: half of the rest
        { 100.0f, 2.5f, 100.0f },  // a strike: all of it
        { 100.0f, 40.0f, 100.0f }, // never louder than the ball
        { 127.0f, 0.1f, 50.8f },   // the square root keeps the soft end audible
        { 2.0f, 0.0f, 1.0f },      // never a velocity 0 because of the scaling
        { 1.0f, 0.0f, 1.0f },
        { 0.5f, 2.5f, 0.5f }, // a ball silent of its own stays so
        { 0.0f, 1.0f, 0.0f },
        { 100.0f, -1.0f, 25.0f }, // surfaces parting count as a touch
    };

    for (const auto& row : cases)
        EXPECT_NEAR (ImpactCurve::velocityFor (row.ballVelocity, row.speed), row.expected, 1.0e-4f) << row.ballVelocity << " at " << row.speed;

    for (auto speed = 0.0f; speed < 3.0f; speed += 0.01f)
        EXPECT_LE (ImpactCurve::velocityFor (100.0f, speed), ImpactCurve::velocityFor (100.0f, speed + 0.01f)) << speed;
}

// A ball dropped near the triangle's top corner, its notes over five seconds.
class DroppedBall : public WorldFixture
{
protected:
    std::vector<float> velocitiesWith (Physics::Dynamics dynamics)
    {
        world.setDynamics (dynamics);
        ballAt ({ 2.0f, 1.1f }, 60, 100.0f);
        tick (250);
        std::vector<float> velocities;

        for (const auto& note : player.notes)
            velocities.push_back (note.velocity);

        return velocities;
    }
};

TEST_F (DroppedBall, PlaysItsOwnVelocityOnEveryBounceByDefault)
{
    EXPECT_EQ (world.getDynamics(), Physics::Dynamics::ball);
    const auto velocities = velocitiesWith (Physics::Dynamics::ball);
    ASSERT_GE (velocities.size(), 5u);

    for (const auto velocity : velocities)
        EXPECT_EQ (velocity, 100.0f);
}

TEST_F (DroppedBall, PlaysEachBounceSofterThanTheLastFromTheImpact)
{
    const auto velocities = velocitiesWith (Physics::Dynamics::impact);
    ASSERT_GE (velocities.size(), 5u);
    // The first fall is a strike; every bounce after it starts lower.
    EXPECT_GE (velocities[0], 95.0f);

    for (size_t i = 1; i < 4; ++i)
        EXPECT_LT (velocities[i], velocities[i - 1]) << "bounce " << i;

    for (const auto velocity : velocities)
    {
        EXPECT_GE (velocity, 1.0f);
        EXPECT_LE (velocity, 100.0f);
    }
}

using BallsMeeting = WorldFixture;

TEST_F (BallsMeeting, AreScaledAlikeByTheirRelativeSpeed)
{
    world.setDynamics (Physics::Dynamics::impact);
    auto& upper = ballAt ({ 2.0f, 1.95f }, 40, 60.0f);
    ballAt ({ 2.0f, 2.0f }, 50, 120.0f);
    upper.body->SetLinearVelocity ({ 0.0f, 0.5f });

    for (auto i = 0; i < 20 && player.notes.empty(); ++i)
        tick();

    ASSERT_EQ (player.notes.size(), 2u);
    const auto byNote = [&] (int note)
    { return player.notes[0].noteNumber == note ? player.notes[0].velocity : player.notes[1].velocity; };
    // The same meeting for both: the same share of each one's own velocity, a soft one.
    EXPECT_NEAR (byNote (40) / 60.0f, byNote (50) / 120.0f, 1.0e-5f);
    EXPECT_LT (byNote (40), 60.0f * 0.9f);
    EXPECT_GT (byNote (40), 60.0f * ImpactCurve::softest);
}
