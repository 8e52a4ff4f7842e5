#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The standalone window's "Options" menu: the framework's own items, then the clock's two, whose
    choice is kept in the window's settings file. */
namespace OptionsMenu
{
/** Once the window shows the editor: the menu of its "Options" button gains the clock's items, the
    instrument takes the clock the settings file keeps and the host's audio devices and settings,
    and the host's player leaves the silent processor alone. Any other parent is left alone. */
void attachTo (juce::Component& editor);

constexpr auto freeClockItem = "Clock: free, a tick every 60 ms";
constexpr auto midiClockItem = "Clock: MIDI clock from the MIDI input";
/** The settings file's key for the choice, and its values. */
constexpr auto clockSetting = "clock";
constexpr auto midiClockValue = "midi-clock";
} // namespace OptionsMenu
