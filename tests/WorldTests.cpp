/*
 * Checks the physics world from outside: its walls and polygon, the balls dropped into it, the
 * notes their bounces send, and when balls are removed. The World tests share a fixture's world
 * and note player; they place balls, tick, then read the notes, the ball list and Box2D's body
 * count. With no balls that count is 2, the walls and the polygon, so a higher number means a
 * leaked body. The WorldSpawning tests cover the random sources instead, and the restart test
 * builds its own worlds through spawnPoints.
 */
#include <helpers/WorldFixture.h>

namespace
{
int countFixtures (const b2Body& body)
{
    auto count = 0;

    for (auto* fixture = body.GetFixtureList(); fixture != nullptr; fixture = fixture->GetNext())
        ++count;

    return count;
}

// Each call builds a new world, so two calls can agree only through the state of the random
// source. The player and the generator are declared before the world and so are destroyed after
// it. The positions are copied out because the bodies do not outlive the call.
std::vector<b2Vec2> spawnPoints (int count)
{
    RecordingNotePlayer player;
    Physics::ProcessRandom spawnRandom;
    Physics::KelvorWorld world (player, spawnRandom);
    std::vector<b2Vec2> points;

    for (auto i = 0; i < count; ++i)
    {
        world.spawnBall (60, 64.0f);
        points.push_back (world.getBalls().back()->body->GetPosition());
    }

    return points;
}
} // namespace

using World = WorldFixture;

TEST_F (World, StartsWithWallsAndATriangleAndNoBalls)
{
    auto& physicsWorld = world.getPhysicsWorld();
    EXPECT_EQ (physicsWorld.GetBodyCount(), 2);
    // Gravity points to positive y, so y grows downwards: the wall at y = 4 is the bottom and the
    // one at y = 0 the top.
    EXPECT_EQ (physicsWorld.GetGravity(), b2Vec2 (0.0f, 10.0f));
    EXPECT_TRUE (world.getBalls().empty());
    EXPECT_EQ (world.getBounds().lowerBound, b2Vec2 (0.0f, 0.0f));
    EXPECT_EQ (world.getBounds().upperBound, b2Vec2 (4.0f, 4.0f));

    auto& walls = *world.getWalls();
    EXPECT_EQ (walls.GetType(), b2_staticBody);
    EXPECT_EQ (walls.GetPosition(), b2Vec2 (0.0f, 0.0f));
    EXPECT_EQ (walls.GetUserData(), nullptr);
    ASSERT_EQ (countFixtures (walls), 4);

    std::vector<b2Vec2> centres;

    for (auto* fixture = walls.GetFixtureList(); fixture != nullptr; fixture = fixture->GetNext())
    {
        EXPECT_TRUE (fixture->IsSensor());
        EXPECT_FLOAT_EQ (fixture->GetFriction(), 0.2f);
        const auto& box = *static_cast<const b2PolygonShape*> (fixture->GetShape());
        centres.push_back (box.m_centroid);
        // Vertices 0 and 2 are opposite corners of the box, so their difference holds its full
        // width and height. Taking the smaller and the larger size lets one check serve upright
        // and level walls alike: 0.016 thick, 4 long.
        const auto extent = box.m_vertices[2] - box.m_vertices[0];
        EXPECT_NEAR (std::min (std::abs (extent.x), std::abs (extent.y)), 0.016f, 1.0e-6f);
        EXPECT_NEAR (std::max (std::abs (extent.x), std::abs (extent.y)), 4.0f, 1.0e-6f);
    }

    // Box2D lists fixtures newest first: right, left, top, bottom.
    const std::vector<b2Vec2> expected { { 4.0f, 2.0f }, { 0.0f, 2.0f }, { 2.0f, 0.0f }, { 2.0f, 4.0f } };
    EXPECT_EQ (centres, expected);

    EXPECT_EQ (world.getPolygon().numSides, 3);
    EXPECT_EQ (world.getPolygon().body->GetType(), b2_kinematicBody);
    EXPECT_EQ (countFixtures (*world.getPolygon().body), 3);
}

TEST_F (World, FiftyTicksAdvanceOneSimulatedSecond)
{
    world.getPolygon().body->SetAngularVelocity (1.0f);
    // A turn of 1 radian after 50 ticks at 1 rad/s means that each tick simulates 0.02 s. The step
    // counts and distances in the other tests rest on this.
    tick (50);
    EXPECT_NEAR (world.getPolygon().body->GetAngle(), 1.0f, 1.0e-5f);
}

TEST_F (World, BallSizeFollowsItsVelocity)
{
    // The radii lie on a straight line, 0.004 + 0.036 * velocity / 127. Velocity 64 gives 0.004 +
    // 0.01814 = 0.02214. The table is rounded to five decimals, hence the tolerance.
    const std::map<float, float> radii { { 0.0f, 0.004f }, { 1.0f, 0.00428f }, { 64.0f, 0.02214f }, { 126.0f, 0.03972f }, { 127.0f, 0.04f } };

    for (const auto& [velocity, radius] : radii)
    {
        world.spawnBall (60, velocity);
        const auto& ball = *world.getBalls().back();
        EXPECT_NEAR (ball.body->GetFixtureList()->GetShape()->m_radius, radius, 1.0e-5f) << velocity;
    }

    EXPECT_EQ (Physics::Ball::radiusForVelocity (127.0f), 0.04f);
}

TEST_F (World, NewBallIsAtRestInsideThePolygon)
{
    for (auto numSides = 3; numSides <= 9; ++numSides)
    {
        world.createPolygon (numSides);
        // Each polygon is turned by a different angle, from 0.9 rad for the triangle to 2.7 rad
        // for nine sides, so a spawn point computed for the unturned shape could fall outside.
        world.getPolygon().body->SetTransform (world.getPolygon().body->GetPosition(), 0.3f * (float) numSides);

        for (auto i = 0; i < 20; ++i)
        {
            world.spawnBall (61, 90.0f);
            const auto& ball = *world.getBalls().back();
            EXPECT_TRUE (world.getPolygon().containsPoint (ball.body->GetPosition())) << numSides;
            EXPECT_EQ (ball.body->GetType(), b2_dynamicBody);
            EXPECT_EQ (ball.body->GetLinearVelocity(), b2Vec2 (0.0f, 0.0f));
            EXPECT_EQ (ball.body->GetAngularVelocity(), 0.0f);
            // The body's user data leads back to its ball, while the walls' is null. The test of
            // two meeting balls relies on this to find the balls of a contact.
            EXPECT_EQ (ball.body->GetUserData(), &ball);
            EXPECT_EQ (ball.note, 61);
            EXPECT_EQ (ball.velocity, 90.0f);

            const auto& fixture = *ball.body->GetFixtureList();
            EXPECT_EQ (fixture.GetShape()->GetType(), b2Shape::e_circle);
            EXPECT_EQ (fixture.GetDensity(), 1.0f);
            EXPECT_EQ (fixture.GetFriction(), 0.0f);
            EXPECT_EQ (fixture.GetRestitution(), 0.75f);
            EXPECT_FALSE (fixture.IsSensor());
        }
    }
}

TEST (WorldSpawning, PlacesBallsAtTheSamePointsAfterARestart)
{
    // The process's sequence starts again as in a new process.
    Physics::ProcessRandom().seed (1);
    const auto firstRun = spawnPoints (8);
    Physics::ProcessRandom().seed (1);
    const auto secondRun = spawnPoints (8);

    EXPECT_EQ (firstRun, secondRun);
    // Without this, a world that put every ball at the same point would pass too.
    EXPECT_NE (firstRun[0], firstRun[1]);
}

// A seeded generator gives the C library's sequence for the same seed (renders keep their music)
// and keeps it to itself: drawing from one never moves another, nor the C library's.
TEST (WorldSpawning, SeededGeneratorsFollowTheCLibrarysSequenceEachOnItsOwn)
{
    // The seeds include zero and both sides of the sign bit, 2147483647 and 2147483648, up to the
    // largest 32-bit value.
    for (const auto seed : { 0u, 1u, 2u, 7u, 12345u, 2147483647u, 2147483648u, 4294967295u })
    {
        std::srand (seed);
        Physics::SeededRandom generator (seed);
        // Left alone during the 1,000 draws below, so any state shared with the first generator
        // would show in its first number.
        Physics::SeededRandom other (seed);

        for (auto i = 0; i < 1000; ++i)
            ASSERT_EQ (generator.next(), std::rand()) << seed << ", draw " << i;

        // The other one, untouched until now, starts where the first one started.
        std::srand (seed);
        EXPECT_EQ (other.next(), std::rand()) << seed;
    }

    // Seeded again, a generator starts its sequence again.
    Physics::SeededRandom generator (5);
    const auto first = generator.next();
    // Moves the sequence on, so that the next number matches the first only if seeding really
    // restarts it.
    generator.next();
    generator.seed (5);
    EXPECT_EQ (generator.next(), first);
}

TEST_F (World, BallHittingASideSendsItsOwnNoteOnEveryBounce)
{
    world.spawnBall (72, 33.0f);

    // The limit of 100 ticks, two simulated seconds, makes a world that never sounds fail at the
    // assertion instead of looping forever.
    for (auto i = 0; i < 100 && player.notes.empty(); ++i)
        tick();

    ASSERT_EQ (player.notes.size(), 1u);
    EXPECT_EQ (player.notes[0].noteNumber, 72);
    EXPECT_EQ (player.notes[0].velocity, 33.0f);

    // Every later note is the same ball's own, bounce after bounce.
    tick (200);
    EXPECT_GT (player.notes.size(), 1u);

    for (const auto& note : player.notes)
    {
        EXPECT_EQ (note.noteNumber, 72);
        EXPECT_EQ (note.velocity, 33.0f);
    }
}

TEST_F (World, TwoBallsMeetingSendTwoNotesInFixtureOrder)
{
    // Slow enough that they cannot pass through each other within one step.
    auto& upper = ballAt ({ 2.0f, 1.95f }, 40, 10.0f);
    auto& lower = ballAt ({ 2.0f, 2.0f }, 50, 20.0f);
    // Both balls fall alike, so only this speed closes the gap: 0.5 * 0.02 = 0.01 units a tick.
    // The centres start 0.05 apart, well within reach of the 20 ticks allowed.
    upper.body->SetLinearVelocity ({ 0.0f, 0.5f });

    for (auto i = 0; i < 20 && player.notes.empty(); ++i)
        tick();

    ASSERT_EQ (player.notes.size(), 2u);

    b2Contact* contact = world.getPhysicsWorld().GetContactList();
    // Box2D also lists pairs whose bounding boxes merely overlap, so the contact must be touching.
    // Which ball is fixture A is Box2D's choice, so the expected order is read from the contact
    // and not from the order of creation.
    while (contact != nullptr && ! (contact->IsTouching() && contact->GetFixtureA()->GetBody()->GetUserData() != nullptr && contact->GetFixtureB()->GetBody()->GetUserData() != nullptr))
        contact = contact->GetNext();

    ASSERT_NE (contact, nullptr);
    const auto& ballA = *static_cast<Physics::Ball*> (contact->GetFixtureA()->GetBody()->GetUserData());
    const auto& ballB = *static_cast<Physics::Ball*> (contact->GetFixtureB()->GetBody()->GetUserData());
    EXPECT_EQ (player.notes[0].noteNumber, ballA.note);
    EXPECT_EQ (player.notes[0].velocity, ballA.velocity);
    EXPECT_EQ (player.notes[1].noteNumber, ballB.note);
    EXPECT_EQ (player.notes[1].velocity, ballB.velocity);
    EXPECT_NE (&ballA, &ballB);
    juce::ignoreUnused (lower);
}

TEST_F (World, BallAtAWallIsCountedUntilTheNextTickAndSendsNothing)
{
    // One point at each wall, then the bottom right corner, where a single ball touches two walls
    // at once and must still be removed just once.
    for (const auto position : { b2Vec2 (2.0f, 3.995f), b2Vec2 (2.0f, 0.005f), b2Vec2 (0.005f, 2.0f), b2Vec2 (3.995f, 2.0f), b2Vec2 (3.995f, 3.995f) })
    {
        ballAt (position);
        // The contact is found during this step, while Box2D's world is locked and no body can be
        // destroyed. The ball therefore stays counted until the next tick.
        tick();
        EXPECT_EQ (world.getBalls().size(), 1u) << position.x << ", " << position.y;
        tick();
        EXPECT_TRUE (world.getBalls().empty()) << position.x << ", " << position.y;
        EXPECT_TRUE (player.notes.empty());
        EXPECT_EQ (world.getPhysicsWorld().GetBodyCount(), 2);
    }
}

TEST_F (World, BallTouchingAWallAndASideStillSoundsAndGoes)
{
    world.createPolygon (4);
    // The square's right-hand corner reaches past the right wall when turned; put a ball there.
    world.getPolygon().body->SetTransform ({ 3.05f, 2.0f }, 0.0f);
    // The corner reaches x = 3.05 + 0.96 = 4.01 and the ball starts at 3.99, so it meets the sides
    // and the wall's sensor together. Two sides join at the corner, so the number of notes is left
    // open and only the first is checked.
    auto& ball = ballAt ({ 3.05f + 0.96f - 0.02f, 2.0f }, 70, 99.0f);
    ball.body->SetLinearVelocity ({ 2.0f, 0.0f });

    tick();
    ASSERT_FALSE (player.notes.empty());
    EXPECT_EQ (player.notes[0].noteNumber, 70);
    EXPECT_EQ (world.getBalls().size(), 1u);
    tick();
    EXPECT_TRUE (world.getBalls().empty());
}

TEST_F (World, EscapedBallIsRemovedAtTheNextTick)
{
    // These balls start outside the bounds, past each wall and then far off on both axes. Unlike a
    // ball touching a wall, they are gone after a single tick.
    for (const auto position : { b2Vec2 (2.0f, 4.5f), b2Vec2 (2.0f, -0.5f), b2Vec2 (-0.5f, 2.0f), b2Vec2 (4.5f, 2.0f), b2Vec2 (-3.0f, 9.0f) })
    {
        ballAt (position);
        tick();
        EXPECT_TRUE (world.getBalls().empty()) << position.x << ", " << position.y;
    }

    EXPECT_EQ (world.getPhysicsWorld().GetBodyCount(), 2);
}

TEST_F (World, SmallFastBallThatSlipsPastAWallIsRemoved)
{
    // Left of the triangle nothing stops it; at this speed it moves 0.6 units a step, far more
    // than the 0.024 units in which the bottom wall's thin sensor could notice it.
    auto& ball = ballAt ({ 0.5f, 0.5f }, 60, 0.0f);
    // At 50 ticks a second, 30 units a second is 0.6 a tick. The sensor's reach is its thickness
    // plus the ball's diameter, 0.016 + 2 * 0.004 = 0.024. The ball has 3.5 units to fall, about
    // six ticks, so 30 are ample.
    ball.body->SetLinearVelocity ({ 0.0f, 30.0f });

    for (auto i = 0; i < 30 && ! world.getBalls().empty(); ++i)
        tick();

    EXPECT_TRUE (world.getBalls().empty());
    EXPECT_EQ (world.getPhysicsWorld().GetBodyCount(), 2);
}

TEST_F (World, CreatingAPolygonRemovesEveryBallAndForgetsPendingRemovals)
{
    for (auto i = 0; i < 10; ++i)
        world.spawnBall (60 + i, 100.0f);

    world.getPolygon().body->SetAngularVelocity (2.0f);
    ballAt ({ 2.0f, 3.995f });
    tick();
    // Ten spawned balls and the one at the wall: it is still counted, so its removal is pending
    // when the polygon is replaced.
    ASSERT_EQ (world.getBalls().size(), 11u);

    world.createPolygon (5);
    EXPECT_TRUE (world.getBalls().empty());
    EXPECT_EQ (world.getPhysicsWorld().GetBodyCount(), 2);
    EXPECT_EQ (world.getPolygon().numSides, 5);
    EXPECT_EQ (world.getPolygon().body->GetAngularVelocity(), 0.0f);
    EXPECT_EQ (world.getPolygon().body->GetAngle(), 0.0f);

    // The ball that was waiting for removal is gone already; the next tick must not touch it.
    tick (2);
    EXPECT_TRUE (world.getBalls().empty());
}

TEST_F (World, BallsInsideAClosedPolygonStayForever)
{
    for (const auto angularVelocity : { 0.0f, 3.1415927f })
    {
        world.createPolygon (3);
        world.getPolygon().body->SetAngularVelocity (angularVelocity);

        // Velocities 0 to 116 mix the smallest balls with nearly the largest. The 30,000 ticks
        // below are 600 s at 0.02 s each, and the new polygon has cleared the previous round's
        // balls.
        for (auto i = 0; i < 30; ++i)
            world.spawnBall (60, (float) (i * 4));

        // Ten simulated minutes.
        tick (30000);
        EXPECT_EQ (world.getBalls().size(), 30u) << angularVelocity;

        // The count alone would miss a ball that had left the triangle but was still within the
        // walls.
        for (const auto& ball : world.getBalls())
            EXPECT_TRUE (world.getPolygon().containsPoint (ball->body->GetPosition()));
    }
}
