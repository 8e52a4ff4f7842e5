#include "Polygon.h"

#include <cmath>

namespace Physics
{
namespace
{
    constexpr float twoPi = 6.2831855f;
    constexpr float pi = 3.1415927f;

    b2Vec2 cornerAt (float radius, float angle)
    {
        return { -radius * std::sin (angle), radius * std::cos (angle) };
    }

    Outline makeOutline (const std::array<b2Vec2, Outline::maxCorners>& corners, int numCorners)
    {
        Outline outline;
        outline.numCorners = numCorners;

        for (auto i = 0; i < numCorners; ++i)
        {
            const auto& from = corners[(size_t) i];
            const auto& to = corners[(size_t) ((i + 1) % numCorners)];
            auto normal = b2Vec2 (to.y - from.y, -(to.x - from.x));
            const auto length = normal.Length();

            if (length >= b2_epsilon)
                normal = b2Vec2 (normal.x / length, normal.y / length);

            outline.corners[(size_t) i] = from;
            outline.normals[(size_t) i] = normal;
        }

        return outline;
    }
} // namespace

float Polygon::halfSideLengthFor (int numSides)
{
    return std::sin (pi / (float) numSides) * (2.0f * defaultRadius) * 0.5f;
}

std::unique_ptr<Polygon> Polygon::create (b2World& world, b2Vec2 centre, int numSides)
{
    jassert (numSides >= 3 && numSides <= Outline::maxCorners);

    auto polygon = std::make_unique<Polygon>();
    polygon->numSides = numSides;

    b2BodyDef bodyDef;
    bodyDef.type = b2_kinematicBody;
    bodyDef.position = centre;
    polygon->body = world.CreateBody (&bodyDef);

    const auto step = twoPi / (float) numSides;
    const auto halfLength = halfSideLengthFor (numSides);

    for (auto i = 0; i < numSides; ++i)
    {
        const auto angle = (float) i * step;
        const auto first = cornerAt (polygon->radius, angle);
        // The far end comes from its own angle, not from the next corner, so the last side
        // ends back at corner 0 only up to rounding.
        const auto second = cornerAt (polygon->radius, angle + step);
        polygon->corners[(size_t) i] = first;

        b2PolygonShape edge;
        edge.SetAsBox (halfLength,
                       edgeHalfThickness,
                       b2Vec2 ((first.x + second.x) * 0.5f, (first.y + second.y) * 0.5f),
                       std::atan2 (second.y - first.y, second.x - first.x));

        b2FixtureDef fixtureDef;
        fixtureDef.shape = &edge;
        fixtureDef.friction = 0.2f;
        fixtureDef.restitution = 0.0f;
        fixtureDef.density = 0.0f;
        polygon->body->CreateFixture (&fixtureDef);
    }

    polygon->outline = makeOutline (polygon->corners, numSides);
    return polygon;
}

bool Polygon::containsPoint (b2Vec2 point) const
{
    const auto local = b2MulT (body->GetTransform(), point);

    for (auto i = 0; i < outline.numCorners; ++i)
        if (b2Dot (outline.normals[(size_t) i], local - outline.corners[(size_t) i]) > 0.0f)
            return false;

    return true;
}
} // namespace Physics
