#pragma once

#include <array>
#include <optional>

/** When each note that ends when struck again is due to end, by channel and note number, so that
    a live sender can end it early and take back the Note Off it had sent for later. */
class SoundingNotes final
{
public:
    /** The note of this channel (1 to 16) and number is struck at nowMs and ends at endMs; returns
        when the same note struck before was to end, if that is still to come. */
    std::optional<double> strike (int channel, int noteNumber, double nowMs, double endMs) noexcept;

private:
    // 0 for a note not sounding.
    std::array<double, 16 * 128> ends {};
};
