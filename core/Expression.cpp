/*
 * Turns saved words into dynamics and a note length, and hands both to an instrument.
 */
#include "Expression.h"

void Expression::applyTo (Instrument& instrument) const
{
    instrument.getWorld().setDynamics (dynamics);
    instrument.setNoteLength (noteLength);
}

Expression Expression::fromWords (const juce::String& dynamicsWord, const juce::String& noteLengthText)
{
    Expression expression;
    expression.dynamics = Physics::dynamicsWithWord (dynamicsWord.toRawUTF8()).value_or (Physics::Dynamics::ball);

    // Text that gives no length leaves the default constructed with the struct.
    if (const auto length = NoteLength::fromText (noteLengthText))
        expression.noteLength = length->getNearestOffered (true);

    return expression;
}
