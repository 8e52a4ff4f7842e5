#include <files/WholeFile.h>
#include <helpers/EditorFixture.h>
#include <helpers/FileSizeLimit.h>
#include <music/NoteMessages.h>
#include <standalone/CommandLine.h>
#include <standalone/NoteRecorder.h>

namespace
{
juce::MidiFile readMidiFile (const juce::File& file)
{
    juce::FileInputStream stream (file);
    juce::MidiFile midi;
    EXPECT_TRUE (stream.openedOk() && midi.readFrom (stream, false)) << file.getFullPathName();
    return midi;
}

/** The note track's events as (tick, status, note). */
std::vector<std::tuple<int, int, int>> notesIn (const juce::MidiFile& midi)
{
    std::vector<std::tuple<int, int, int>> notes;

    if (const auto* track = midi.getTrack (1))
        for (const auto* holder : *track)
            if (holder->message.isNoteOnOrOff())
                notes.emplace_back (juce::roundToInt (holder->message.getTimeStamp()), holder->message.getRawData()[0], holder->message.getNoteNumber());

    return notes;
}
} // namespace

class Recording : public testing::Test
{
protected:
    juce::TemporaryFile folder;
    juce::File target;

    void SetUp() override
    {
        folder.getFile().createDirectory();
        target = folder.getFile().getChildFile ("take.mid");
    }

    void TearDown() override { folder.getFile().deleteRecursively(); }
};

TEST_F (Recording, TheFileHoldsEveryNoteAtItsTicksPlaceWithItsNoteOffAndNothingElseIsLeftBeside)
{
    NoteRecorder recorder (target);

    // The recording's first tick is the file's start; a tick is a 32nd note at 125 beats a minute.
    for (auto tick = 0; tick <= 8; ++tick)
        recorder.tickStarted();

    recorder.record (3, 60, 100.0f);
    recorder.tickStarted();
    recorder.record (3, 64, 80.0f);
    ASSERT_EQ (recorder.update().getErrorMessage(), "");

    const auto midi = readMidiFile (target);
    ASSERT_EQ (midi.getNumTracks(), 2);
    EXPECT_EQ (midi.getTimeFormat(), 960);
    juce::MidiMessageSequence tempi;
    midi.findAllTempoEvents (tempi);
    ASSERT_EQ (tempi.getNumEvents(), 1);
    EXPECT_DOUBLE_EQ (tempi.getEventPointer (0)->message.getTempoSecondsPerQuarterNote(), 0.48);

    const auto notes = notesIn (midi);
    ASSERT_EQ (notes.size(), 4u);
    // Tick 8 is a beat, 960 file ticks; tick 9 is 120 more; 100 ms is 200 file ticks at 125 bpm.
    EXPECT_EQ (notes[0], std::make_tuple (960, 0x92, 60));
    EXPECT_EQ (notes[1], std::make_tuple (1080, 0x92, 64));
    EXPECT_EQ (notes[2], std::make_tuple (1160, 0x82, 60));
    EXPECT_EQ (notes[3], std::make_tuple (1280, 0x82, 64));

    EXPECT_EQ (folder.getFile().getNumberOfChildFiles (juce::File::findFilesAndDirectories + juce::File::ignoreHiddenFiles, "*"), 1);
    EXPECT_EQ (folder.getFile().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1);
}

TEST_F (Recording, AnExistingFileIsReplacedOnlyByAWholeRecording)
{
    target.replaceWithText ("an earlier take");

    {
        NoteRecorder recorder (target);
        recorder.tickStarted();
        recorder.record (1, 60, 100.0f);
        // Until the first update, the earlier file is untouched.
        EXPECT_EQ (target.loadFileAsString(), "an earlier take");
    }

    EXPECT_EQ (notesIn (readMidiFile (target)).size(), 2u);
}

// The window of the write itself: a disk that fills up in the middle of writing the new file
// leaves the previous complete file in place and nothing beside it.
TEST_F (Recording, AWriteThatFailsHalfwayLeavesThePreviousFileWholeAndNothingBeside)
{
    PerformanceFile previous;
    previous.addNote (0.0, 1, 60, 100.0f);
    ASSERT_EQ (previous.writeTo (target).getErrorMessage(), "");
    juce::MemoryBlock before;
    ASSERT_TRUE (target.loadFileAsData (before));

    // Many times the room left: whatever is written of it is cut off partway.
    PerformanceFile longer;

    for (auto i = 0; i < 20000; ++i)
        longer.addNote (i / 8.0, 1, 36 + i % 48, 100.0f);

    {
        const FileSizeLimit fullDisk ((rlim_t) before.getSize() + 4096);
        EXPECT_NE (longer.writeTo (target).getErrorMessage(), "");
    }

    juce::MemoryBlock after;
    ASSERT_TRUE (target.loadFileAsData (after));
    EXPECT_EQ (after, before);
    EXPECT_EQ (folder.getFile().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1);
}

TEST_F (Recording, ATargetThatCannotBeWrittenIsNamedWithItsReason)
{
    struct Case
    {
        juce::File file;
        juce::String reason;
    };

    const Case cases[] = {
        { folder.getFile().getChildFile ("missing/take.mid"), "the folder " + folder.getFile().getChildFile ("missing").getFullPathName() + " does not exist" },
        { folder.getFile(), "it is a folder" },
        { juce::File ("/proc/take.mid"), "the folder /proc cannot be written" },
        { target, "" },
    };

    for (const auto& row : cases)
        EXPECT_EQ (WholeFile::checkTarget (row.file).getErrorMessage(), row.reason) << row.file.getFullPathName();

    EXPECT_FALSE (target.exists());
}

TEST_F (Recording, TheCommandLineAsksForHelpVersionOrARecordingAndRefusesTheRest)
{
    using Action = CommandLine::Action;
    const auto path = target.getFullPathName();

    struct Case
    {
        juce::StringArray arguments;
        Action action;
        juce::String text;
    };

    const Case cases[] = {
        { {}, Action::run, "" },
        { { "--version" }, Action::printVersion, juce::String ("Kelvor Project ") + KELVOR_PROJECT_VERSION + "\n" },
        { { "--record", path }, Action::run, "" },
        { { "--record" }, Action::fail, "kelvor-project: --record needs the file to record into, as in --record FILE.mid" },
        { { "--record", "/no/such/folder/take.mid" }, Action::fail, "kelvor-project: cannot record to /no/such/folder/take.mid: the folder /no/such/folder does not exist" },
        { { "--loud" }, Action::fail, "kelvor-project: unknown argument '--loud' (see --help)" },
    };

    for (const auto& row : cases)
    {
        const auto commandLine = CommandLine::parse (row.arguments);
        EXPECT_EQ (commandLine.action, row.action) << row.arguments.joinIntoString (" ");
        EXPECT_EQ (commandLine.text, row.text) << row.arguments.joinIntoString (" ");
    }

    EXPECT_EQ (CommandLine::parse ({ "--record", path }).recordTo, target);
    EXPECT_TRUE (CommandLine::parse ({ "--help" }).text.startsWith ("Usage: kelvor-project [--record FILE.mid]"));
}

class RecordingEditor : public EditorFixture
{
protected:
    juce::TemporaryFile file { ".mid" };
};

TEST_F (RecordingEditor, NotesAreRecordedWithTheOutputsBytesWhetherOrNotAnOutputIsOpen)
{
    {
        NoteRecorder recorder (file.getFile());
        NoteRecorder::setActive (&recorder);
        instrument().setOutputChannel (9);
        editor->getWorld().spawnBall (61, 90.0f);
        tick (50);

        // No output open: the recording alone heard the first ball.
        ASSERT_EQ (recorder.update().getErrorMessage(), "");
        ASSERT_FALSE (notesIn (readMidiFile (file.getFile())).empty());

        instrument().setMidiOutput ("synth-id");
        editor->getWorld().spawnBall (62, 90.0f);
        ASSERT_TRUE (tickUntilANoteIsWritten());
        editor.reset();
        processor.reset();
        NoteRecorder::setActive (nullptr);
    }

    // What the output got is the tail of what was recorded, byte for byte (the output closing may
    // repeat a Note Off, so the Note Ons are compared).
    std::vector<std::pair<int, int>> written, recorded;

    for (const auto& message : midi.getWrittenMessages())
        if ((message.bytes[0] & 0xF0) == 0x90)
            written.emplace_back (message.bytes[0], message.bytes[1]);

    const auto notes = notesIn (readMidiFile (file.getFile()));

    for (const auto& [tick, status, note] : notes)
        if ((status & 0xF0) == 0x90)
            recorded.emplace_back (status, note);

    ASSERT_FALSE (written.empty());
    ASSERT_GT (recorded.size(), written.size());
    EXPECT_TRUE (std::equal (written.begin(), written.end(), recorded.end() - (long) written.size()));
    EXPECT_EQ (notes.size(), 2 * recorded.size());
    const auto recorded0 = notes[0];
    EXPECT_EQ (std::get<1> (recorded0), 0x98);
    EXPECT_EQ (std::get<2> (recorded0), 61);
}

TEST_F (RecordingEditor, ANewEditorOrQuittingBringsTheFileUpToDateAtOnce)
{
    // No periodic update comes in this test's time: a file can only come from the editor going.
    NoteRecorder recorder (file.getFile(), 3600 * 1000);
    NoteRecorder::setActive (&recorder);
    file.getFile().deleteFile();
    editor->getWorld().spawnBall (61, 90.0f);
    tick (50);

    // "Reset to default state" and quitting both destroy the editor.
    editor.reset();

    for (auto i = 0; i < 3000 && ! file.getFile().existsAsFile(); ++i)
        juce::Thread::sleep (10);

    NoteRecorder::setActive (nullptr);
    ASSERT_TRUE (file.getFile().existsAsFile());
    EXPECT_FALSE (notesIn (readMidiFile (file.getFile())).empty());
}
