/*
 * Lets a window act on a playing instrument and take its actions back. Clicks, keys, scale and key
 * choices reach the instrument under its lock, as another thread may be playing it. Undo works on
 * whole captured states: actUndoably() compares the state before and after an action, and step()
 * swaps the present for a kept one.
 */
#include "LiveInstrument.h"

void LiveInstrument::addListener (Listener* listener)
{
    listeners.push_back (listener);
}

void LiveInstrument::removeListener (Listener* listener)
{
    listeners.erase (std::remove (listeners.begin(), listeners.end(), listener), listeners.end());
}

void LiveInstrument::notifyInstrumentChanged()
{
    // A callback must not add or remove listeners: the loop walks the list itself.
    for (auto* listener : listeners)
        listener->instrumentChanged();
}

void LiveInstrument::notifySettingsChanged()
{
    for (auto* listener : listeners)
        listener->settingsChanged();
}

void LiveInstrument::click (b2Vec2 point)
{
    const juce::ScopedLock lock (getLock());
    getInstrument().click (point);
}

bool LiveInstrument::perform (const KeyCommand& command)
{
    const juce::ScopedLock lock (getLock());
    return getInstrument().perform (command);
}

void LiveInstrument::setScale (NoteStrategy::Strategy scale)
{
    const juce::ScopedLock lock (getLock());
    auto& strategy = getInstrument().getNoteStrategy();

    if (scale != strategy.getStrategy())
        strategy.setStrategy (scale);
}

void LiveInstrument::setKey (const std::string& key)
{
    const juce::ScopedLock lock (getLock());
    getInstrument().getNoteStrategy().setKey (key);
}

void LiveInstrument::actUndoably (const std::function<void()>& action)
{
    if (! allowsUndo())
    {
        action();
        return;
    }

    auto before = captureState();
    action();

    // An action without effect must not reach add(), which would clear the redo steps.
    if (captureState() != before)
        history.add (std::move (before));
}

bool LiveInstrument::undo()
{
    return step (&UndoHistory::undo);
}

bool LiveInstrument::redo()
{
    return step (&UndoHistory::redo);
}

bool LiveInstrument::step (Step takeStep)
{
    if (! allowsUndo())
        return false;

    auto present = captureState();
    // The history gets a copy of the present, whose settings are still needed below.
    auto state = (history.*takeStep) (present);

    if (! state)
        return false;

    // Undo takes back the window's actions only: what the menu or the host chose stays.
    state->settings.clock = present.settings.clock;
    state->settings.playback = present.settings.playback;
    state->settings.dynamics = present.settings.dynamics;
    state->settings.noteLength = present.settings.noteLength;
    restoreState (*state);
    return true;
}
