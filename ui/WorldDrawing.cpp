// The framework's drawing of a Box2D world, compiled for the window alone: the engine itself is
// compiled without it (physics/Box2DEngine.cpp), so that what draws no window links no graphics.
#include <juce_box2d/juce_box2d.h>

#include <juce_box2d/utils/juce_Box2DRenderer.cpp>
