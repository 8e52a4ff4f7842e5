#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The standalone window's "Options" menu: the framework's own items, then the clock's two, then
    the dynamics and the note length, each choice kept in the window's settings file. */
namespace OptionsMenu
{
/** Once the window shows the editor: the menu of its "Options" button gains the clock's items, the
    instrument takes the clock the settings file keeps and the host's audio devices and settings,
    and the host's player leaves the silent processor alone. Any other parent is left alone. */
void attachTo (juce::Component& editor);

/** The settings file's key for the clock chosen, whose value is the clock's id (ClockNames). */
constexpr auto clockSetting = "clock";
/** The keys for the dynamics ("ball" or "impact") and the note length ("100 ms" to "2 s"). */
constexpr auto dynamicsSetting = "dynamics";
constexpr auto noteLengthSetting = "noteLength";
} // namespace OptionsMenu
