/*
 * Checks how a note length is read from text, timed at a tempo and matched to the offered choices,
 * and how two words from a settings file become an Expression. Text that can be read but is out of
 * range is moved to a length that exists, while text that can't be read gives no value. Expression
 * builds on both: it takes only lengths from the menu of times and falls back to defaults. The
 * tables compare lengths through getText, so they also fix how a length is written.
 */
#include <core/Expression.h>
#include <gtest/gtest.h>
#include <music/NoteLength.h>

TEST (NoteLength, ReadsItsTextsAndBringsWhatIsOutOfRangeToTheNearestLength)
{
    // Each pair holds the text given and the text expected back. Whole seconds come back in s and
    // other times in ms, so 2000 ms turns into 2 s but 1.5 s into 1500 ms.
    const std::pair<const char*, const char*> cases[] = {
        { "100 ms", "100 ms" },
        { "250 ms", "250 ms" },
        { "1 s", "1 s" },
        { "1.5 s", "1500 ms" },
        { "2000 ms", "2 s" },
        { " 333 ms ", "333 ms" },
        { "5000 ms", "2 s" },  // too long: the longest
        { "20 ms", "100 ms" }, // too short: the shortest
        { "0 s", "100 ms" },
        { "99999999999 ms", "2 s" },
        { "1/8", "1/8" },
        { "1/1", "1/1" },
        { "1/3", "1/4" }, // the nearest note value
        { "1/64", "1/32" },
        { "1/0", "1/1" },
    };

    for (const auto& [text, read] : cases)
    {
        const auto length = NoteLength::fromText (text);
        // Must stop the test here, because the next line dereferences the result.
        ASSERT_TRUE (length) << text;
        EXPECT_EQ (length->getText(), juce::String (read)) << text;
    }

    // These are refused, not limited: a negative time fails, while 0 s above is raised to 100 ms.
    // The space before the unit is required, and a note value needs 1 as its numerator.
    for (const auto* text : { "", "forever", "-5 ms", "100", "100ms", "1.2.3 s", "ms", "1/", "1/x", "2/8", "nan s", "1e3 ms" })
        EXPECT_FALSE (NoteLength::fromText (text)) << text;
}

TEST (NoteLength, LastsItsTimeOrItsShareOfAWholeNoteAtTheTempo)
{
    EXPECT_TRUE (NoteLength() == NoteLength::ofMilliseconds (100));
    EXPECT_FALSE (NoteLength().endsWhenStruckAgain());
    EXPECT_DOUBLE_EQ (NoteLength().secondsAt (60.0), 0.1);
    EXPECT_DOUBLE_EQ (NoteLength::ofMilliseconds (750).secondsAt (999.0), 0.75);
    EXPECT_TRUE (NoteLength::ofMilliseconds (750).endsWhenStruckAgain());
    // A quarter note is a beat; a 32nd at 999 beats a minute is 7.5 ms.
    EXPECT_DOUBLE_EQ (NoteLength::ofNoteValue (4).secondsAt (120.0), 0.5);
    // Four beats of one second each.
    EXPECT_DOUBLE_EQ (NoteLength::ofNoteValue (1).secondsAt (60.0), 4.0);
    // 60 / 999 s a beat, times 4 / 32, is about 0.0075075 s; the expected value is rounded, hence
    // the tolerance.
    EXPECT_NEAR (NoteLength::ofNoteValue (32).secondsAt (999.0), 0.0075075, 1.0e-6);
    EXPECT_TRUE (NoteLength::ofNoteValue (32).endsWhenStruckAgain());
}

TEST (NoteLength, OffersTheTimesThenTheNoteValuesAndFindsTheNearest)
{
    std::vector<juce::String> texts;

    for (const auto& length : NoteLength::getChoices())
        texts.push_back (length.getText());

    // The order matters: getNearestChoice returns positions in this list, 0 to 4 for times and 5
    // to 10 for note values.
    EXPECT_EQ (texts, (std::vector<juce::String> { "100 ms", "250 ms", "500 ms", "1 s", "2 s", "1/32", "1/16", "1/8", "1/4", "1/2", "1/1" }));

    struct Case
    {
        NoteLength length;
        int nearest, nearestTime;
    };

    // Among the times a note value is taken at the free clock's 125 beats a minute (1/8: 240 ms).
    const Case cases[] = {
        { NoteLength::ofMilliseconds (100), 0, 0 },
        { NoteLength::ofMilliseconds (333), 1, 1 },
        { NoteLength::ofMilliseconds (380), 2, 2 },
        { NoteLength::ofMilliseconds (2000), 4, 4 },
        { NoteLength::ofNoteValue (8), 7, 1 },
        { NoteLength::ofNoteValue (1), 10, 4 },
        { NoteLength::ofNoteValue (32), 5, 0 },
    };

    for (const auto& row : cases)
    {
        EXPECT_EQ (row.length.getNearestChoice (false), row.nearest) << row.length.getText();
        // With true only the times compete: 1/1 lasts 4 x 480 = 1920 ms at 125 beats a minute, so
        // it lands on 2 s, position 4.
        EXPECT_EQ (row.length.getNearestChoice (true), row.nearestTime) << row.length.getText();
    }
}

// Each word falls back by itself: an unknown dynamics word gives ball and an unreadable length 100
// ms, and neither spoils the other. Case and trailing spaces count in the dynamics word.
TEST (Expression, TakesWhatIsSoundOfTheWordsASettingsFileKeeps)
{
    struct Case
    {
        const char *dynamics, *length;
        Physics::Dynamics expectedDynamics;
        const char* expectedLength;
    };

    const Case cases[] = {
        { "impact", "500 ms", Physics::Dynamics::impact, "500 ms" },
        { "ball", "2 s", Physics::Dynamics::ball, "2 s" },
        { "", "", Physics::Dynamics::ball, "100 ms" },
        { "IMPACT", "forever", Physics::Dynamics::ball, "100 ms" },
        { "impact ", "333 ms", Physics::Dynamics::ball, "250 ms" }, // the nearest the menu offers
        { "impact", "9000 ms", Physics::Dynamics::impact, "2 s" },
        { "impact", "1/8", Physics::Dynamics::impact, "250 ms" }, // 240 ms at the free clock's tempo
    };

    for (const auto& row : cases)
    {
        const auto expression = Expression::fromWords (row.dynamics, row.length);
        EXPECT_EQ (expression.dynamics, row.expectedDynamics) << row.dynamics;
        EXPECT_EQ (expression.noteLength.getText(), juce::String (row.expectedLength)) << row.length;
    }

    EXPECT_STREQ (Expression::fromWords ("impact", "").getDynamicsWord(), "impact");
}
