#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Keeps the keyboard focus on a component, or on one of its children, whenever its window has
    the focus: when the component comes on screen, and when the window hands the focus to one of
    its other parts (a standalone host gives it to its own title-bar buttons). Other windows,
    dialogs included, keep whatever focus they take. */
class KeyboardFocusKeeper final : private juce::ComponentMovementWatcher
    , private juce::FocusChangeListener
{
public:
    explicit KeyboardFocusKeeper (juce::Component& componentToFocus);
    ~KeyboardFocusKeeper() override;

private:
    juce::Component& target;

    void componentMovedOrResized (bool wasMoved, bool wasResized) override;
    void componentPeerChanged() override;
    void componentVisibilityChanged() override;
    void globalFocusChanged (juce::Component* focusedComponent) override;

    void takeFocusIfElsewhereInWindow (const juce::Component* focusedComponent);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KeyboardFocusKeeper)
};
