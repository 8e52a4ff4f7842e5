/*
 * Turns a clock into its names and an id back into a clock, through one table whose row number is
 * the enum's value.
 */
#include "Clock.h"

namespace
{
// In the order of Clock.
constexpr ClockNames names[] = {
    { "host", "Host tempo", "" },
    { "free", "Free (60 ms)", "Clock: free, a tick every 60 ms" },
    { "midi-clock", "", "Clock: MIDI clock from the MIDI input" },
};
} // namespace

ClockNames ClockNames::of (Clock clock) noexcept
{
    return names[(size_t) clock];
}

std::optional<Clock> ClockNames::withId (const juce::String& id)
{
    // "free" is found in row 1, which is Clock::free; the match is exact.
    for (size_t i = 0; i < std::size (names); ++i)
        if (id == names[i].id)
            return (Clock) i;

    return std::nullopt;
}

juce::StringArray ClockNames::pluginBoxNames()
{
    juce::StringArray list;

    for (const auto clock : pluginClocks)
        list.add (of (clock).boxName);

    return list;
}
