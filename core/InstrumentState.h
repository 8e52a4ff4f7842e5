#pragma once

#include "InstrumentSettings.h"
#include "SceneRecord.h"

/** Everything an instrument plays from, as a saved state keeps it: the settings, and the scene
    with where the random draws stood. The standalone's files and the plug-in's projects hold the
    same record, so either front-end loads the other's. */
struct InstrumentState
{
    InstrumentSettings settings;
    SceneRecord scene;

    /** The instrument as it plays now, its draws with it. */
    static InstrumentState of (Instrument& instrument, int outputChannel, Clock clock);

    /** The state to save: the instrument as it plays now, which goes on from that state as a load
        of it will. The engine's own history (the order of its contacts, what its solver carried
        from one step to the next) is no part of a state; without this, a loaded world would part
        from the saved one within a second or two. */
    static InstrumentState saveFrom (Instrument& instrument, int outputChannel, Clock clock);

    /** The settings' record with the scene as its child. */
    std::unique_ptr<juce::XmlElement> toXml() const;

    /** What a reading took: whether the element held a scene, whether a later version wrote it, and,
        in words, what it held but could not take. */
    struct Reading
    {
        bool wasState = false;
        bool hadScene = false;
        bool newer = false;
        juce::StringArray leftOut;

        /** One line on what a load left out or could not take; empty when it took everything. */
        juce::String describe() const;
    };

    /** Takes over these values what the element holds and is sound, at most maxBalls balls. */
    Reading readFrom (const juce::XmlElement& element, size_t maxBalls);

    /** Plays from this state from now on (the output channel and the clock are the caller's).
        Returns, in words, what the world found unsound and left out. */
    juce::StringArray applyTo (Instrument& instrument) const;

    bool operator== (const InstrumentState& other) const;
    bool operator!= (const InstrumentState& other) const { return ! (*this == other); }
};
