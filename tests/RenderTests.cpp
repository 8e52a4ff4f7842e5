/*
 * Checks the way from a text script to a MIDI file: parsing the script, running its actions on the
 * world's ticks, and writing the notes with their Note Offs. Three units of time meet here. A
 * script counts seconds, the world moves in ticks of 0.06 seconds, and the file has 960 ticks to a
 * quarter note, which at 125 beats a minute makes 2,000 a second and 120 for each world tick. The
 * helpers at the top read the note track back, either from the MIDI file object or after a trip
 * through bytes.
 */
#include <gtest/gtest.h>
#include <map>
#include <render/Renderer.h>
#include <set>

namespace
{
/** Every event of a file's note track, with its tick. */
struct Event
{
    int tick;
    juce::MidiMessage message;
};

// Keeps the events in the order the track has them, and counts a Note On of velocity 0 as a note
// event. A file without a second track gives an empty list, so callers have to check that notes
// were found before trusting a loop over them.
std::vector<Event> noteTrackOf (const juce::MidiFile& file)
{
    std::vector<Event> events;

    if (const auto* track = file.getTrack (1))
        for (const auto* holder : *track)
            if (holder->message.isNoteOnOrOff())
                events.push_back ({ juce::roundToInt (holder->message.getTimeStamp()), holder->message });

    return events;
}

// Writes the file as bytes and parses them again, as another program would. The false given to
// readFrom stops JUCE from adding Note Offs of its own, which would hide missing ones. The input
// stream does not copy the bytes, so they must outlive it.
juce::MidiFile readBack (const PerformanceFile& performance)
{
    juce::MemoryOutputStream bytes;
    performance.toMidiFile().writeTo (bytes, 1);
    juce::MemoryInputStream input (bytes.getData(), bytes.getDataSize(), false);
    juce::MidiFile file;
    EXPECT_TRUE (file.readFrom (input, false));
    return file;
}

juce::MemoryBlock bytesOf (const PerformanceFile& performance)
{
    juce::MemoryOutputStream bytes;
    performance.toMidiFile().writeTo (bytes, 1);
    return bytes.getMemoryBlock();
}

// A parse error fails the calling test but does not stop it; the script is still returned.
RenderScript scriptOf (const char* text)
{
    auto script = RenderScript::parse (text);
    EXPECT_EQ (script.outcome.getErrorMessage(), "");
    return script;
}

// The # in F# belongs to the name, while the ones after a space start a comment, with or without a
// space behind them. Two actions may share a time, and the comment and blank lines still count in
// line numbers.
constexpr auto everyAction = "# Every action once.\n"
                             "0.0  click 250 250 #a comment\n"
                             "0.0  click 250 260   # a second ball\n"
                             "\n"
                             "0.5  note 60 100\n"
                             "1.0  key r\n"
                             "1.5  cc 40\n"
                             "2.0  scale major\n"
                             "2.0  root F#\n"
                             "2.5  click 240 250\n"
                             "3.0  key I\n"
                             "3.5  key D\n"
                             "4.0  key 5\n"
                             "4.5  note 72 90\n";
} // namespace

// A note's Note Off comes its length later, or where the same note is struck again before that,
// unless both strikes are of the default 100 ms (125 beats a minute: 2,000 file ticks a second).
TEST (PerformanceFile, ANoteStruckAgainEndsThereUnlessBothAreOfTheDefaultLength)
{
    // 500 ms is 1,000 file ticks and the default 100 ms is 200; the expected ticks below are sums
    // of these.
    const auto halfSecond = NoteLength::ofMilliseconds (500);
    struct Strike
    {
        int tick, note;
        NoteLength length;
    };
    const Strike strikes[] = {
        { 0, 60, {} }, { 120, 60, {} }, // both 100 ms: On, On, Off, Off
        { 0, 62, halfSecond },
        { 240, 62, {} }, // a longer note struck again at 100 ms
        { 0, 64, {} },
        { 120, 64, halfSecond }, // a 100 ms note struck again longer
        { 0, 65, halfSecond },
        { 1200, 65, halfSecond },               // struck again after its end
        { 0, 67, NoteLength::ofNoteValue (8) }, // an eighth: half a beat
        { 0, 69, halfSecond },
        { 0, 69, halfSecond }, // two balls at once: the first just before the second
    };
    PerformanceFile performance;

    // addNote takes its time in quarter notes, so tick 240 is passed as 0.25.
    for (const auto& strike : strikes)
        performance.addNote (strike.tick / 960.0, 1, strike.note, 100.0f, strike.length);

    std::map<int, std::vector<std::string>> byNote;

    // As written, before a reader sorts the events of a tick its own way.
    for (const auto& event : noteTrackOf (performance.toMidiFile()))
        byNote[event.message.getNoteNumber()].push_back ((event.message.isNoteOn() ? "on @ " : "off @ ") + std::to_string (event.tick));

    // Both notes run their full 200 ticks and overlap: 0 + 200 and 120 + 200.
    EXPECT_EQ (byNote[60], (std::vector<std::string> { "on @ 0", "on @ 120", "off @ 200", "off @ 320" }));
    // The first note would last until 1000 but is cut at 240; the second ends at 240 + 200.
    EXPECT_EQ (byNote[62], (std::vector<std::string> { "on @ 0", "off @ 240", "on @ 240", "off @ 440" }));
    // One longer note of the two is enough for the cut: the first ends at 120 instead of 200, the
    // second at 120 + 1000.
    EXPECT_EQ (byNote[64], (std::vector<std::string> { "on @ 0", "off @ 120", "on @ 120", "off @ 1120" }));
    EXPECT_EQ (byNote[65], (std::vector<std::string> { "on @ 0", "off @ 1000", "on @ 1200", "off @ 2200" }));
    EXPECT_EQ (byNote[67], (std::vector<std::string> { "on @ 0", "off @ 480" }));
    // The first note has no length left, but its Note Off must still come before the second Note
    // On, or it would end the new note.
    EXPECT_EQ (byNote[69], (std::vector<std::string> { "on @ 0", "off @ 0", "on @ 0", "off @ 1000" }));
}

TEST (RenderScript, ReadsEveryActionAndSkipsCommentsAndBlankLines)
{
    const auto script = RenderScript::parse (everyAction);
    ASSERT_EQ (script.outcome.getErrorMessage(), "");
    ASSERT_EQ (script.actions.size(), 12u);

    const auto& note = script.actions[2];
    EXPECT_EQ (note.kind, RenderScript::Kind::note);
    EXPECT_EQ (note.seconds, 0.5);
    EXPECT_EQ (note.number, 60);
    EXPECT_EQ (note.velocity, 100);
    EXPECT_EQ (note.line, 5);
    // The script has a lower-case r; key names are stored in upper case.
    EXPECT_EQ (script.actions[3].name, "R");
    EXPECT_EQ (script.actions[6].name, "F#");
    EXPECT_EQ (script.actions[1].y, 260.0f);
}

TEST (RenderScript, NamesTheLineAndTheFaultOfABadScript)
{
    struct Case
    {
        const char* text;
        const char* error;
    };

    // Ranges include both ends, so 128 is the first bad note number, and pixels run from 0 to 499.
    // A length must be a whole number, which rules out 250.5. The two words "minor pentatonic" are
    // refused although minor is a scale, because a name is a single word.
    const Case cases[] = {
        { "0 click 1 1\n1 jump 3\n", "line 2: unknown action 'jump'" },
        { "2 key 3\n1 key 4\n", "line 2: time 1 goes back before 2" },
        { "-1 key 3\n", "line 1: '-1' is not a time in seconds" },
        { "soon key 3\n", "line 1: 'soon' is not a time in seconds" },
        { "1\n", "line 1: a time with no action" },
        { "0 note 128 100\n", "line 1: note number 128 is not 0 to 127" },
        { "0 note 60 200\n", "line 1: velocity 200 is not 0 to 127" },
        { "0 note 60 -1\n", "line 1: velocity -1 is not 0 to 127" },
        { "0 note 60\n", "line 1: note takes a note number and a velocity" },
        { "0 cc 300\n", "line 1: controller value 300 is not 0 to 127" },
        { "0 key 2\n", "line 1: key takes one of 3 4 5 6 7 8 9 R I D, not '2'" },
        { "0 key H\n", "line 1: key takes one of 3 4 5 6 7 8 9 R I D, not 'H'" },
        { "0 scale bebop\n", "line 1: scale takes one of random major minor major-pentatonic minor-pentatonic blues dorian phrygian lydian mixolydian harmonic-minor whole-tone, not 'bebop'" },
        { "0 scale minor pentatonic\n", "line 1: scale takes one of random major minor major-pentatonic minor-pentatonic blues dorian phrygian lydian mixolydian harmonic-minor whole-tone, not 'minor'" },
        { "0 length 50\n", "line 1: length 50 is not 100 to 2000 milliseconds" },
        { "0 length 2001\n", "line 1: length 2001 is not 100 to 2000 milliseconds" },
        { "0 length 250.5\n", "line 1: length 250.5 is not 100 to 2000 milliseconds" },
        { "0 length\n", "line 1: length takes the milliseconds of a note" },
        { "0 dynamics loud\n", "line 1: dynamics takes one of ball impact, not 'loud'" },
        { "0 dynamics\n", "line 1: dynamics takes one of ball impact" },
        { "0 root H\n", "line 1: root takes one of C C# D D# E F F# G G# A A# B, not 'H'" },
        { "0 click 500 10\n", "line 1: click 500 10 is not a pixel of the 500 x 500 editor" },
        { "0 click 10\n", "line 1: click takes a pixel X Y" },
    };

    for (const auto& row : cases)
    {
        const auto script = RenderScript::parse (row.text);
        EXPECT_EQ (script.outcome.getErrorMessage(), row.error) << row.text;
        // One bad line discards the whole script, even the good line before it in the first case.
        EXPECT_TRUE (script.actions.empty()) << row.text;
    }
}

TEST (Renderer, AnActionTakesEffectAtTheFirstTickAtOrAfterItsTime)
{
    // Ticks count from 1, so time 0 already falls on tick 1. 0.06 is exactly one tick and stays
    // there, 0.0601 goes on to the second, and 1.0 / 0.06 = 16.67 rounds up to 17. Exact multiples
    // such as 3.0 must not slip to tick 51 through floating-point error.
    const std::pair<double, int> cases[] = { { 0.0, 1 }, { 0.03, 1 }, { 0.06, 1 }, { 0.0601, 2 }, { 0.12, 2 }, { 1.0, 17 }, { 3.0, 50 } };

    for (const auto& [seconds, tick] : cases)
        EXPECT_EQ (Renderer::firstTickAtOrAfter (seconds), tick) << seconds;
}

TEST (Renderer, TheFileHoldsEveryNoteOfEveryContactWithItsNoteOffATenthOfASecondLater)
{
    Renderer renderer (5, 1);
    renderer.render (scriptOf (everyAction), 20.0);
    ASSERT_GT (renderer.getNumNotes(), 10);
    // 20 / 0.06 = 333.3, and only whole ticks are run.
    EXPECT_EQ (renderer.getNumTicks(), 333);

    const auto file = readBack (renderer.getPerformance());
    EXPECT_EQ (file.getTimeFormat(), 960);
    ASSERT_EQ (file.getNumTracks(), 2);

    juce::MidiMessageSequence tempos;
    file.findAllTempoEvents (tempos);
    ASSERT_EQ (tempos.getNumEvents(), 1);
    EXPECT_EQ (tempos.getEventPointer (0)->message.getTimeStamp(), 0.0);
    EXPECT_DOUBLE_EQ (tempos.getEventPointer (0)->message.getTempoSecondsPerQuarterNote(), 0.48);

    const auto events = noteTrackOf (file);
    std::vector<Event> noteOns;
    // A multiset, since two balls can sound the same note on the same tick and each then needs a
    // Note Off of its own.
    std::multiset<std::pair<int, int>> noteOffs;

    for (const auto& event : events)
    {
        EXPECT_EQ (event.message.getChannel(), 5);

        // A ball of velocity 0 sends a Note On of velocity 0, which is still a Note On in the file.
        if ((event.message.getRawData()[0] & 0xF0) == 0x90)
            noteOns.push_back (event);
        else
            noteOffs.insert ({ event.message.getNoteNumber(), event.tick });
    }

    EXPECT_EQ ((int) noteOns.size(), renderer.getNumNotes());
    EXPECT_EQ (noteOffs.size(), noteOns.size());

    // 100 ms is 200 file ticks at 960 a quarter note and 125 beats a minute; notes sound on the
    // world's ticks, every 32nd note: 120 file ticks.
    for (const auto& noteOn : noteOns)
    {
        // The script sets no length, so all notes have the default one and a repeated note does
        // not cut the one before it short.
        const auto noteOff = noteOffs.find ({ noteOn.message.getNoteNumber(), noteOn.tick + 200 });
        ASSERT_NE (noteOff, noteOffs.end()) << "note " << noteOn.message.getNoteNumber() << " at tick " << noteOn.tick;
        // Removing the match keeps one Note Off from serving two Note Ons; with equal counts, none
        // is left over at the end.
        noteOffs.erase (noteOff);
        EXPECT_EQ (noteOn.tick % 120, 0) << noteOn.tick;
    }
}

TEST (Renderer, TheSameScriptAndSeedGiveTheSameBytesAndAnotherSeedOtherNotes)
{
    const auto render = [] (juce::int64 seed)
    {
        // A new renderer for each call, so nothing but the seed can make two results differ.
        Renderer renderer (1, seed);
        renderer.render (scriptOf (everyAction), 30.0);
        return bytesOf (renderer.getPerformance());
    };

    const auto first = render (1);
    EXPECT_EQ (first, render (1));
    EXPECT_NE (first, render (2));
}

TEST (Renderer, ANewPolygonSilencesEverythingUntilTheNextBallDrops)
{
    Renderer renderer (1, 7);
    renderer.render (scriptOf ("0 click 250 250\n0 click 250 240\n0 key R\n3 key 4\n6 note 64 100\n"), 10.0);

    // 3 seconds is world tick 50, file tick 6000; 6 seconds is world tick 100, file tick 12000.
    const auto newPolygonTick = Renderer::firstTickAtOrAfter (3.0) * 120;
    const auto dropTick = Renderer::firstTickAtOrAfter (6.0) * 120;
    auto before = 0, silent = 0, after = 0;

    for (const auto& event : noteTrackOf (readBack (renderer.getPerformance())))
    {
        // Note Offs are left out because a note struck just before the new polygon ends up to 200
        // ticks later, inside the silent span.
        if ((event.message.getRawData()[0] & 0xF0) != 0x90)
            continue;

        if (event.tick < newPolygonTick)
            ++before;
        else if (event.tick < dropTick)
            ++silent;
        else
            ++after;

        if (event.tick >= dropTick)
        {
            // The balls of the first polygon are gone, so the dropped one alone can sound.
            EXPECT_EQ (event.message.getNoteNumber(), 64);
        }
    }

    // Without notes before the change, the silence after it would prove nothing.
    EXPECT_GT (before, 0);
    EXPECT_EQ (silent, 0);
    EXPECT_GT (after, 0);
}
