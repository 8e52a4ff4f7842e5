// The physics engine: the framework's own Box2D sources, compiled here instead of through its
// module so that the broad phase can be sized to this world.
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

#undef b2_aabbExtension
#define b2_aabbExtension b2_linearSlop
#undef b2_aabbMultiplier
#define b2_aabbMultiplier 0.0f

#include <juce_box2d/juce_box2d.cpp>
