#pragma once

#include <juce_core/juce_core.h>
#include <optional>

/** What a key press asks of the instrument or its window. The keys live in one table, which the
    window, the render script and the programs' --help read (the help window has its own text). */
struct KeyCommand
{
    enum class Action
    {
        buildPolygon,
        spinFaster,
        openGaps,
        closeGaps,
        showHelp
    };

    Action action;
    /** For buildPolygon: the number of sides, 3 to 9. */
    int sides = 0;

    /** The command of the key that types this character: 3 to 9, R, I, D and H (letters in either
        case); none for any other. */
    static std::optional<KeyCommand> forCharacter (juce::juce_wchar character);

    /** Whether the command acts on the instrument; the help is the window's own. */
    bool actsOnInstrument() const noexcept { return action != Action::showHelp; }

    /** The keys a script can press, each as the character that presses it: 3 to 9, R, I and D. */
    static juce::StringArray scriptKeys();

    /** The keys a script can press, as a phrase for a program's help: "3 to 9, R, I or D". */
    static juce::String scriptKeysPhrase();

    /** One line for each key of the window, each starting with the indent: the keys, then what they do. */
    static juce::String describeWindowKeys (const juce::String& indent);
};
