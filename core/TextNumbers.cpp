/*
 * Converts between numbers and text with from_chars and to_chars, which ignore the locale and need
 * no terminating null.
 */
#include "TextNumbers.h"

#include <array>

std::optional<juce::int64> parseInteger (const juce::String& text, juce::int64 lowest, juce::int64 highest)
{
    const auto utf8 = text.toStdString();
    const auto* end = utf8.data() + utf8.size();
    juce::int64 value = 0;
    const auto [stop, error] = std::from_chars (utf8.data(), end, value);

    if (utf8.empty() || error != std::errc() || stop != end || value < lowest || value > highest)
        return std::nullopt;

    return value;
}

std::optional<double> parseDecimal (const juce::String& text)
{
    // parseNumber alone would take a sign or an exponent, so "-2" and "1e3" are stopped here; ".5"
    // and "5." pass, while "." and empty text have no digit.
    if (! text.containsOnly ("0123456789.") || text.indexOfChar ('.') != text.lastIndexOfChar ('.') || text.removeCharacters (".").isEmpty())
        return std::nullopt;

    return parseNumber<double> (text);
}

juce::String formatNumber (float value)
{
    std::array<char, 32> buffer {};
    const auto result = std::to_chars (buffer.data(), buffer.data() + buffer.size(), value);
    return juce::String (buffer.data(), (size_t) (result.ptr - buffer.data()));
}
