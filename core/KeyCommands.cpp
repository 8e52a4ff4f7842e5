/*
 * Answers from one table which command a character gives, which keys a script may press and what
 * the help says of them. The row for the polygon stands for a range of digits, so the methods that
 * need single keys treat it apart from the letters.
 */
#include "KeyCommands.h"

#include <physics/Polygon.h>

namespace
{
using Action = KeyCommand::Action;

struct Binding
{
    // For a letter, its first character is the key that forCharacter() compares; for the polygon
    // it is a phrase to read.
    const char* keys;
    Action action;
    const char* effect;
    bool inScripts;
};

// Every key the instrument answers, in the order its help lists them.
constexpr Binding bindings[] = {
    { "3 to 9", Action::buildPolygon, "build a polygon of that many sides (and clear the balls)", true },
    { "R", Action::spinFaster, "spin it faster", true },
    { "I", Action::openGaps, "slide its sides open at the corners", true },
    { "D", Action::closeGaps, "slide them closed again", true },
    { "H", Action::showHelp, "show the help", false },
};

constexpr auto fewestSides = Physics::Polygon::fewestSides;
constexpr auto mostSides = Physics::Polygon::mostSides;
} // namespace

std::optional<KeyCommand> KeyCommand::forCharacter (juce::juce_wchar character)
{
    // Works while both limits are single digits: '7' lies between '3' and '9' and gives 7 sides.
    if (character >= '0' + fewestSides && character <= '0' + mostSides)
        return KeyCommand { Action::buildPolygon, (int) (character - '0') };

    const auto letter = juce::CharacterFunctions::toUpperCase (character);

    // The polygon's row is passed over because a command from here carries no number of sides.
    for (const auto& binding : bindings)
        if (binding.action != Action::buildPolygon && binding.keys[0] == letter)
            return KeyCommand { binding.action };

    return std::nullopt;
}

juce::StringArray KeyCommand::scriptKeys()
{
    juce::StringArray keys;

    // The range is spelled out as "3", "4" and so on to "9", one entry for each key.
    for (auto sides = fewestSides; sides <= mostSides; ++sides)
        keys.add (juce::String (sides));

    for (const auto& binding : bindings)
        if (binding.inScripts && binding.action != Action::buildPolygon)
            keys.add (binding.keys);

    return keys;
}

juce::String KeyCommand::scriptKeysPhrase()
{
    juce::StringArray names;

    for (const auto& binding : bindings)
        if (binding.inScripts)
            names.add (binding.keys);

    // Joins all names but the last with commas, then adds the last after "or"; it needs at least
    // one script key in the table.
    return names.joinIntoString (", ", 0, names.size() - 1) + " or " + names[names.size() - 1];
}

juce::String KeyCommand::describeWindowKeys (const juce::String& indent)
{
    juce::String text;

    for (const auto& binding : bindings)
        text << indent << juce::String (binding.keys).paddedRight (' ', 8) << binding.effect << "\n";

    return text;
}
