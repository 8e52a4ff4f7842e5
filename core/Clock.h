#pragma once

#include <array>
#include <juce_core/juce_core.h>
#include <optional>

/** What drives the world's ticks: in a host, its tempo and transport or the free clock (a tick
    every 60 ms); in the standalone, the free clock or MIDI clock from its MIDI input. */
enum class Clock
{
    host,
    free,
    midi
};

/** How each clock is named, in the order of Clock: in a project or settings file, in the
    plug-in's "Clock" box and parameter, and in the standalone's "Options" menu. */
struct ClockNames
{
    const char* id;
    const char* boxName;
    const char* menuItem;

    /** The clocks a plug-in offers, in the order of its box and its parameter: the first two,
        so that a clock's value is its index there. */
    static constexpr std::array<Clock, 2> pluginClocks { Clock::host, Clock::free };
    /** The clocks the standalone's menu offers, in its order. */
    static constexpr std::array<Clock, 2> standaloneClocks { Clock::free, Clock::midi };

    static ClockNames of (Clock clock) noexcept;
    /** The clock a project or settings file names, if it names one. */
    static std::optional<Clock> withId (const juce::String& id);
    /** The plug-in's box's names, in order. */
    static juce::StringArray pluginBoxNames();
};
