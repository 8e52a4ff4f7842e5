#pragma once

/** The MIDI channels as every box, setting, script and command line numbers them: 1 to 16. */
struct MidiChannels
{
    static constexpr int first = 1;
    static constexpr int last = 16;

    static constexpr bool contains (int channel) noexcept { return channel >= first && channel <= last; }

    /** The nearest channel: below 1 counts as 1, above 16 as 16. */
    static constexpr int limit (int channel) noexcept { return channel < first ? first : (channel > last ? last : channel); }
};
