/*
 * Sends key presses and mouse releases to the editor and checks their effect on the world it
 * shows: the polygon's side count, spin and edge positions, and the balls inside it. The fixture
 * supplies the input and the simulated time, and the tests then read the world directly. Sliding
 * is measured by taking the edge corners before and after the presses and comparing them index by
 * index. The mouse tests also capture standard output, because a release inside the polygon prints
 * a note as well as spawning a ball.
 */
#include <helpers/Box2DPrinting.h>
#include <helpers/EditorFixture.h>

namespace
{
// The text character is left at 0, which JUCE's key comparison treats as matching any character,
// so only the key code and the modifiers decide whether a binding matches.
juce::KeyPress withModifier (int keyCode, int modifier)
{
    return juce::KeyPress (keyCode, juce::ModifierKeys (modifier), 0);
}

/** The corners of every edge box, in body coordinates. */
std::vector<b2Vec2> edgeCorners (const Physics::Polygon& polygon)
{
    // Corners are copied by value, so a list taken before a slide keeps the old positions. Indices
    // in two lists correspond only while the fixtures and their vertices keep their order.
    std::vector<b2Vec2> corners;

    for (auto* fixture = polygon.body->GetFixtureList(); fixture != nullptr; fixture = fixture->GetNext())
    {
        // The cast is unchecked: every fixture on the polygon's body has to be a polygon shape.
        const auto& box = *static_cast<const b2PolygonShape*> (fixture->GetShape());

        for (auto i = 0; i < box.m_vertexCount; ++i)
            corners.push_back (box.m_vertices[i]);
    }

    return corners;
}

constexpr auto shift = juce::ModifierKeys::shiftModifier;
constexpr auto control = juce::ModifierKeys::ctrlModifier;
constexpr auto alt = juce::ModifierKeys::altModifier;
constexpr auto command = juce::ModifierKeys::commandModifier;
} // namespace

using Keys = EditorFixture;

TEST_F (Keys, BindingsActOnlyWithoutModifiersAndEveryKeyIsUsed)
{
    struct Case
    {
        const char* name;
        std::vector<juce::KeyPress> keys;
        // Side count expected after all the row's keys; 3 means the starting triangle was left
        // alone.
        int sides;
        bool spins;
    };

    const std::vector<Case> cases {
        { "r", { juce::KeyPress ('r') }, 3, true },
        { "R", { juce::KeyPress ('R') }, 3, true },
        { "Shift+R", { withModifier ('R', shift) }, 3, false },
        { "Control+R", { withModifier ('r', control) }, 3, false },
        { "Alt+R", { withModifier ('r', alt) }, 3, false },
        { "Command+R", { withModifier ('r', command) }, 3, false },
        { "Shift+5", { withModifier ('5', shift) }, 3, false },
        { "Control+5", { withModifier ('5', control) }, 3, false },
        { "Alt+7", { withModifier ('7', alt) }, 3, false },
        { "Command+9", { withModifier ('9', command) }, 3, false },
        { "N then 5", { juce::KeyPress ('n'), juce::KeyPress ('5') }, 5, false },
        { "number pad 5", { juce::KeyPress (juce::KeyPress::numberPad5) }, 5, false },
        { "number pad 9", { juce::KeyPress (juce::KeyPress::numberPad9) }, 9, false },
        { "G", { juce::KeyPress ('g') }, 3, false },
        { "2", { juce::KeyPress ('2') }, 3, false },
        { "0", { juce::KeyPress ('0') }, 3, false },
    };

    for (const auto& row : cases)
    {
        // A fresh triangle at rest for each row. Without it the spin from "R" would carry over
        // into "Shift+R", which expects none.
        editor->getWorld().createPolygon (3);

        // Keys with no effect must still return true, so "0" and "Command+9" count as used
        // although they change nothing.
        for (const auto& key : row.keys)
            EXPECT_TRUE (press (key)) << row.name;

        EXPECT_EQ (editor->getWorld().getPolygon().numSides, row.sides) << row.name;
        EXPECT_EQ (angularVelocity() != 0.0f, row.spins) << row.name;
    }

    for (auto sides = 3; sides <= 9; ++sides)
    {
        press (juce::KeyPress ('0' + sides));
        EXPECT_EQ (editor->getWorld().getPolygon().numSides, sides);
        // Going back to a triangle makes each following digit prove itself: 7 has to turn 3 sides
        // into 7, not merely leave 6 behind.
        press (juce::KeyPress (juce::KeyPress::numberPad3));
        EXPECT_EQ (editor->getWorld().getPolygon().numSides, 3);
    }
}

TEST_F (Keys, RStepsTheSpeedByAnEighthOfATurnAndWrapsAfterTheEighth)
{
    const float expected[] = { 0.7853982f, 1.5707964f, 2.3561945f, 3.1415927f, 3.926991f, 4.712389f, 5.497787f, 6.283185f };

    for (const auto speed : expected)
    {
        press (juce::KeyPress ('r'));
        EXPECT_FLOAT_EQ (angularVelocity(), speed);
    }

    // Just below the single-precision full turn, so the eighth press does not wrap; the ninth does.
    EXPECT_EQ (angularVelocity(), 6.2831850f);
    EXPECT_TRUE (editor->getWorld().getPolygon().body->IsAwake());
    // 6.283185 plus 0.7853982 is about 7.06858; less a full turn this leaves about 0.7854, a hair
    // under the first step. The strict comparison below tells this remainder from a restart at
    // exactly one eighth.
    press (juce::KeyPress ('r'));
    EXPECT_NEAR (angularVelocity(), 0.785f, 0.001f);
    EXPECT_LT (angularVelocity(), 0.7853982f);
}

TEST_F (Keys, IAndDSlideEveryEdgeAlongItsOwnDirection)
{
    auto& polygon = editor->getWorld().getPolygon();
    const auto closed = edgeCorners (polygon);

    press (juce::KeyPress ('i'));
    press (juce::KeyPress ('d'));
    auto corners = edgeCorners (polygon);

    // One step each way cancels out, but adding and subtracting floats may not restore the exact
    // bits, hence the tolerance.
    for (size_t i = 0; i < closed.size(); ++i)
    {
        EXPECT_NEAR (corners[i].x, closed[i].x, 1.0e-6f);
        EXPECT_NEAR (corners[i].y, closed[i].y, 1.0e-6f);
    }

    for (auto i = 0; i < 10; ++i)
        press (juce::KeyPress ('D'));

    corners = edgeCorners (polygon);
    size_t index = 0;

    for (auto* fixture = polygon.body->GetFixtureList(); fixture != nullptr; fixture = fixture->GetNext())
    {
        // For a Box2D box, normal 1 points along the box's own x axis, so it gives the edge's
        // direction even when the box is rotated.
        const auto direction = static_cast<const b2PolygonShape*> (fixture->GetShape())->m_normals[1];

        // The index runs on across fixtures, four corners to a box, in the same order in which
        // edgeCorners filled the lists.
        for (auto i = 0; i < 4; ++i, ++index)
        {
            const auto moved = corners[index] - closed[index];
            // Ten presses of 0.016 make 0.16. Length and projection having the same size means
            // there is no sideways movement; the minus sign means D goes against the normal.
            EXPECT_NEAR (moved.Length(), 0.16f, 1.0e-5f);
            EXPECT_NEAR (b2Dot (moved, direction), -0.16f, 1.0e-5f);
        }
    }

    // The inside test keeps the closed outline.
    EXPECT_TRUE (polygon.containsPoint ({ 2.0f, 2.9f }));
    EXPECT_FALSE (polygon.containsPoint ({ 2.0f, 3.0f }));
}

TEST_F (Keys, DigitAfterSlidingGivesAClosedPolygonAtRestWithoutBalls)
{
    for (auto i = 0; i < 5; ++i)
        editor->getWorld().spawnBall (60, 80.0f);

    // Spin and two slides give the digit something to undo; otherwise the checks below would pass
    // on an untouched polygon.
    press (juce::KeyPress ('r'));
    press (juce::KeyPress ('i'));
    press (juce::KeyPress ('i'));
    press (juce::KeyPress ('6'));

    auto& polygon = editor->getWorld().getPolygon();
    EXPECT_EQ (polygon.numSides, 6);
    EXPECT_EQ (angularVelocity(), 0.0f);
    EXPECT_TRUE (editor->getWorld().getBalls().empty());

    // Its edges are exactly those of a polygon that was never slid.
    b2World otherWorld (b2Vec2 (0.0f, 10.0f));
    // Declared after its world, so it goes out of scope first. The corners are in body coordinates
    // and compared exactly, which holds for edges built anew rather than slid back.
    const auto neverSlid = Physics::Polygon::create (otherWorld, { 2.0f, 2.0f }, 6);
    EXPECT_EQ (edgeCorners (polygon), edgeCorners (*neverSlid));
}

TEST_F (Keys, SlidEdgesStillStopBallsWhileThePolygonStandsStill)
{
    auto& world = editor->getWorld();
    // Long enough at rest for the polygon to fall asleep, as it does on screen.
    tick (100);
    ASSERT_FALSE (world.getPolygon().body->IsAwake());

    // 40 presses of 0.016 move the top side by 0.64, so its far end goes from about 2.83 to 3.47.
    // The ball at x 3.3 therefore meets only the part that slid out.
    for (auto i = 0; i < 40; ++i)
        press (juce::KeyPress ('i'));

    // The top side now reaches from x 1.81 to 3.47, its far end well past where it was built;
    // a ball dropped just above that end lands on it.
    world.spawnBall (60, 100.0f);
    world.getBalls().back()->body->SetTransform ({ 3.3f, 1.3f }, 0.0f);
    tick (100);

    ASSERT_EQ (world.getBalls().size(), 1u);
    const auto position = world.getBalls().back()->body->GetPosition();
    // y grows downwards, so a small y shows that the ball was held up by the side instead of
    // falling past it.
    EXPECT_LT (position.y, 1.52f);
    EXPECT_NEAR (position.x, 3.3f, 0.05f);
}

TEST_F (Keys, BallsRestingInThePolygonFallOutThroughTheGapsThatOpen)
{
    auto& world = editor->getWorld();

    for (auto i = 0; i < 20; ++i)
        world.spawnBall (60, 64.0f);

    // Ten simulated seconds: the balls come to rest in the bottom corner and fall asleep. A ball
    // pressed deep into a side by the pile can be woken by the engine every step, depending on
    // where the pile happened to settle; the mend is for balls asleep, so they are made to sleep.
    tick (500);
    ASSERT_EQ (world.getBalls().size(), 20u);

    for (const auto& ball : world.getBalls())
        ball->body->SetAwake (false);

    for (const auto& ball : world.getBalls())
        ASSERT_FALSE (ball->body->IsAwake());

    for (auto i = 0; i < 10; ++i)
        press (juce::KeyPress ('i'));

    // Box2D does not move a sleeping body, so the list can only empty if opening the gaps also
    // woke the balls.
    tick (300);
    EXPECT_TRUE (world.getBalls().empty());
}

using Mouse = EditorFixture;

TEST_F (Mouse, ReleaseInsideThePolygonSpawnsOneBallAndPrintsOneNote)
{
    testing::internal::CaptureStdout();
    releaseMouseAt (250.0f, 250.0f);
    const auto printed = testing::internal::GetCapturedStdout();

    ASSERT_EQ (editor->getWorld().getBalls().size(), 1u);
    const auto& ball = *editor->getWorld().getBalls().back();
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ (printed.rfind ("Note: ", 0), 0u);
    EXPECT_EQ (std::count (printed.begin(), printed.end(), '\n'), 1);
    EXPECT_NE (printed.find (", " + std::to_string (ball.note) + "\n"), std::string::npos);
    EXPECT_GE (ball.velocity, 0.0f);
    EXPECT_LE (ball.velocity, 126.0f);
    EXPECT_EQ (ball.velocity, std::floor (ball.velocity));
}

TEST_F (Mouse, ReleaseOutsideThePolygonDoesNothing)
{
    testing::internal::CaptureStdout();

    for (const auto& [x, y] : { std::pair { 5.0f, 495.0f }, { 495.0f, 60.0f }, { 250.0f, 100.0f }, { 250.0f, 375.0f }, { 160.0f, 300.0f } })
        releaseMouseAt (x, y);

    EXPECT_EQ (testing::internal::GetCapturedStdout(), "");
    EXPECT_TRUE (editor->getWorld().getBalls().empty());
}

TEST_F (Mouse, ClickVelocitiesSpreadOverZeroTo126)
{
    // Seeded: a thousand draws (the ball limit) miss 0 or 126 about once in a thousand sequences.
    editor->getInstrument().seed (3);
    // Keeps the lines printed by the 2000 releases out of the test's own output; the captured text
    // is thrown away.
    testing::internal::CaptureStdout();

    for (auto i = 0; i < 2000; ++i)
        releaseMouseAt (250.0f, 250.0f);

    testing::internal::GetCapturedStdout();
    std::set<float> velocities;

    for (const auto& ball : editor->getWorld().getBalls())
        velocities.insert (ball->velocity);

    // The set is ordered, so its first and last elements are the lowest and highest velocity among
    // the balls still in the world.
    EXPECT_EQ (*velocities.begin(), 0.0f);
    EXPECT_EQ (*velocities.rbegin(), 126.0f);
    // Whole numbers from 0 to 126 allow 127 different values; more than 100 of them must turn up.
    EXPECT_GT (velocities.size(), 100u);
}
