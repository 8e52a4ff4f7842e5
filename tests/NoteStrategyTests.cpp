#include <gtest/gtest.h>
#include <music/NoteStrategy.h>

namespace
{
using Strategy = NoteStrategy::Strategy;

const std::vector<std::string> names { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };

/** Draws many notes and returns them, with the lines that were printed. */
std::vector<int> drawNotes (NoteStrategy& strategy, int count, std::string& printed)
{
    std::vector<int> notes;
    testing::internal::CaptureStdout();

    for (auto i = 0; i < count; ++i)
        notes.push_back (strategy.getRandomNote());

    printed = testing::internal::GetCapturedStdout();
    return notes;
}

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
    const auto notes = drawNotes (strategy, 3000, printed);

    std::set<int> pitchClasses, octaves;

    for (const auto note : notes)
    {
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

        EXPECT_EQ (printed, expectedLines) << scale.key;
        EXPECT_EQ (seen, scale.allowed) << scale.key;
    }
}

TEST (NoteStrategy, SetKeyRejectsAnythingButTheTwelveSharpNames)
{
    NoteStrategy strategy;
    strategy.setKey ("F#");

    for (const std::string name : { "H", "", "c", "Db", "F# ", "C##" })
    {
        testing::internal::CaptureStderr();
        strategy.setKey (name);
        EXPECT_EQ (testing::internal::GetCapturedStderr(), "Error: Key " + name + " is not valid\n");
        EXPECT_EQ (strategy.getKey(), "F#");
    }

    testing::internal::CaptureStderr();
    strategy.setKey ("A#");
    EXPECT_EQ (testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ (strategy.getKey(), "A#");
}
