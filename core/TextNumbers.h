#pragma once

#include <charconv>
#include <cmath>
#include <juce_core/juce_core.h>
#include <optional>

/** Every number the instrument reads from text or writes as text goes through here. */

/** A whole number written as decimal digits, with a minus sign before them if it is negative and
    nothing else (no spaces, no plus sign, no fraction), from lowest to highest; none otherwise.
    Scripts, saved settings and command lines all read their whole numbers with it. */
std::optional<juce::int64> parseInteger (const juce::String& text, juce::int64 lowest, juce::int64 highest);

/** A number written as decimal digits with at most one point among them (no sign, no exponent);
    none otherwise. The command lines read their times and tempi with it. */
std::optional<double> parseDecimal (const juce::String& text);

/** A finite number written as formatNumber writes one, the whole text: an optional minus sign,
    digits with at most one point, an optional exponent (no spaces, no plus sign before it); none
    otherwise. Projects, scenes and scripts read their numbers with it. */
template <typename Number>
std::optional<Number> parseNumber (const juce::String& text)
{
    const auto utf8 = text.toStdString();
    const auto* end = utf8.data() + utf8.size();
    Number value {};
    const auto [stop, error] = std::from_chars (utf8.data(), end, value);

    if (utf8.empty() || error != std::errc() || stop != end || ! std::isfinite (value))
        return std::nullopt;

    return value;
}

/** The shortest text that parseNumber reads back as exactly this value. */
juce::String formatNumber (float value);
