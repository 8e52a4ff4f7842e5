#include "SoundingNotes.h"

#include "MidiChannels.h"

std::optional<double> SoundingNotes::strike (int channel, int noteNumber, double nowMs, double endMs) noexcept
{
    auto& end = ends[(size_t) ((MidiChannels::limit (channel) - 1) * 128 + (noteNumber & 0x7F))];
    const auto previous = end;
    end = endMs;

    if (previous > nowMs)
        return previous;

    return std::nullopt;
}
