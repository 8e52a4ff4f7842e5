#pragma once

#include "Box2D.h"

namespace Physics
{
/** One voice of the instrument: a dynamic circle that sends its note on every contact. */
struct Ball
{
    b2Body* body = nullptr;
    int note = 0;
    float velocity = 0.0f;

    /** The radius in world units of a ball with this MIDI velocity: 0.5 to 5 pixels at 125 pixels a unit. */
    static float radiusForVelocity (float velocity);
};
} // namespace Physics
