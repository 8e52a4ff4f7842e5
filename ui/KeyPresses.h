#pragma once

#include <core/KeyCommands.h>
#include <juce_gui_basics/juce_gui_basics.h>

/** The command of a key pressed in the window: 3 to 9 on the main keyboard or the number pad, R,
    I, D and H in either case; none for any other key, nor while Shift, Control, Alt or Command is
    held. */
std::optional<KeyCommand> commandForKey (const juce::KeyPress& key);

/** Taking the window's last action back, or doing it again. */
enum class HistoryStep
{
    undo,
    redo
};

/** The step of Ctrl+Z (undo), Ctrl+Shift+Z or Ctrl+Y (redo); none for any other key, nor while
    Alt or Command is held as well. */
std::optional<HistoryStep> historyStepForKey (const juce::KeyPress& key);
