#pragma once

#include "Instrument.h"

/** How the notes sound beyond what the window's boxes choose: the dynamics and the note length. */
struct Expression
{
    Physics::Dynamics dynamics = Physics::Dynamics::ball;
    NoteLength noteLength;

    /** Plays with these from the next contact on. */
    void applyTo (Instrument& instrument) const;

    /** The choices a window's settings keep as words ("impact", "500 ms"): what is sound of them,
        the length brought to the nearest of the times a window offers; the defaults otherwise. */
    static Expression fromWords (const juce::String& dynamicsWord, const juce::String& noteLengthText);

    /** The dynamics as a settings file and a script write them: "ball" or "impact". */
    const char* getDynamicsWord() const noexcept { return Physics::dynamicsWords[(size_t) dynamics]; }
};
