#pragma once

// The physics engine's own headers, without the framework's drawing of it: the world is drawn by
// the window alone.
#include <cfloat>
#include <climits>
#include <juce_core/juce_core.h>

#include <juce_box2d/box2d/Box2D.h>
