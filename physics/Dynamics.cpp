#include "Dynamics.h"

#include <algorithm>
#include <cmath>

namespace Physics
{
float ImpactCurve::velocityFor (float ballVelocity, float impactSpeed) noexcept
{
    // A ball that plays silently already (below 1) is not made louder.
    if (! (ballVelocity >= 1.0f))
        return ballVelocity;

    const auto strength = std::sqrt (std::clamp (impactSpeed / hardSpeed, 0.0f, 1.0f));
    const auto scaled = ballVelocity * (softest + (1.0f - softest) * strength);
    // Never a Note On of velocity 0 because of the scaling: the sent byte is the integer part.
    return std::max (1.0f, scaled);
}
} // namespace Physics
