#pragma once

#include "Box2D.h"

namespace Physics
{
/** What every fixture of this world is made from: a shape and its material, with the engine's
    default collision filter (category 0x0001, mask 0xFFFF, group 0) and no user data. */
inline b2FixtureDef fixtureDefinition (const b2Shape& shape, float density, float friction, float restitution, bool isSensor = false)
{
    b2FixtureDef definition;
    definition.shape = &shape;
    definition.density = density;
    definition.friction = friction;
    definition.restitution = restitution;
    definition.isSensor = isSensor;
    return definition;
}
} // namespace Physics
