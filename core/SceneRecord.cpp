/*
 * Writes a scene, its seed and its random draws as one XML element and reads them back. The
 * polygon goes into attributes and each ball into a child element, so toXml() and read() must
 * agree on every name. Reading takes the values one by one: a bad one is noted in words and leaves
 * its default or drops its ball, while the rest still loads. Only an element with another tag
 * yields nothing.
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

std::optional<float> number (const juce::XmlElement& element, const char* name)
{
    // A missing attribute reads as empty text, which parses as none; numberOr() asks
    // hasAttribute() to tell missing from malformed.
    return parseNumber<float> (element.getStringAttribute (name));
}

// A value the element holds as no number is left out, and said so; a missing one is not.
float numberOr (const juce::XmlElement& element, const char* name, const char* words, juce::StringArray& leftOut)
{
    if (const auto value = number (element, name))
        return *value;

    if (element.hasAttribute (name))
        leftOut.add (words);

    return 0.0f;
}

// The spawn generator's words, then the notes' and the velocities' states.
juce::String drawsText (const Instrument::Draws& draws)
{
    juce::StringArray words;

    for (const auto word : draws.spawns)
        words.add (juce::String (word));

    // The two states come last so that drawsFrom() finds them from the end, however many spawn
    // words precede them.
    words.add (juce::String (draws.notes));
    words.add (juce::String (draws.velocities));
    return words.joinIntoString (" ");
}

// Splits the words by position: the last two are 64-bit states, those before them 32-bit spawn
// words. "5 -7 12 34" gives the spawns 5 and -7, notes 12 and velocities 34. One unreadable word
// voids them all.
std::optional<Instrument::Draws> drawsFrom (const juce::String& text)
{
    const auto words = juce::StringArray::fromTokens (text, " ", "");
    constexpr auto signedWord = (juce::int64) std::numeric_limits<std::int32_t>::min();
    Instrument::Draws draws;

    for (auto i = 0; i < words.size(); ++i)
    {
        const auto isState = i >= words.size() - 2;
        const auto value = isState ? parseInteger (words[i], std::numeric_limits<juce::int64>::min(), std::numeric_limits<juce::int64>::max())
                                   : parseInteger (words[i], signedWord, std::numeric_limits<std::int32_t>::max());

        if (! value)
            return std::nullopt;

        if (! isState)
            draws.spawns.push_back ((std::int32_t) *value);
        else if (i == words.size() - 2)
            draws.notes = *value;
        else
            draws.velocities = *value;
    }

    // At least one spawn word must stand before the two states.
    if (words.size() < 3)
        return std::nullopt;

    return draws;
}
} // namespace

juce::String SceneRecord::ballCount (size_t count)
{
    return juce::String ((juce::int64) count) + (count == 1 ? " ball" : " balls");
}

std::unique_ptr<juce::XmlElement> SceneRecord::toXml() const
{
    auto element = std::make_unique<juce::XmlElement> (tagName);
    // Goes in as text: the whole-number overload takes an int, too small for seeds up to
    // 4294967295.
    element->setAttribute ("seed", juce::String (seed));
    element->setAttribute ("sides", scene.sides);
    element->setAttribute ("angle", text (scene.angle));
    element->setAttribute ("spin", text (scene.angularVelocity));
    element->setAttribute ("edges", text (scene.edgeOffset));

    if (draws)
        element->setAttribute ("draws", drawsText (*draws));

    // An empty list is still written, as an empty attribute, so it reads back as a list without
    // contacts rather than as no list.
    if (scene.touching)
    {
        juce::StringArray parts;

        // The pairs (0, 3) and (1, 2) become "0 3 1 2".
        for (const auto& [a, b] : *scene.touching)
            parts.add (juce::String (a) + " " + juce::String (b));

        element->setAttribute ("touching", parts.joinIntoString (" "));
    }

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

std::optional<SceneRecord> SceneRecord::read (const juce::XmlElement& element, size_t maxBalls, juce::StringArray* leftOut)
{
    if (! element.hasTagName (tagName))
        return std::nullopt;

    SceneRecord record;
    juce::StringArray left;

    // A seed of 0 or above 4294967295 is refused and leaves the default of 1.
    if (const auto seed = parseInteger (element.getStringAttribute ("seed"), 1, std::numeric_limits<juce::uint32>::max()))
        record.seed = *seed;
    else if (element.hasAttribute ("seed"))
        left.add ("the seed");

    if (const auto sides = parseInteger (element.getStringAttribute ("sides"), Physics::Polygon::fewestSides, Physics::Polygon::mostSides))
        record.scene.sides = (int) *sides;
    else if (element.hasAttribute ("sides"))
        left.add ("the polygon's number of sides");

    record.scene.angle = numberOr (element, "angle", "the polygon's angle", left);
    record.scene.angularVelocity = numberOr (element, "spin", "the polygon's spin", left);
    record.scene.edgeOffset = numberOr (element, "edges", "the polygon's gaps", left);

    if (element.hasAttribute ("draws"))
    {
        record.draws = drawsFrom (element.getStringAttribute ("draws"));

        if (! record.draws)
            left.add ("where the random draws stood");
    }

    if (element.hasAttribute ("touching"))
    {
        const auto words = juce::StringArray::fromTokens (element.getStringAttribute ("touching"), " ", "");
        record.scene.touching.emplace();

        // With an odd number of words the last words[i + 1] lies past the end; juce::StringArray
        // gives an empty string there, which is no number, so the whole list is dropped.
        for (auto i = 0; i < words.size(); i += 2)
        {
            const auto a = parseInteger (words[i], Physics::Scene::lowestPart, std::numeric_limits<int>::max());
            const auto b = parseInteger (words[i + 1], Physics::Scene::lowestPart, std::numeric_limits<int>::max());

            // Contacts that cannot be read count as made: a load plays no note it should not.
            if (! a || ! b)
            {
                // The pairs read so far go too, and leaving the loop reports the list only once.
                record.scene.touching.reset();
                left.add ("the contacts already made");
                break;
            }

            record.scene.touching->emplace_back ((int) *a, (int) *b);
        }
    }

    size_t unreadable = 0, beyondLimit = 0;

    for (auto* child : element.getChildWithTagNameIterator (ballTag))
    {
        // Only balls taken count towards the limit. With maxBalls 2 and the balls good, bad, good,
        // good, the first and third are taken, one is unreadable and one beyond the limit.
        if (record.scene.balls.size() >= maxBalls)
        {
            ++beyondLimit;
            continue;
        }

        const auto x = number (*child, "x"), y = number (*child, "y"), vx = number (*child, "vx"), vy = number (*child, "vy");
        const auto angle = number (*child, "angle"), spin = number (*child, "spin"), velocity = number (*child, "velocity");
        const auto note = parseInteger (child->getStringAttribute ("note"), 0, 127);

        // Tests whether each value was read, not whether it is non-zero: a ball at x = 0 with note
        // 0 stays.
        if (! (x && y && vx && vy && angle && spin && velocity && note))
        {
            ++unreadable;
            continue;
        }

        // Any "awake" other than "0", even a missing one, makes the ball awake.
        record.scene.balls.push_back ({ { *x, *y }, { *vx, *vy }, *angle, *spin, child->getStringAttribute ("awake") != "0", (int) *note, *velocity });
    }

    if (unreadable > 0)
        left.add (ballCount (unreadable) + " with a value that is no number or out of range");

    if (beyondLimit > 0)
        left.add (ballCount (beyondLimit) + " beyond the limit of " + juce::String ((int) maxBalls));

    if (leftOut != nullptr)
        leftOut->addArray (left);

    return record;
}
