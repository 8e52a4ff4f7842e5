/*
 * Keeps the end times of the notes still sounding and hands back those a new strike cuts short.
 */
#include "SoundingNotes.h"

#include "MidiChannels.h"

#include <algorithm>

std::vector<double> SoundingNotes::strike (int channel, int noteNumber, double nowMs, double endMs, bool endsWhenStruckAgain)
{
    // Channel 2, note 60 has the slot 1 * 128 + 60 = 188.
    auto& same = sounding[(size_t) ((MidiChannels::limit (channel) - 1) * 128 + (noteNumber & 0x7F))];
    // Notes already over, even just at nowMs, go first, or their ends would be returned as still
    // to come.
    same.erase (std::remove_if (same.begin(), same.end(), [nowMs] (const Sounding& note)
                                { return note.endMs <= nowMs; }),
                same.end());

    std::vector<double> endedNow;

    if (endsWhenStruckAgain || std::any_of (same.begin(), same.end(), [] (const Sounding& note)
                                            { return note.endsWhenStruckAgain; }))
    {
        for (const auto& note : same)
            endedNow.push_back (note.endMs);

        same.clear();
    }

    same.push_back ({ endMs, endsWhenStruckAgain });
    return endedNow;
}
