#pragma once

#include "Instrument.h"
#include "UndoHistory.h"

#include <functional>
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

    /** Does a window's action (a click, a key, a box's choice) so that undo() can take it back;
        an action that changes nothing leaves no step. Message thread, as are undo() and redo(). */
    void actUndoably (const std::function<void()>& action);
    /** Brings back the world and the boxes' choices as they were just before the last action;
        false if there is none, or if nothing may be taken back now. */
    bool undo();
    /** Does again the last action undo() took back; false if there is none, or not now. */
    bool redo();

    /** Listeners are added, removed and told on the message thread. */
    void addListener (Listener* listener);
    void removeListener (Listener* listener);

protected:
    void notifyInstrumentChanged();
    void notifySettingsChanged();

    /** What an undo brings back: the instrument's state, or the setup it holds. */
    virtual InstrumentState captureState() = 0;
    /** Plays from a state captureState() gave (with the present clock and expression); a window
        showing it is told. */
    virtual void restoreState (const InstrumentState& state) = 0;
    /** Whether the state may be taken back now, and an action leave a step. */
    virtual bool allowsUndo() { return true; }
    /** Lets go of every step, to undo and to redo. */
    void forgetUndoSteps() { history = {}; }

private:
    std::vector<Listener*> listeners;
    UndoHistory history;

    using Step = std::optional<InstrumentState> (UndoHistory::*) (InstrumentState);
    bool step (Step takeStep);
};
