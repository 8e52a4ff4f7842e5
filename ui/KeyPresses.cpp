/*
 * Turns key presses into values for the caller to act on, without acting itself. A key press
 * without a meaning gives an empty optional.
 */
#include "KeyPresses.h"

#include <physics/Polygon.h>

std::optional<KeyCommand> commandForKey (const juce::KeyPress& key)
{
    if (key.getModifiers().isAnyModifierKeyDown())
        return std::nullopt;

    constexpr auto fewestSides = Physics::Polygon::fewestSides;
    const int numberPadKeys[] = { juce::KeyPress::numberPad3, juce::KeyPress::numberPad4, juce::KeyPress::numberPad5, juce::KeyPress::numberPad6,
                                  juce::KeyPress::numberPad7, juce::KeyPress::numberPad8, juce::KeyPress::numberPad9 };

    // The array needs one entry for each side count, in rising order: with a fewest of 3,
    // numberPad5 sits at index 5 - 3 = 2 and gives 5 sides.
    for (auto sides = fewestSides; sides <= Physics::Polygon::mostSides; ++sides)
        if (key.getKeyCode() == numberPadKeys[sides - fewestSides])
            return KeyCommand { KeyCommand::Action::buildPolygon, sides };

    return KeyCommand::forCharacter ((juce::juce_wchar) key.getKeyCode());
}

std::optional<HistoryStep> historyStepForKey (const juce::KeyPress& key)
{
    const auto modifiers = key.getModifiers();

    if (! modifiers.isCtrlDown() || modifiers.isAltDown() || modifiers.isCommandDown() != modifiers.isCtrlDown())
        return std::nullopt;

    // Upper-casing lets one comparison serve both cases of the letter; Shift is read from the
    // modifiers instead.
    const auto letter = juce::CharacterFunctions::toUpperCase ((juce::juce_wchar) key.getKeyCode());

    if (letter == 'Z')
        return modifiers.isShiftDown() ? HistoryStep::redo : HistoryStep::undo;

    if (letter == 'Y' && ! modifiers.isShiftDown())
        return HistoryStep::redo;

    return std::nullopt;
}
