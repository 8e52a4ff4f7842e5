#pragma once

#include "Instrument.h"

/** How the notes sound beyond what the window's boxes choose: the dynamics and the note length. */
struct Expression
{
    Physics::Dynamics dynamics = Physics::Dynamics::ball;
    NoteLength noteLength;

    /** Plays with these from the next contact on. */
    void applyTo (Instrument& instrument) const
    {
        instrument.getWorld().setDynamics (dynamics);
        instrument.setNoteLength (noteLength);
    }
};
