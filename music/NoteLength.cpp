/*
 * Makes, parses, matches and prints note lengths, each held as milliseconds or as a division of a
 * whole note. The two factories bring values into range, and fromText ends in one of them, so
 * parsed lengths are in range too. Matching turns both kinds into seconds at one tempo, which
 * makes them comparable.
 */
#include "NoteLength.h"

#include "TempoMap.h"

#include <cmath>

NoteLength NoteLength::ofMilliseconds (int milliseconds) noexcept
{
    NoteLength length;
    length.milliseconds = juce::jlimit (shortestMilliseconds, longestMilliseconds, milliseconds);
    return length;
}

NoteLength NoteLength::ofNoteValue (int division) noexcept
{
    // The nearest power of two on a logarithmic scale: 3 gives 4, 5 gives 4, 6 gives 8.
    const auto exponent = std::round (std::log2 ((double) juce::jlimit (1, shortestNoteValue, division)));
    NoteLength length;
    // Exponents 0 to 5 give 1 to 32. A division above 0 is what marks a note value; milliseconds
    // stay at their default, so equal divisions compare equal.
    length.division = 1 << (int) exponent;
    return length;
}

const std::vector<NoteLength>& NoteLength::getChoices()
{
    // getNearestChoice splits this list at numTimeChoices, so the times must stay first and their
    // count must match.
    static const std::vector<NoteLength> choices {
        ofMilliseconds (100),
        ofMilliseconds (250),
        ofMilliseconds (500),
        ofMilliseconds (1000),
        ofMilliseconds (2000),
        ofNoteValue (32),
        ofNoteValue (16),
        ofNoteValue (8),
        ofNoteValue (4),
        ofNoteValue (2),
        ofNoteValue (1),
    };

    return choices;
}

std::optional<NoteLength> NoteLength::fromText (const juce::String& text)
{
    const auto trimmed = text.trim();
    const auto isNumber = [] (const juce::String& word)
    { return word.isNotEmpty() && word.containsOnly ("0123456789.") && word.indexOfChar ('.') == word.lastIndexOfChar ('.') && word != "."; };

    if (trimmed.startsWith ("1/"))
    {
        const auto division = trimmed.substring (2);

        // Six digits always fit an int. "1/0" gets through and becomes a whole note, as
        // ofNoteValue raises 0 to 1.
        if (! division.containsOnly ("0123456789") || division.isEmpty() || division.length() > 6)
            return std::nullopt;

        return ofNoteValue (division.getIntValue());
    }

    const auto words = juce::StringArray::fromTokens (trimmed, " ", {});

    if (words.size() != 2 || ! isNumber (words[0]) || words[0].length() > 12 || (words[1] != "ms" && words[1] != "s"))
        return std::nullopt;

    const auto milliseconds = words[0].getDoubleValue() * (words[1] == "s" ? 1000.0 : 1.0);
    // Limited before the cast, since twelve digits could overflow an int. "1.5 s" gives 1500; "5
    // s" gives 5000, which ofMilliseconds lowers to 2000.
    return ofMilliseconds ((int) juce::jlimit (0.0, 1.0e6, std::round (milliseconds)));
}

int NoteLength::getNearestChoice (bool timesOnly) const
{
    const auto& choices = getChoices();
    // Among all the choices a note value is one of its own; among the times it is taken at the free
    // clock's tempo, as a window plays it.
    const auto amongNoteValues = isNoteValue() && ! timesOnly;
    const auto first = amongNoteValues ? numTimeChoices : 0;
    const auto end = amongNoteValues ? (int) choices.size() : numTimeChoices;
    // Distance is a ratio, not a difference: 720 ms goes to 1000 (1.39 times) rather than 500
    // (1.44 times), though 500 is fewer milliseconds away.
    const auto distance = [this] (const NoteLength& choice)
    { return std::abs (std::log (choice.secondsAt (TempoMap::freeClockBeatsPerMinute) / secondsAt (TempoMap::freeClockBeatsPerMinute))); };
    auto nearest = first;

    for (auto i = first + 1; i < end; ++i)
        if (distance (choices[(size_t) i]) < distance (choices[(size_t) nearest]))
            nearest = i;

    return nearest;
}

juce::String NoteLength::getText() const
{
    if (isNoteValue())
        return "1/" + juce::String (division);

    if (milliseconds % 1000 == 0)
        return juce::String (milliseconds / 1000) + " s";

    return juce::String (milliseconds) + " ms";
}

double NoteLength::secondsAt (double beatsPerMinute) const noexcept
{
    // At 120 beats per minute an eighth is half a beat, so 0.25 s.
    if (isNoteValue())
        return beats() * 60.0 / beatsPerMinute;

    return milliseconds / 1000.0;
}
