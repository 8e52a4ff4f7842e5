#pragma once

#include "Instrument.h"

#include <juce_core/juce_core.h>
#include <optional>
#include <physics/Scene.h>

/** A scene as a project keeps it, with the seed its playback starts from: the polygon as
    attributes, one element a ball. Every float is written in the fewest digits that read back as
    the same float, whatever the locale, so a scene reloads exactly. */
struct SceneRecord
{
    static constexpr auto tagName = "Scene";

    Physics::Scene scene;
    juce::int64 seed = 1;
    /** Where the instrument's random draws stood, for a scene that goes on as it would have. */
    std::optional<Instrument::Draws> draws;

    std::unique_ptr<juce::XmlElement> toXml() const;

    /** What an element holds. A value that is missing or no number leaves its default (a ball
        with one is left out); whether the rest is sound is the world's to judge when it is
        restored. Reads at most maxBalls balls. None if the element is no scene. What it held but
        could not take goes to leftOut, in words, one item a thing. */
    static std::optional<SceneRecord> read (const juce::XmlElement& element, size_t maxBalls, juce::StringArray* leftOut = nullptr);

    /** "1 ball", "12 balls": how a report counts balls. */
    static juce::String ballCount (size_t count);
};
