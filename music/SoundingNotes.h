#pragma once

#include <array>
#include <vector>

/** When each note sounding is due to end, by channel and note number, so that a live sender can
    end a note struck again early and take back the Note Off it had sent for later. */
class SoundingNotes final
{
public:
    /** The note of this channel (1 to 16) and number is struck at nowMs and ends at endMs. Returns
        the ends still to come of the same note struck before, which end now instead: all of them
        when this strike or one of them ends when struck again, none while all are of the default
        length (which lets the Note Ons come first). */
    std::vector<double> strike (int channel, int noteNumber, double nowMs, double endMs, bool endsWhenStruckAgain);

private:
    struct Sounding
    {
        double endMs;
        bool endsWhenStruckAgain;
    };

    std::array<std::vector<Sounding>, 16 * 128> sounding;
};
