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
    for (auto* listener : listeners)
        listener->instrumentChanged();
}

void LiveInstrument::notifySettingsChanged()
{
    for (auto* listener : listeners)
        listener->settingsChanged();
}

void LiveInstrument::click (juce::Point<float> position)
{
    const juce::ScopedLock lock (getLock());
    getInstrument().click (position);
}

bool LiveInstrument::pressKey (const juce::KeyPress& key)
{
    const juce::ScopedLock lock (getLock());
    return getInstrument().pressKey (key);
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
