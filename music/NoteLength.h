#pragma once

#include <juce_core/juce_core.h>
#include <optional>
#include <vector>

/** How long each note sounds before its Note Off: a time, 100 ms (the default) to 2 s, or a note
    value of the tempo followed, a 32nd note to a whole note. */
class NoteLength final
{
public:
    static constexpr int defaultMilliseconds = 100;
    static constexpr int shortestMilliseconds = 100;
    static constexpr int longestMilliseconds = 2000;
    static constexpr int shortestNoteValue = 32;

    /** 100 ms. */
    NoteLength() = default;

    /** A time, brought into 100 ms to 2 s. */
    static NoteLength ofMilliseconds (int milliseconds) noexcept;
    /** A whole note divided by this (1 to 32), brought to the nearest power of two in that range. */
    static NoteLength ofNoteValue (int division) noexcept;

    /** The lengths a host offers, in order: the times first (the ones a window offers), then the note values. */
    static const std::vector<NoteLength>& getChoices();
    static constexpr int numTimeChoices = 5;

    /** The length a text names ("100 ms", "1.5 s", "1/8"), brought into range; none for a text that names no length. */
    static std::optional<NoteLength> fromText (const juce::String& text);

    /** The index of the choice nearest to this length, among the times only or among all choices. */
    int getNearestChoice (bool timesOnly) const;
    /** That choice itself. */
    NoteLength getNearestOffered (bool timesOnly) const { return getChoices()[(size_t) getNearestChoice (timesOnly)]; }

    /** "100 ms", "1 s", "1/8": what a menu, a host and a saved file show. */
    juce::String getText() const;

    bool isNoteValue() const noexcept { return division > 0; }
    int getMilliseconds() const noexcept { return milliseconds; }

    /** How long the note lasts at a tempo (which a time ignores). */
    double secondsAt (double beatsPerMinute) const noexcept;
    /** How many beats (quarter notes) a note value lasts; 0 for a time. */
    double beats() const noexcept { return isNoteValue() ? 4.0 / division : 0.0; }

    /** A note struck again before this length has passed ends first (a Note Off before the new
        Note On), except at the default 100 ms, which lets a second Note On come before the first
        note's Note Off. */
    bool endsWhenStruckAgain() const noexcept { return isNoteValue() || milliseconds != defaultMilliseconds; }

    bool operator== (const NoteLength& other) const noexcept { return milliseconds == other.milliseconds && division == other.division; }
    bool operator!= (const NoteLength& other) const noexcept { return ! operator== (other); }

private:
    int milliseconds = defaultMilliseconds;
    // 0 for a time.
    int division = 0;
};
