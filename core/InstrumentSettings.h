#pragma once

#include "Instrument.h"

/** What a host's project keeps of a plug-in's instrument: the scale, the key, the two channels,
    the number of sides and the spin. Balls are not kept. */
struct InstrumentSettings
{
    NoteStrategy::Strategy scale = NoteStrategy::defaultScale;
    std::string key = "C";
    int inputChannel = 1;
    int outputChannel = 1;
    int sides = 3;
    float spin = 0.0f;

    /** The settings an instrument plays with now. */
    static InstrumentSettings of (Instrument& instrument, int outputChannel);

    /** Plays with these settings from now on (the output channel is the caller's). The polygon is
        rebuilt, and its balls removed, only when its number of sides changes. */
    void applyTo (Instrument& instrument) const;

    /** The element a project stores: the saved state's record with the settings added. */
    std::unique_ptr<juce::XmlElement> toXml() const;

    /** Takes each value that the element holds and that is valid; the others stay as they are, so
        a project written by another version, or damaged, still loads what it can. */
    void readFrom (const juce::XmlElement& element);
};
