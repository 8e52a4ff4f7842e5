#pragma once

namespace Physics
{
/** What the world needs from whoever shows it to play the note of a contact. */
class NotePlayer
{
public:
    virtual ~NotePlayer() = default;

    /** Plays one short note; called from inside the simulation step, on the message thread. */
    virtual void sendNoteOnMessage (int noteNumber, float velocity) = 0;
};
} // namespace Physics
