#include "TextNumbers.h"

#include <charconv>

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
    const auto digits = text.removeCharacters (".");

    if (digits.isEmpty() || ! digits.containsOnly ("0123456789") || text.length() - digits.length() > 1)
        return std::nullopt;

    return text.getDoubleValue();
}
