#pragma once

namespace Physics
{
/** What the world needs from its owner to play the note of a contact. */
class NotePlayer
{
public:
    virtual ~NotePlayer() = default;

    /** Plays one short note; called from inside the simulation step, on whichever thread ticks
        the world (the message thread in the window, a thread of its own in a plug-in). */
    virtual void sendNoteOnMessage (int noteNumber, float velocity) = 0;
};
} // namespace Physics
