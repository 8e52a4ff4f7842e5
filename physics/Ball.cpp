/*
 * Grows a ball's radius linearly with its velocity, from half a pixel.
 */
#include "Ball.h"

#include "Scale.h"

namespace Physics
{
float Ball::radiusForVelocity (float velocity)
{
    const auto sizeInPixels = velocity / 127.0f * 4.5f + 0.5f;
    return sizeInPixels / pixelsPerUnit;
}
} // namespace Physics
