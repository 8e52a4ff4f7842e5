#pragma once

#include <array>
#include <juce_core/juce_core.h>
#include <optional>
#include <string>
#include <vector>

/** Chooses the note of a clicked ball: a random degree of the current scale in the current key, in a random octave. */
class NoteStrategy final
{
public:
    /** The scales; their values are also the item indices of the scale box. */
    enum class Strategy
    {
        random = 0,
        major = 1,
        minor = 2,
        majorPentatonic,
        minorPentatonic,
        blues,
        dorian,
        phrygian,
        lydian,
        mixolydian,
        harmonicMinor,
        wholeTone
    };

    /** The scales' names, in the order of Strategy: how the scale box, the host and a project name
        them. New scales only ever come after the old ones, so that a saved index keeps its meaning. */
    static constexpr std::array<const char*, 12> scaleNames { "random", "major", "minor", "major pentatonic", "minor pentatonic", "blues", "dorian", "phrygian", "lydian", "mixolydian", "harmonic minor", "whole tone" };

    /** The semitones above the key of each scale's degrees, in the order of Strategy. */
    static const std::vector<int>& intervalsOf (Strategy scale);

    /** The scale an instrument plays in once it runs, as its window's "Scale" box first shows it.
        (A NoteStrategy itself starts in major until it is told.) */
    static constexpr Strategy defaultScale = Strategy::random;

    /** The scale of a name of scaleNames, or none. */
    static std::optional<Strategy> scaleNamed (const juce::String& name);
    static const char* nameOf (Strategy scale) noexcept { return scaleNames[(size_t) scale]; }

    /** A scale's name as one word, its spaces written as hyphens ("minor-pentatonic"), as a script writes it. */
    static juce::String wordOf (Strategy scale);
    /** The scale of a name of getScaleWordList, or none. */
    static std::optional<Strategy> scaleWrittenAs (const juce::String& word);

    /** The scales' and the keys' names as lists, for a box or a script. */
    static juce::StringArray getScaleNameList();
    static juce::StringArray getScaleWordList();
    static juce::StringArray getNoteNameList();

    NoteStrategy();

    /** A random MIDI note (24 to 83) of the key and scale; prints it as a "Note: " line. */
    int getRandomNote();

    /** Makes the note choices repeatable: the same seed gives the same notes. */
    void setSeed (juce::int64 seed) { random.setSeed (seed); }
    /** Where the note choices stand: setSeed() with it goes on from here. */
    juce::int64 getRandomState() const noexcept { return random.getSeed(); }

    /** Makes newStrategy the current scale. */
    void setStrategy (Strategy newStrategy);

    /** Makes name the key if it is one of the twelve sharp note names; otherwise reports it and keeps the key. */
    void setKey (const std::string& name);

    Strategy getStrategy() const noexcept { return strategy; }
    const std::string& getKey() const noexcept { return key; }
    /** The twelve sharp note names: the keys there are. */
    static const std::vector<std::string>& getNoteNames() noexcept { return noteNames; }

private:
    static inline const std::vector<std::string> noteNames { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
    Strategy strategy = Strategy::major;
    std::string key = "C";
    juce::Random random;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NoteStrategy)
};
