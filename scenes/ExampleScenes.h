#pragma once

#include <juce_core/juce_core.h>

#include <vector>

/** The scenes to start from, made by the renderer from the scripts in examples/scenes and carried
    in the program: each a saved state, as a file would hold it. */
namespace ExampleScenes
{
struct Scene
{
    /** As a menu shows it: "Slow pentagon" for slow-pentagon.kelvor. */
    juce::String name;
    const void* data;
    size_t size;
};

/** Every example scene, in the order of their names. */
const std::vector<Scene>& all();
} // namespace ExampleScenes
