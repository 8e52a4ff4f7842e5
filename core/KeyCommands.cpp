#include "KeyCommands.h"

#include <physics/Polygon.h>

namespace
{
using Action = KeyCommand::Action;

struct Binding
{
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

int sidesForKey (int keyCode)
{
    const int numberPadKeys[] = { juce::KeyPress::numberPad3, juce::KeyPress::numberPad4, juce::KeyPress::numberPad5, juce::KeyPress::numberPad6,
                                  juce::KeyPress::numberPad7, juce::KeyPress::numberPad8, juce::KeyPress::numberPad9 };

    for (auto sides = fewestSides; sides <= mostSides; ++sides)
        if (keyCode == '0' + sides || keyCode == numberPadKeys[sides - fewestSides])
            return sides;

    return 0;
}
} // namespace

std::optional<KeyCommand> KeyCommand::of (const juce::KeyPress& key)
{
    if (key.getModifiers().isAnyModifierKeyDown())
        return std::nullopt;

    if (const auto sides = sidesForKey (key.getKeyCode()); sides != 0)
        return KeyCommand { Action::buildPolygon, sides };

    const auto letter = juce::CharacterFunctions::toUpperCase ((juce::juce_wchar) key.getKeyCode());

    for (const auto& binding : bindings)
        if (binding.action != Action::buildPolygon && binding.keys[0] == letter)
            return KeyCommand { binding.action };

    return std::nullopt;
}

juce::StringArray KeyCommand::scriptKeys()
{
    juce::StringArray keys;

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

    return names.joinIntoString (", ", 0, names.size() - 1) + " or " + names[names.size() - 1];
}

juce::String KeyCommand::describeWindowKeys (const juce::String& indent)
{
    juce::String text;

    for (const auto& binding : bindings)
        text << indent << juce::String (binding.keys).paddedRight (' ', 8) << binding.effect << "\n";

    return text;
}
