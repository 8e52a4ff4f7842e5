#pragma once

#include "Instrument.h"

#include <optional>

/** An instrument that plays as it is shown: the standalone's own, or a plug-in's inside a host.
    A window draws it, acts on it with clicks, key commands and its boxes, and is told when it
    changes; that is all a window knows of where it runs. */
class LiveInstrument
{
public:
    /** Told on the message thread. */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        /** The world changed: it ticked, or a click or key changed it. */
        virtual void instrumentChanged() = 0;
        /** The settings changed from elsewhere than the window (a project was loaded). */
        virtual void settingsChanged() = 0;
    };

    /** What the boxes show; a value left empty leaves its box with nothing chosen. */
    struct ShownSettings
    {
        std::optional<int> inputChannel;
        std::optional<int> outputChannel;
        std::optional<NoteStrategy::Strategy> scale;
        std::optional<std::string> key;
    };

    virtual ~LiveInstrument() = default;

    /** Guards the instrument: hold it while reading or changing what getInstrument() returns. */
    virtual juce::CriticalSection& getLock() noexcept = 0;
    virtual Instrument& getInstrument() noexcept = 0;

    /** A click at this point of the world, in world units. */
    virtual void click (b2Vec2 point);
    /** A key's command for the instrument; false for one that is not the instrument's. */
    virtual bool perform (const KeyCommand& command);

    virtual ShownSettings getShownSettings() = 0;
    /** The channel (1 to 16) whose incoming notes and controllers are acted on. */
    virtual void setInputChannel (int channel) = 0;
    /** The channel (1 to 16) of the notes played. */
    virtual void setOutputChannel (int channel) = 0;
    /** The scale of clicked notes; a scale already chosen changes nothing. */
    virtual void setScale (NoteStrategy::Strategy scale);
    /** The key of clicked notes: one of the twelve note names. */
    virtual void setKey (const std::string& key);

    /** Listeners are added, removed and told on the message thread. */
    void addListener (Listener* listener);
    void removeListener (Listener* listener);

protected:
    void notifyInstrumentChanged();
    void notifySettingsChanged();

private:
    std::vector<Listener*> listeners;
};
