// The physics engine: the framework's own Box2D sources, compiled here instead of through its
// module, without the module's drawing of a world (the window compiles that for itself), and with
// the broad phase sized to this world unless KELVOR_STOCK_BROAD_PHASE asks for the engine as the
// framework ships it (the benchmark's comparison).
//
// Box2D fattens every proxy box by b2_aabbExtension (0.1 units, made for bodies about a metre
// across) and stretches it ahead of a moving body by b2_aabbMultiplier times its last step's
// motion. The balls here are 0.004 to 0.04 units, so each fattened box overlapped a hundred others
// and a full polygon kept ~100,000 contact objects for a few thousand real touches; the engine
// walks all of them every step, and again for every time-of-impact event. Neither setting decides
// what touches what: a contact still begins only when the shapes themselves touch, and a box
// always covers the whole of its body's motion in the step. They only decide how often a box is
// refreshed, which with a margin of the engine's own contact tolerance costs far less than the
// contacts it saves.

#include <juce_core/juce_core.h>

#include <juce_box2d/box2d/Common/b2Settings.h>

#ifndef KELVOR_STOCK_BROAD_PHASE
#undef b2_aabbExtension
#define b2_aabbExtension b2_linearSlop
#undef b2_aabbMultiplier
#define b2_aabbMultiplier 0.0f
#endif

#include <cfloat>
#include <climits>
#include <cstdarg>

#include <juce_box2d/box2d/Box2D.h>

// The engine's sources name the framework's integer types without their namespace.
using int8 = juce::int8;
using int16 = juce::int16;
using int32 = juce::int32;
using uint8 = juce::uint8;
using uint16 = juce::uint16;
using uint32 = juce::uint32;

#include <juce_box2d/box2d/Collision/Shapes/b2ChainShape.cpp>
#include <juce_box2d/box2d/Collision/Shapes/b2CircleShape.cpp>
#include <juce_box2d/box2d/Collision/Shapes/b2EdgeShape.cpp>
#include <juce_box2d/box2d/Collision/Shapes/b2PolygonShape.cpp>
#include <juce_box2d/box2d/Collision/b2BroadPhase.cpp>
#include <juce_box2d/box2d/Collision/b2CollideCircle.cpp>
#include <juce_box2d/box2d/Collision/b2CollideEdge.cpp>
#include <juce_box2d/box2d/Collision/b2CollidePolygon.cpp>
#include <juce_box2d/box2d/Collision/b2Collision.cpp>
#include <juce_box2d/box2d/Collision/b2Distance.cpp>
#include <juce_box2d/box2d/Collision/b2DynamicTree.cpp>
#include <juce_box2d/box2d/Collision/b2TimeOfImpact.cpp>
#include <juce_box2d/box2d/Common/b2BlockAllocator.cpp>
#include <juce_box2d/box2d/Common/b2Draw.cpp>
#include <juce_box2d/box2d/Common/b2Math.cpp>
#include <juce_box2d/box2d/Common/b2Settings.cpp>
#include <juce_box2d/box2d/Common/b2StackAllocator.cpp>
#include <juce_box2d/box2d/Common/b2Timer.cpp>
#include <juce_box2d/box2d/Dynamics/Contacts/b2ChainAndCircleContact.cpp>
#include <juce_box2d/box2d/Dynamics/Contacts/b2ChainAndPolygonContact.cpp>
#include <juce_box2d/box2d/Dynamics/Contacts/b2CircleContact.cpp>
#include <juce_box2d/box2d/Dynamics/Contacts/b2Contact.cpp>
#include <juce_box2d/box2d/Dynamics/Contacts/b2ContactSolver.cpp>
#include <juce_box2d/box2d/Dynamics/Contacts/b2EdgeAndCircleContact.cpp>
#include <juce_box2d/box2d/Dynamics/Contacts/b2EdgeAndPolygonContact.cpp>
#include <juce_box2d/box2d/Dynamics/Contacts/b2PolygonAndCircleContact.cpp>
#include <juce_box2d/box2d/Dynamics/Contacts/b2PolygonContact.cpp>
#include <juce_box2d/box2d/Dynamics/Joints/b2DistanceJoint.cpp>
#include <juce_box2d/box2d/Dynamics/Joints/b2FrictionJoint.cpp>
#include <juce_box2d/box2d/Dynamics/Joints/b2GearJoint.cpp>
#include <juce_box2d/box2d/Dynamics/Joints/b2Joint.cpp>
#include <juce_box2d/box2d/Dynamics/Joints/b2MouseJoint.cpp>
#include <juce_box2d/box2d/Dynamics/Joints/b2PrismaticJoint.cpp>
#include <juce_box2d/box2d/Dynamics/Joints/b2PulleyJoint.cpp>
#include <juce_box2d/box2d/Dynamics/Joints/b2RevoluteJoint.cpp>
#include <juce_box2d/box2d/Dynamics/Joints/b2RopeJoint.cpp>
#include <juce_box2d/box2d/Dynamics/Joints/b2WeldJoint.cpp>
#include <juce_box2d/box2d/Dynamics/Joints/b2WheelJoint.cpp>
#include <juce_box2d/box2d/Dynamics/b2Body.cpp>
#include <juce_box2d/box2d/Dynamics/b2ContactManager.cpp>
#include <juce_box2d/box2d/Dynamics/b2Fixture.cpp>
#include <juce_box2d/box2d/Dynamics/b2Island.cpp>
#include <juce_box2d/box2d/Dynamics/b2World.cpp>
#include <juce_box2d/box2d/Dynamics/b2WorldCallbacks.cpp>
#include <juce_box2d/box2d/Rope/b2Rope.cpp>
