#pragma once

#include <array>
#include <cstring>
#include <optional>

namespace Physics
{
/** How loud a contact plays its ball's note: at the ball's own velocity, or at that velocity
    scaled by how hard the two surfaces met. */
enum class Dynamics
{
    ball = 0,
    impact = 1
};

/** The choices' names in the order of Dynamics: as a menu and a host show them, and as a script writes them. */
constexpr std::array<const char*, 2> dynamicsNames { "The ball's", "From the impact" };
constexpr std::array<const char*, 2> dynamicsWords { "ball", "impact" };

/** The choice a word of dynamicsWords names, or none. */
inline std::optional<Dynamics> dynamicsWithWord (const char* word) noexcept
{
    for (size_t i = 0; i < dynamicsWords.size(); ++i)
        if (std::strcmp (word, dynamicsWords[i]) == 0)
            return (Dynamics) i;

    return std::nullopt;
}

/** The velocity a contact plays with "From the impact": the ball's own velocity scaled from
    softest, for a touch, up to all of it for a strike at hardSpeed or faster, in world units a
    second along the contact's normal, on a square-root curve so that the quiet end stays audible. */
struct ImpactCurve
{
    static constexpr float hardSpeed = 2.5f;
    static constexpr float softest = 0.25f;

    /** The velocity for a ball of ballVelocity (0 to 127) meeting at impactSpeed; never below 1
        for a ball whose own velocity is at least 1. */
    static float velocityFor (float ballVelocity, float impactSpeed) noexcept;
};
} // namespace Physics
