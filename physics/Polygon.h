#pragma once

#include "Box2D.h"

#include <array>

namespace Physics
{
/** The closed outline of a polygon of up to nine corners, with the outward normal of each side. */
struct Outline
{
    static constexpr int maxCorners = 9;

    int numCorners = 0;
    std::array<b2Vec2, maxCorners> corners {};
    std::array<b2Vec2, maxCorners> normals {};
};

/** The turning polygon: one kinematic body carrying one thin box per side, and its outline. */
struct Polygon
{
    /** The polygons there are: 3 to 9 sides. */
    static constexpr int fewestSides = 3;
    static constexpr int mostSides = Outline::maxCorners;

    static constexpr float defaultRadius = 0.96f;
    static constexpr float edgeHalfThickness = 0.008f;

    b2Body* body = nullptr;
    float radius = defaultRadius;
    int numSides = 0;
    /** How far the edges have slid along their sides since the polygon was built. */
    float edgeOffset = 0.0f;
    std::array<b2Vec2, Outline::maxCorners> corners {};
    Outline outline;

    /** Builds a polygon of numSides (3 to 9) sides at rest, centred on centre, in the given world. */
    static std::unique_ptr<Polygon> create (b2World& world, b2Vec2 centre, int numSides);

    /** Whether a world point lies inside the closed outline, in the body's current position and angle. */
    bool containsPoint (b2Vec2 point) const;

    /** Half the length of one side of a polygon with this many sides. */
    static float halfSideLengthFor (int numSides);

    /** Steps the rotation speed up by an eighth of a turn per second (pi/4 rad/s), wrapping below a
        full turn per second. */
    void stepRotationSpeed();

    /** Sets the rotation speed from a MIDI controller value (0 to 127): value / 127 of a turn per second. */
    void setRotationSpeedFromController (int value);

    /** Slides every edge box along its own direction (backwards for a negative distance), opening gaps
        at the corners. The outline, and so the inside test, stays closed. */
    void slideEdges (float distance);

    static constexpr float rotationStep = juce::MathConstants<float>::pi / 4.0f;
    static constexpr float fullTurn = juce::MathConstants<float>::twoPi;
    static constexpr float edgeStep = 0.016f;
};
} // namespace Physics
