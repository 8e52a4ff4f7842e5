#pragma once

#include "Instrument.h"
#include "MidiDeviceChoice.h"

#include <optional>

/** An instrument that plays as it is shown: the standalone's own, or a plug-in's inside a host.
    A window draws it, acts on it with clicks, keys and its boxes, and is told when it changes;
    that is all a window knows of where it runs. */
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
        /** The identifier of the output the instrument plays on, where it took one up itself
            (the choice kept from the last run). */
        std::optional<juce::String> midiOutput;
    };

    virtual ~LiveInstrument() = default;

    /** Guards the instrument: hold it while reading or changing what getInstrument() returns. */
    virtual juce::CriticalSection& getLock() noexcept = 0;
    virtual Instrument& getInstrument() noexcept = 0;

    /** A mouse release at this pixel of the window. */
    virtual void click (juce::Point<float> position);
    /** A key press for the instrument; false for a key it does not bind. */
    virtual bool pressKey (const juce::KeyPress& key);

    virtual ShownSettings getShownSettings() = 0;
    /** The channel (1 to 16) whose incoming notes and controllers are acted on. */
    virtual void setInputChannel (int channel) = 0;
    /** The channel (1 to 16) of the notes played. */
    virtual void setOutputChannel (int channel) = 0;
    /** The scale of clicked notes; a scale already chosen changes nothing. */
    virtual void setScale (NoteStrategy::Strategy scale);
    /** The key of clicked notes: one of the twelve note names. */
    virtual void setKey (const std::string& key);

    /** The devices to choose from, or none where a host routes the MIDI. */
    virtual MidiDeviceChoice* getDeviceChoice() noexcept { return nullptr; }

    /** The clocks the window offers in its "Clock" box, where the instrument shows its clock there
        (a plug-in's); none where the clock is chosen elsewhere (the standalone's menu). */
    virtual juce::StringArray getClockNames() const { return {}; }
    virtual int getClockIndex() const { return 0; }
    virtual void setClockIndex (int) {}
    /** One line on the clock that drives the world now, for the window; empty if none is shown. */
    virtual juce::String describeClock() const { return {}; }

    /** Listeners are added, removed and told on the message thread. */
    void addListener (Listener* listener);
    void removeListener (Listener* listener);

protected:
    void notifyInstrumentChanged();
    void notifySettingsChanged();

private:
    std::vector<Listener*> listeners;
};
