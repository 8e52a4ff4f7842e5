#pragma once

#include <core/KeyCommands.h>
#include <juce_gui_basics/juce_gui_basics.h>

/** The command of a key pressed in the window: 3 to 9 on the main keyboard or the number pad, R,
    I, D and H in either case; none for any other key, nor while Shift, Control, Alt or Command is
    held. */
std::optional<KeyCommand> commandForKey (const juce::KeyPress& key);
