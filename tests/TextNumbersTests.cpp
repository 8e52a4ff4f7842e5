/*
 * Checks parseInteger against a table of texts, each with an inclusive range and the number
 * expected, or nullopt for a refusal.
 */
#include <core/TextNumbers.h>
#include <gtest/gtest.h>

#include <limits>

TEST (TextNumbers, OnlyAWholeDecimalNumberInRangeIsRead)
{
    constexpr auto lowest = std::numeric_limits<juce::int64>::min();
    constexpr auto highest = std::numeric_limits<juce::int64>::max();

    // Out of range means refused, not clamped: "17" in 1 to 16 gives nothing. "0x10" gets a range
    // that holds both 0 and 16, so its refusal must come from its form. The text one above the
    // highest int64 must not wrap round.
    const std::vector<std::tuple<const char*, juce::int64, juce::int64, std::optional<juce::int64>>> cases {
        { "7", 1, 16, 7 },
        { "16", 1, 16, 16 },
        { "007", 1, 16, 7 },
        { "-3", -5, 5, -3 },
        { "0", 1, 16, std::nullopt },
        { "17", 1, 16, std::nullopt },
        { "-3", 1, 16, std::nullopt },
        { "", 1, 16, std::nullopt },
        { " 7", 1, 16, std::nullopt },
        { "7 ", 1, 16, std::nullopt },
        { "+7", 1, 16, std::nullopt },
        { "7.0", 1, 16, std::nullopt },
        { "3x", 1, 16, std::nullopt },
        { "0x10", 0, 100, std::nullopt },
        { "-", lowest, highest, std::nullopt },
        { "9223372036854775807", lowest, highest, highest },
        { "-9223372036854775808", lowest, highest, lowest },
        { "9223372036854775808", lowest, highest, std::nullopt },
        { "99999999999", 1, 16, std::nullopt },
    };

    for (const auto& [text, low, high, expected] : cases)
        EXPECT_EQ (parseInteger (text, low, high), expected) << "'" << text << "' in " << low << " to " << high;
}
