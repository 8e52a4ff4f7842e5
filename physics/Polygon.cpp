#include "Polygon.h"

#include "FixtureDefinition.h"

#include <cmath>

namespace Physics
{
namespace
{
    constexpr auto pi = juce::MathConstants<float>::pi;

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
    jassert (numSides >= fewestSides && numSides <= mostSides);

    auto polygon = std::make_unique<Polygon>();
    polygon->numSides = numSides;

    b2BodyDef bodyDef;
    bodyDef.type = b2_kinematicBody;
    bodyDef.position = centre;
    polygon->body = world.CreateBody (&bodyDef);

    const auto step = fullTurn / (float) numSides;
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

        const auto fixture = fixtureDefinition (edge, 0.0f, 0.2f, 0.0f);
        polygon->body->CreateFixture (&fixture);
    }

    polygon->outline = makeOutline (polygon->corners, numSides);
    return polygon;
}

void Polygon::stepRotationSpeed()
{
    body->SetAngularVelocity (std::fmod (body->GetAngularVelocity() + rotationStep, fullTurn));
}

void Polygon::setRotationSpeedFromController (int value)
{
    const auto degrees = (float) (value * (360.0 / 127.0));
    const auto radians = degrees * (pi / 180.0f);
    body->SetAngularVelocity (std::fmod (radians, fullTurn));
}

void Polygon::slideEdges (float distance)
{
    edgeOffset += distance;

    for (auto* fixture = body->GetFixtureList(); fixture != nullptr; fixture = fixture->GetNext())
    {
        auto& box = *static_cast<b2PolygonShape*> (fixture->GetShape());
        // A box built along a side has that side's direction as its second face normal.
        const auto direction = std::atan2 (box.m_normals[1].y, box.m_normals[1].x);
        const auto offset = b2Vec2 (distance * std::cos (direction), distance * std::sin (direction));

        for (auto i = 0; i < box.m_vertexCount; ++i)
            box.m_vertices[i] += offset;
    }

    // The engine keeps each fixture's broad-phase box until its body moves, so an edge slid
    // beyond it would let balls pass; putting the body where it is refreshes every box.
    body->SetTransform (body->GetPosition(), body->GetAngle());

    // A ball asleep against an edge would stay where it is, in mid-air, once the edge slid away.
    for (auto* contact = body->GetContactList(); contact != nullptr; contact = contact->next)
        contact->other->SetAwake (true);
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
