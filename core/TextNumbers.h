#pragma once

#include <juce_core/juce_core.h>
#include <optional>

/** A whole number written as decimal digits, with a minus sign before them if it is negative and
    nothing else (no spaces, no plus sign, no fraction), from lowest to highest; none otherwise.
    Scripts, saved settings and command lines all read their whole numbers with it. */
std::optional<juce::int64> parseInteger (const juce::String& text, juce::int64 lowest, juce::int64 highest);

/** A number written as decimal digits with at most one point among them (no sign, no exponent);
    none otherwise. The command lines read their times and tempi with it. */
std::optional<double> parseDecimal (const juce::String& text);
