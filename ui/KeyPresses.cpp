#include "KeyPresses.h"

#include <physics/Polygon.h>

std::optional<KeyCommand> commandForKey (const juce::KeyPress& key)
{
    if (key.getModifiers().isAnyModifierKeyDown())
        return std::nullopt;

    constexpr auto fewestSides = Physics::Polygon::fewestSides;
    const int numberPadKeys[] = { juce::KeyPress::numberPad3, juce::KeyPress::numberPad4, juce::KeyPress::numberPad5, juce::KeyPress::numberPad6,
                                  juce::KeyPress::numberPad7, juce::KeyPress::numberPad8, juce::KeyPress::numberPad9 };

    for (auto sides = fewestSides; sides <= Physics::Polygon::mostSides; ++sides)
        if (key.getKeyCode() == numberPadKeys[sides - fewestSides])
            return KeyCommand { KeyCommand::Action::buildPolygon, sides };

    return KeyCommand::forCharacter ((juce::juce_wchar) key.getKeyCode());
}
