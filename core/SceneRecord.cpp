/*
 * Writes a scene and its seed as one XML element and reads them back. Both directions go through
 * the same attribute names and the text helpers, so a name changed in one must change in the
 * other. Reading is lenient about the polygon, where a bad value falls back to a default, and
 * strict about a ball, which needs all its numbers. Infinity and NaN are refused on reading, so
 * they are lost in the same way.
 */
#include "SceneRecord.h"

#include "TextNumbers.h"

#include <physics/Polygon.h>

namespace
{
constexpr auto ballTag = "Ball";

juce::String text (float value)
{
    return formatNumber (value);
}

// A missing attribute reads as empty text, which parseNumber refuses, so missing and malformed
// values both give none.
std::optional<float> number (const juce::XmlElement& element, const char* name)
{
    return parseNumber<float> (element.getStringAttribute (name));
}
} // namespace

std::unique_ptr<juce::XmlElement> SceneRecord::toXml() const
{
    auto element = std::make_unique<juce::XmlElement> (tagName);
    element->setAttribute ("seed", juce::String (seed));
    element->setAttribute ("sides", scene.sides);
    element->setAttribute ("angle", text (scene.angle));
    element->setAttribute ("spin", text (scene.angularVelocity));
    element->setAttribute ("edges", text (scene.edgeOffset));

    for (const auto& ball : scene.balls)
    {
        auto* child = element->createNewChildElement (ballTag);
        child->setAttribute ("x", text (ball.position.x));
        child->setAttribute ("y", text (ball.position.y));
        child->setAttribute ("vx", text (ball.linearVelocity.x));
        child->setAttribute ("vy", text (ball.linearVelocity.y));
        child->setAttribute ("angle", text (ball.angle));
        child->setAttribute ("spin", text (ball.angularVelocity));
        child->setAttribute ("awake", ball.awake ? 1 : 0);
        child->setAttribute ("note", ball.note);
        child->setAttribute ("velocity", text (ball.velocity));
    }

    return element;
}

std::optional<SceneRecord> SceneRecord::read (const juce::XmlElement& element, size_t maxBalls)
{
    if (! element.hasTagName (tagName))
        return std::nullopt;

    SceneRecord record;

    // A seed of 0 or one above 4294967295 is refused, and the record keeps its seed of 1.
    if (const auto seed = parseInteger (element.getStringAttribute ("seed"), 1, std::numeric_limits<juce::uint32>::max()))
        record.seed = *seed;

    if (const auto sides = parseInteger (element.getStringAttribute ("sides"), Physics::Polygon::fewestSides, Physics::Polygon::mostSides))
        record.scene.sides = (int) *sides;

    record.scene.angle = number (element, "angle").value_or (0.0f);
    record.scene.angularVelocity = number (element, "spin").value_or (0.0f);
    record.scene.edgeOffset = number (element, "edges").value_or (0.0f);

    for (auto* child : element.getChildWithTagNameIterator (ballTag))
    {
        // The limit counts balls kept, not elements seen: with maxBalls 2 and a malformed first
        // element, the second and third are still read.
        if (record.scene.balls.size() >= maxBalls)
            break;

        const auto x = number (*child, "x"), y = number (*child, "y"), vx = number (*child, "vx"), vy = number (*child, "vy");
        const auto angle = number (*child, "angle"), spin = number (*child, "spin"), velocity = number (*child, "velocity");
        const auto note = parseInteger (child->getStringAttribute ("note"), 0, 127);

        if (! (x && y && vx && vy && angle && spin && velocity && note))
            continue;

        // Values are matched by position, so this order matters: angle and spin are both floats,
        // and swapping them would still compile. A ball without an "awake" attribute counts as
        // awake.
        record.scene.balls.push_back ({ { *x, *y }, { *vx, *vy }, *angle, *spin, child->getStringAttribute ("awake") != "0", (int) *note, *velocity });
    }

    return record;
}
