/*
 * Checks which notes NoteStrategy draws for a scale and key, what it prints for each draw, and how
 * it looks up scales and refuses keys. The draws are random, so the tests take many notes and
 * compare the set of pitch classes seen with the set allowed. That catches both a foreign note and
 * a missing one. Printed lines are captured from stdout and errors from stderr, and each capture
 * has to be opened before the calls it watches.
 */
#include <gtest/gtest.h>
#include <music/NoteStrategy.h>

namespace
{
using Strategy = NoteStrategy::Strategy;

// The position is the pitch class, note % 12, so the order must stay chromatic from C. It serves
// both as the expected getNoteNames result and as the lookup for the names in printed lines.
const std::vector<std::string> names { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };

/** Draws many notes and returns them, with the lines that were printed. */
std::vector<int> drawNotes (NoteStrategy& strategy, int count, std::string& printed)
{
    std::vector<int> notes;
    // Opened before the first draw and read after the last, so the text holds exactly the lines of
    // these draws.
    testing::internal::CaptureStdout();

    for (auto i = 0; i < count; ++i)
        notes.push_back (strategy.getRandomNote());

    printed = testing::internal::GetCapturedStdout();
    return notes;
}

// The octave is note / 12 with no offset: 60 gives "Note: C5, 60", not C4.
std::string lineFor (int note)
{
    return "Note: " + names[(size_t) (note % 12)] + std::to_string (note / 12) + ", " + std::to_string (note) + "\n";
}
} // namespace

TEST (NoteStrategy, StartsInCMajor)
{
    NoteStrategy strategy;
    EXPECT_EQ (strategy.getStrategy(), Strategy::major);
    EXPECT_EQ (strategy.getKey(), "C");
    EXPECT_EQ (strategy.getNoteNames(), names);
}

TEST (NoteStrategy, RandomScaleInCCoversEveryPitchClassAndOctaveTwoToSix)
{
    NoteStrategy strategy;
    strategy.setStrategy (Strategy::random);
    std::string printed;
    // Enough draws that missing one of twelve pitch classes or five octaves is very unlikely if
    // they are drawn about evenly.
    const auto notes = drawNotes (strategy, 3000, printed);

    std::set<int> pitchClasses, octaves;

    for (const auto note : notes)
    {
        // Octaves 2 to 6 run from 2 * 12 = 24 up to 6 * 12 + 11 = 83.
        ASSERT_GE (note, 24);
        ASSERT_LE (note, 83);
        pitchClasses.insert (note % 12);
        octaves.insert (note / 12);
    }

    EXPECT_EQ (pitchClasses.size(), 12u);
    EXPECT_EQ (octaves, (std::set<int> { 2, 3, 4, 5, 6 }));
}

TEST (NoteStrategy, ScalesGiveOnlyTheirOwnNotesAndPrintEachOnce)
{
    struct Case
    {
        std::string key;
        Strategy strategy;
        std::set<std::string> allowed;
    };

    const std::vector<Case> cases {
        { "C", Strategy::major, { "C", "D", "E", "F", "G", "A", "B" } },
        { "A", Strategy::major, { "A", "B", "C#", "D", "E", "F#", "G#" } },
        { "F#", Strategy::minor, { "F#", "G#", "A", "B", "C#", "D", "E" } },
    };

    for (const auto& scale : cases)
    {
        NoteStrategy strategy;
        strategy.setStrategy (scale.strategy);
        strategy.setKey (scale.key);

        // Stderr is captured separately from the stdout capture inside drawNotes, so the two can
        // overlap.
        testing::internal::CaptureStderr();
        std::string printed;
        const auto notes = drawNotes (strategy, 1000, printed);
        EXPECT_EQ (testing::internal::GetCapturedStderr(), "");

        std::string expectedLines;
        std::set<std::string> seen;

        for (const auto note : notes)
        {
            expectedLines += lineFor (note);
            seen.insert (names[(size_t) (note % 12)]);
        }

        // Comparing the whole text shows one line for each draw, in the order drawn, with nothing
        // in between.
        EXPECT_EQ (printed, expectedLines) << scale.key;
        EXPECT_EQ (seen, scale.allowed) << scale.key;
    }
}

TEST (NoteStrategy, EveryScaleInEveryKeyGivesExactlyItsDegrees)
{
    // The tables as a musician writes them, in the order the scale box lists them.
    const std::vector<std::pair<std::string, std::vector<int>>> scales {
        { "random", { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11 } },
        { "major", { 0, 2, 4, 5, 7, 9, 11 } },
        { "minor", { 0, 2, 3, 5, 7, 8, 10 } },
        { "major pentatonic", { 0, 2, 4, 7, 9 } },
        { "minor pentatonic", { 0, 3, 5, 7, 10 } },
        { "blues", { 0, 3, 5, 6, 7, 10 } },
        { "dorian", { 0, 2, 3, 5, 7, 9, 10 } },
        { "phrygian", { 0, 1, 3, 5, 7, 8, 10 } },
        { "lydian", { 0, 2, 4, 6, 7, 9, 11 } },
        { "mixolydian", { 0, 2, 4, 5, 7, 9, 10 } },
        { "harmonic minor", { 0, 2, 3, 5, 7, 8, 11 } },
        { "whole tone", { 0, 2, 4, 6, 8, 10 } },
    };

    // Stops the test if the sizes differ, since the loop uses one index for both lists.
    ASSERT_EQ (NoteStrategy::getScaleNameList().size(), (int) scales.size());

    for (size_t index = 0; index < scales.size(); ++index)
    {
        const auto& [name, degrees] = scales[index];
        EXPECT_EQ (NoteStrategy::getScaleNameList()[(int) index], juce::String (name));
        // The position in the list is also the enum value, so a scale added or moved in one must
        // be added or moved in the other.
        EXPECT_EQ (NoteStrategy::scaleNamed (name), (Strategy) index) << name;
        // The written form has hyphens for spaces: "minor pentatonic" becomes "minor-pentatonic".
        const auto word = juce::String (name).replace (" ", "-");
        EXPECT_EQ (NoteStrategy::scaleWrittenAs (word), (Strategy) index) << name;

        for (size_t key = 0; key < names.size(); ++key)
        {
            NoteStrategy strategy;
            strategy.setStrategy ((Strategy) index);
            strategy.setKey (names[key]);
            std::string printed;
            std::set<int> seen, allowed;

            // Degrees count up from the key and wrap at the octave: key B (11) with degree 2 gives
            // 13 % 12 = 1, C#.
            for (const auto degree : degrees)
                allowed.insert ((int) (key + (size_t) degree) % 12);

            // The printed text isn't checked here; capturing it keeps thousands of lines out of
            // the test's output.
            for (const auto note : drawNotes (strategy, 400, printed))
                seen.insert (note % 12);

            EXPECT_EQ (seen, allowed) << name << " in " << names[key];
        }
    }

    // Each lookup accepts only its own form of a name with more than one word, so the two can't be
    // swapped.
    EXPECT_FALSE (NoteStrategy::scaleNamed ("minor-pentatonic"));
    EXPECT_FALSE (NoteStrategy::scaleWrittenAs ("minor pentatonic"));
}

TEST (NoteStrategy, SetKeyRejectsAnythingButTheTwelveSharpNames)
{
    NoteStrategy strategy;
    // A key other than the starting C, so that a refused key that reset the strategy would show.
    strategy.setKey ("F#");

    for (const std::string name : { "H", "", "c", "Db", "F# ", "C##" })
    {
        testing::internal::CaptureStderr();
        strategy.setKey (name);
        // The message repeats the refused name unchanged, trailing space included.
        EXPECT_EQ (testing::internal::GetCapturedStderr(), "Error: Key " + name + " is not valid\n");
        EXPECT_EQ (strategy.getKey(), "F#");
    }

    // A valid key is still taken after the refusals, and without any message.
    testing::internal::CaptureStderr();
    strategy.setKey ("A#");
    EXPECT_EQ (testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ (strategy.getKey(), "A#");
}
