#pragma once

#include "Box2D.h"

namespace Physics
{
/** How the world is shown: 125 pixels a world unit, so that the window's 500 x 500 pixels are the
    world's 4 x 4 units, from the origin. Clicks, ball sizes and the window all measure by it. */
constexpr float pixelsPerUnit = 125.0f;
constexpr int viewSizeInPixels = 500;
constexpr float viewSize = (float) viewSizeInPixels / pixelsPerUnit;

/** The point of the world at this pixel of the window. */
inline b2Vec2 pointAtPixel (float x, float y) noexcept
{
    return { x / pixelsPerUnit, y / pixelsPerUnit };
}
} // namespace Physics
