#pragma once

#include <array>
#include <juce_gui_basics/juce_gui_basics.h>

/** What a front-end shows in the window's first two rows on the left, beside the channel boxes:
    its own choices (the standalone's MIDI devices, a plug-in's clock). Made by the front-end,
    owned and placed by the window, and told when what the window shows changes. */
class WindowControls
{
public:
    virtual ~WindowControls() = default;

    /** The upper and the lower of the two, which the window makes its children. */
    virtual std::array<juce::Component*, 2> getComponents() noexcept = 0;

    /** The world changed: it ticked, or a click or key changed it. */
    virtual void instrumentChanged() {}
    /** The settings changed from elsewhere than the window. */
    virtual void settingsChanged() {}
};
