/*
 * Builds polygons of three to nine sides in a Box2D world and checks their bodies, their corners
 * and the test for a point inside them. Each test gets a fresh fixture, and so a world of its own,
 * in which make() centres a polygon on (2, 2). The corners lie on a circle of radius 0.96, and the
 * expected lengths and points follow from that radius and the number of sides. Corners are in the
 * body's own coordinates while containsPoint takes world ones, so the tests add the centre or go
 * through the body's transform.
 */
#include <gtest/gtest.h>
#include <helpers/Box2DPrinting.h>
#include <physics/Polygon.h>

namespace
{
constexpr float tolerance = 1.0e-4f;

int countFixtures (const b2Body& body)
{
    // Box2D gives no public count of a body's fixtures, so the linked list is walked; a body with
    // none gives 0.
    auto count = 0;

    for (auto* fixture = body.GetFixtureList(); fixture != nullptr; fixture = fixture->GetNext())
        ++count;

    return count;
}

class PolygonInAWorld : public testing::Test
{
protected:
    // Gravity points to greater y, so a corner with a larger y is a lower one.
    b2World world { b2Vec2 (0.0f, 10.0f) };

    std::unique_ptr<Physics::Polygon> make (int numSides)
    {
        return Physics::Polygon::create (world, b2Vec2 (2.0f, 2.0f), numSides);
    }
};
} // namespace

TEST_F (PolygonInAWorld, HasOneThinEdgeBoxOfTheRightLengthPerSide)
{
    // A side is 2 * 0.96 * sin (pi / n) long: 1.92 * 0.8660 = 1.6628 for a triangle, 1.92 * 0.5 =
    // 0.96 for a hexagon.
    const std::map<int, float> sideLengths { { 3, 1.6628f }, { 4, 1.3576f }, { 5, 1.1285f }, { 6, 0.96f }, { 7, 0.8331f }, { 8, 0.7348f }, { 9, 0.6567f } };

    for (const auto& [numSides, sideLength] : sideLengths)
    {
        const auto polygon = make (numSides);
        const auto& body = *polygon->body;

        EXPECT_EQ (body.GetType(), b2_kinematicBody);
        EXPECT_EQ (body.GetPosition(), b2Vec2 (2.0f, 2.0f));
        EXPECT_EQ (body.GetAngle(), 0.0f);
        EXPECT_EQ (body.GetAngularVelocity(), 0.0f);
        EXPECT_EQ (body.GetUserData(), nullptr);
        EXPECT_EQ (countFixtures (body), numSides);
        EXPECT_EQ (polygon->outline.numCorners, numSides);
        EXPECT_NEAR (2.0f * Physics::Polygon::halfSideLengthFor (numSides), sideLength, tolerance) << numSides;

        for (auto* fixture = body.GetFixtureList(); fixture != nullptr; fixture = fixture->GetNext())
        {
            const auto& box = *static_cast<const b2PolygonShape*> (fixture->GetShape());
            // The vertices are read by index below, so any other count must stop the test here.
            ASSERT_EQ (box.m_vertexCount, 4);
            const auto length = (box.m_vertices[1] - box.m_vertices[0]).Length();
            const auto thickness = (box.m_vertices[2] - box.m_vertices[1]).Length();
            EXPECT_NEAR (length, sideLength, tolerance) << numSides;
            EXPECT_NEAR (thickness, 0.016f, 1.0e-6f);
            EXPECT_FALSE (fixture->IsSensor());
            EXPECT_FLOAT_EQ (fixture->GetFriction(), 0.2f);
            EXPECT_EQ (fixture->GetRestitution(), 0.0f);
            EXPECT_EQ (fixture->GetDensity(), 0.0f);
            EXPECT_EQ (fixture->GetFilterData().categoryBits, 0x0001);
            EXPECT_EQ (fixture->GetFilterData().maskBits, 0xFFFF);
            EXPECT_EQ (fixture->GetFilterData().groupIndex, 0);

            // The second face normal is the side's own direction: along the box's long edge.
            const auto direction = box.m_vertices[1] - box.m_vertices[0];
            // Normal 1 belongs to the short edge from vertex 1 to vertex 2. A zero cross product
            // shows only that it is parallel to the long edge; the positive dot product rules out
            // the opposite way.
            EXPECT_NEAR (b2Cross (box.m_normals[1], direction), 0.0f, tolerance);
            EXPECT_GT (b2Dot (box.m_normals[1], direction), 0.0f);
        }
    }
}

TEST_F (PolygonInAWorld, TriangleStandsOnACornerBelowItsCentre)
{
    const auto polygon = make (3);
    const b2Vec2 expected[] = { { 2.0f, 2.96f }, { 1.1686f, 1.52f }, { 2.8314f, 1.52f } };

    for (auto i = 0; i < 3; ++i)
    {
        const auto corner = polygon->body->GetWorldPoint (polygon->corners[(size_t) i]);
        EXPECT_NEAR (corner.x, expected[i].x, tolerance) << i;
        EXPECT_NEAR (corner.y, expected[i].y, tolerance) << i;
    }

    // The corner array has a fixed size, and the entries past the polygon's own corners must be
    // zero.
    for (auto i = 3; i < Physics::Outline::maxCorners; ++i)
        EXPECT_EQ (polygon->corners[(size_t) i], b2Vec2 (0.0f, 0.0f));
}

TEST_F (PolygonInAWorld, NineSidesAreBuiltInFull)
{
    const auto polygon = make (9);
    EXPECT_EQ (countFixtures (*polygon->body), 9);
    ASSERT_EQ (polygon->outline.numCorners, 9);

    // Every corner lies on the circle, and every outline normal points away from the centre.
    for (auto i = 0; i < 9; ++i)
    {
        EXPECT_NEAR (polygon->corners[(size_t) i].Length(), 0.96f, tolerance) << i;
        EXPECT_NEAR (polygon->outline.normals[(size_t) i].Length(), 1.0f, 1.0e-6f);
        EXPECT_GT (b2Dot (polygon->outline.normals[(size_t) i], polygon->outline.corners[(size_t) i]), 0.0f);
    }

    // The last side closes the outline: the point just inside it is inside, just outside it is not.
    const auto midpoint = 0.5f * (polygon->corners[8] + polygon->corners[0]);
    // The midpoint is in body coordinates, and adding the centre is enough because the body is not
    // turned. It lies 0.902 from the centre, so one percent is about 0.009 to either side.
    EXPECT_TRUE (polygon->containsPoint (b2Vec2 (2.0f, 2.0f) + 0.99f * midpoint));
    EXPECT_FALSE (polygon->containsPoint (b2Vec2 (2.0f, 2.0f) + 1.01f * midpoint));
}

TEST_F (PolygonInAWorld, InsideTestFollowsTheOutline)
{
    for (auto numSides = 3; numSides <= 9; ++numSides)
    {
        const auto polygon = make (numSides);
        EXPECT_TRUE (polygon->containsPoint (b2Vec2 (2.0f, 2.0f))) << numSides;

        // Midway between two corners on the circumcircle lies outside the side between them.
        const auto step = 6.2831855f / (float) numSides;

        for (auto i = 0; i < numSides; ++i)
        {
            // Corner i sits i steps round from straight down, so half a step more is midway to the
            // next.
            const auto angle = ((float) i + 0.5f) * step;
            const auto onCircle = b2Vec2 (2.0f - 0.96f * std::sin (angle), 2.0f + 0.96f * std::cos (angle));
            EXPECT_FALSE (polygon->containsPoint (onCircle)) << numSides << " sides, between corners " << i;
        }
        // The world is shared by the whole loop, so each body is removed before the next size is
        // built. The polygon's body pointer must not be used after this.
        world.DestroyBody (polygon->body);
    }
}

TEST_F (PolygonInAWorld, InsideTestTurnsWithTheBody)
{
    const auto polygon = make (3);
    const auto nearLowestCorner = b2Vec2 (2.0f, 2.9f);
    EXPECT_TRUE (polygon->containsPoint (nearLowestCorner));

    // The world is not stepped, so the answer has to come from the body's current transform.
    polygon->body->SetTransform (polygon->body->GetPosition(), 3.1415927f / 3.0f);
    EXPECT_FALSE (polygon->containsPoint (nearLowestCorner));
    // Turned by a sixth of a turn the triangle has a corner at the top and a flat side at y 2.48.
    EXPECT_TRUE (polygon->containsPoint (b2Vec2 (2.0f, 2.47f)));
    EXPECT_TRUE (polygon->containsPoint (b2Vec2 (2.0f, 1.1f)));
}
