#include <helpers/EditorFixture.h>

namespace
{
juce::Colour debugColour (float red, float green, float blue)
{
    return juce::Colour::fromFloatRGBA (red, green, blue, 1.0f);
}

const auto wallColour = debugColour (0.5f, 0.9f, 0.5f);
const auto polygonColour = debugColour (0.5f, 0.5f, 0.9f);
const auto awakeBallColour = debugColour (0.9f, 0.7f, 0.7f);

/** Shapes are filled with anti-aliasing, which leaves a trace of the background even at full cover. */
testing::AssertionResult looksLike (juce::Colour actual, juce::Colour expected)
{
    const auto close = [] (juce::uint8 a, juce::uint8 b)
    { return std::abs ((int) a - (int) b) <= 3; };

    if (close (actual.getRed(), expected.getRed()) && close (actual.getGreen(), expected.getGreen()) && close (actual.getBlue(), expected.getBlue()))
        return testing::AssertionSuccess();

    return testing::AssertionFailure() << actual.toDisplayString (false) << " is not " << expected.toDisplayString (false);
}

/** The engine keeps its debug drawer to itself; an explicit instantiation may name a private member,
    which lets the test read what the world would draw with next. */
template <b2Draw* b2World::*member>
struct DebugDrawer
{
    friend b2Draw* debugDrawerOf (const b2World& world) { return world.*member; }
};

template struct DebugDrawer<&b2World::m_debugDraw>;
b2Draw* debugDrawerOf (const b2World& world);

/** Draws just the ball-count line, as it should look, on the editor's background. */
juce::Image expectedCountLine (const juce::Colour background, const juce::String& text)
{
    juce::Image image (juce::Image::RGB, 500, 500, true);
    juce::Graphics g (image);
    g.fillAll (background);
    g.setColour (juce::Colours::white);
    g.drawSingleLineText (text, 20, 420);
    return image;
}

/** Compares the band of the image in which the count line is drawn. */
bool countLineMatches (const juce::Image& painted, const juce::Image& expected)
{
    for (auto y = 395; y < 430; ++y)
        for (auto x = 10; x < 300; ++x)
            if (painted.getPixelAt (x, y) != expected.getPixelAt (x, y))
                return false;

    return true;
}
} // namespace

using Drawing = EditorFixture;

TEST_F (Drawing, ShowsTheBackgroundTheWallsAndThePolygonInDebugColours)
{
    const auto image = paintEditor();
    const auto background = editor->getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId);

    EXPECT_EQ (image.getPixelAt (100, 100), background);
    EXPECT_EQ (image.getPixelAt (250, 250), background);

    // The walls lie on the window's edges, half of each inside it.
    EXPECT_TRUE (looksLike (image.getPixelAt (0, 250), wallColour));
    EXPECT_TRUE (looksLike (image.getPixelAt (499, 250), wallColour));
    EXPECT_TRUE (looksLike (image.getPixelAt (250, 0), wallColour));
    EXPECT_TRUE (looksLike (image.getPixelAt (250, 499), wallColour));

    // The triangle's flat top side lies at world y 1.52, pixel row 190, from x 146 to 354.
    for (const auto x : { 150, 250, 350 })
        EXPECT_TRUE (looksLike (image.getPixelAt (x, 190), polygonColour)) << x;

    EXPECT_EQ (image.getPixelAt (250, 180), background);
    EXPECT_EQ (image.getPixelAt (250, 200), background);
    EXPECT_TRUE (looksLike (image.getPixelAt (250, 369), polygonColour));
}

TEST_F (Drawing, TheCountLineReadsTheNumberOfBalls)
{
    const auto background = editor->getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId);
    EXPECT_TRUE (countLineMatches (paintEditor(), expectedCountLine (background, "Number of balls: 0")));
    EXPECT_FALSE (countLineMatches (paintEditor(), expectedCountLine (background, "Number of balls: 1")));

    for (auto i = 0; i < 12; ++i)
        editor->getWorld().spawnBall (60, 64.0f);

    EXPECT_TRUE (countLineMatches (paintEditor(), expectedCountLine (background, "Number of balls: 12")));
}

TEST_F (Drawing, BallsAreDrawnWhereTheyAreAndTheDrawingFollowsTheTurn)
{
    editor->getWorld().spawnBall (60, 127.0f);
    auto& ball = *editor->getWorld().getBalls().back();
    ball.body->SetTransform ({ 2.0f, 2.5f }, 0.0f);
    ball.body->SetAwake (true);

    auto image = paintEditor();
    EXPECT_TRUE (looksLike (image.getPixelAt (250, 312), awakeBallColour));

    // After a sixth of a turn the triangle's top side is gone from row 190.
    auto& polygon = editor->getWorld().getPolygon();
    polygon.body->SetTransform (polygon.body->GetPosition(), 3.1415927f / 3.0f);
    image = paintEditor();
    EXPECT_FALSE (looksLike (image.getPixelAt (250, 190), polygonColour));
    EXPECT_TRUE (looksLike (image.getPixelAt (250, 310), polygonColour));
}

TEST_F (Drawing, PaintingLeavesTheWorldUnchanged)
{
    editor->getWorld().spawnBall (60, 64.0f);
    const auto position = editor->getWorld().getBalls().back()->body->GetPosition();

    paintEditor();
    EXPECT_EQ (editor->getWorld().getBalls().size(), 1u);
    EXPECT_EQ (editor->getWorld().getBalls().back()->body->GetPosition(), position);

    // Nothing is left pointing at the renderer that painted, which is gone.
    EXPECT_EQ (debugDrawerOf (editor->getWorld().getPhysicsWorld()), nullptr);
}
