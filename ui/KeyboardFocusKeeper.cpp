/*
 * Watches both the target's visibility and the desktop's focus changes, and grabs the focus when
 * either leaves the target without it. The target is held by reference and must outlive this
 * object.
 */
#include "KeyboardFocusKeeper.h"

KeyboardFocusKeeper::KeyboardFocusKeeper (juce::Component& componentToFocus)
    : ComponentMovementWatcher (&componentToFocus)
    , target (componentToFocus)
{
    target.setWantsKeyboardFocus (true);
    juce::Desktop::getInstance().addFocusChangeListener (this);
}

KeyboardFocusKeeper::~KeyboardFocusKeeper()
{
    juce::Desktop::getInstance().removeFocusChangeListener (this);
}

void KeyboardFocusKeeper::componentMovedOrResized (bool, bool) {}

void KeyboardFocusKeeper::componentPeerChanged() {}

void KeyboardFocusKeeper::componentVisibilityChanged()
{
    if (target.isShowing() && ! target.hasKeyboardFocus (true))
        target.grabKeyboardFocus();
}

void KeyboardFocusKeeper::globalFocusChanged (juce::Component* focusedComponent)
{
    takeFocusIfElsewhereInWindow (focusedComponent);
}

void KeyboardFocusKeeper::takeFocusIfElsewhereInWindow (const juce::Component* focusedComponent)
{
    // Null means that no component has the focus, so nothing is taken then. Focus on a child
    // counts as the target's own, which leaves an open text field undisturbed.
    if (focusedComponent == nullptr || ! target.isShowing() || target.hasKeyboardFocus (true))
        return;

    if (focusedComponent->getTopLevelComponent() == target.getTopLevelComponent())
        target.grabKeyboardFocus();
}
