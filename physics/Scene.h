#pragma once

#include "Box2D.h"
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
            return position == other.position && linearVelocity == other.linearVelocity && angle == other.angle && angularVelocity == other.angularVelocity
                   && awake == other.awake && note == other.note && velocity == other.velocity;
        }
    };

    int sides = 3;
    float angle = 0.0f;
    float angularVelocity = 0.0f;
    float edgeOffset = 0.0f;
    std::vector<Ball> balls;

    bool operator== (const Scene& other) const
    {
        return sides == other.sides && angle == other.angle && angularVelocity == other.angularVelocity && edgeOffset == other.edgeOffset && balls == other.balls;
    }
};
} // namespace Physics
