#pragma once

#include "Box2D.h"
#include <optional>
#include <utility>
#include <vector>

namespace Physics
{
/** What a world holds at one moment, enough to build it again: the polygon with its angle, spin
    and slid edges, and every ball with its place, motion, note and velocity. */
struct Scene
{
    struct Ball
    {
        b2Vec2 position;
        b2Vec2 linearVelocity;
        float angle = 0.0f;
        float angularVelocity = 0.0f;
        bool awake = true;
        int note = 0;
        float velocity = 0.0f;

        bool operator== (const Ball& other) const
        {
            return position == other.position && linearVelocity == other.linearVelocity && angle == other.angle && angularVelocity == other.angularVelocity && awake == other.awake && note == other.note && velocity == other.velocity;
        }
    };

    int sides = 3;
    float angle = 0.0f;
    float angularVelocity = 0.0f;
    float edgeOffset = 0.0f;
    std::vector<Ball> balls;

    /** One side of a contact: a ball by its index, or a fixture of the polygon or the walls. */
    using Part = int;
    static constexpr Part polygonPart (int fixture) noexcept { return -1 - fixture; }
    static constexpr Part wallPart (int fixture) noexcept { return -100 - fixture; }
    static constexpr Part lowestPart = -104;

    /** The contacts already made, which make no note again: none known for a scene of an older
        record, whose contacts then all count as made. */
    std::optional<std::vector<std::pair<Part, Part>>> touching;

    bool operator== (const Scene& other) const
    {
        return sides == other.sides && angle == other.angle && angularVelocity == other.angularVelocity && edgeOffset == other.edgeOffset && balls == other.balls && touching == other.touching;
    }
};
} // namespace Physics
