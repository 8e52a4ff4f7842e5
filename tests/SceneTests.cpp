#include <core/InstrumentState.h>
#include <core/StateBytes.h>
#include <helpers/EditorFixture.h>
#include <helpers/FileSizeLimit.h>
#include <helpers/PluginState.h>
#include <plugin/HostedProcessor.h>
#include <scenes/ExampleScenes.h>
#include <standalone/StateFile.h>

#include <filesystem>

namespace
{
/** A note player that keeps the notes, with the tick each came at. */
struct PlayedNotes final : public Physics::NotePlayer
{
    int tick = 0;
    std::vector<std::tuple<int, int, float>> notes;

    void sendNoteOnMessage (int noteNumber, float velocity) override { notes.emplace_back (tick, noteNumber, velocity); }
};

/** An instrument that has been played a while: a spinning pentagon with gaps, clicked and MIDI balls. */
void playAWhile (Instrument& instrument)
{
    instrument.seed (7);
    instrument.getNoteStrategy().setStrategy (NoteStrategy::Strategy::dorian);
    instrument.perform ({ KeyCommand::Action::buildPolygon, 5 });
    instrument.perform ({ KeyCommand::Action::spinFaster });
    instrument.perform ({ KeyCommand::Action::openGaps });

    for (auto i = 0; i < 12; ++i)
    {
        instrument.click ({ 2.0f + 0.1f * (float) (i % 4), 2.0f + 0.1f * (float) (i / 4) });
        instrument.actOn (juce::MidiMessage::noteOn (1, 40 + i, (juce::uint8) 90));

        for (auto t = 0; t < 5; ++t)
            instrument.tick();
    }
}

/** Ticks both instruments alike, clicking and sending a note to both now and then. */
void playBoth (Instrument& a, PlayedNotes& aNotes, Instrument& b, PlayedNotes& bNotes, int ticks)
{
    for (auto t = 0; t < ticks; ++t)
    {
        aNotes.tick = bNotes.tick = t;

        for (auto* instrument : { &a, &b })
        {
            if (t % 25 == 10)
                instrument->click ({ 2.0f, 1.8f });

            if (t % 40 == 20)
                instrument->actOn (juce::MidiMessage::noteOn (1, 70, (juce::uint8) 64));

            instrument->tick();
        }
    }
}

juce::String textOf (const InstrumentState& state)
{
    return state.toXml()->toString();
}

juce::MemoryBlock bytesOf (const juce::String& text)
{
    return { text.toRawUTF8(), text.getNumBytesAsUTF8() };
}

// Built in a std::string: the framework's strings grow a few bytes at a time.
juce::String ballElements (int count, const juce::String& x = "2", const juce::String& y = "2")
{
    const auto ball = ("<Ball x=\"" + x + "\" y=\"" + y + "\" vx=\"0\" vy=\"0\" angle=\"0\" spin=\"0\" note=\"60\" velocity=\"64\"/>").toStdString();
    std::string balls;
    balls.reserve (ball.size() * (size_t) count);

    for (auto i = 0; i < count; ++i)
        balls += ball;

    return balls;
}
} // namespace

// What a saved state brings back goes on exactly as the world it was saved from: the same notes at
// the same ticks, clicks included, whose notes, velocities and places are random draws.
TEST (SavedState, ALoadedStatePlaysTheNextHundredTicksAsTheSavedOneWould)
{
    PlayedNotes savedNotes, loadedNotes;
    Instrument saved (savedNotes, std::make_unique<Physics::SeededRandom>());
    playAWhile (saved);
    savedNotes.notes.clear();

    const auto text = textOf (InstrumentState::saveFrom (saved, 3, Clock::free));
    const auto element = StateBytes::read (text.toRawUTF8(), text.getNumBytesAsUTF8());
    ASSERT_NE (element, nullptr);

    Instrument loaded (loadedNotes, std::make_unique<Physics::SeededRandom> (99));
    InstrumentState state;
    const auto reading = state.readFrom (*element, Physics::KelvorWorld::maxBalls);
    EXPECT_TRUE (reading.hadScene);
    EXPECT_EQ (reading.describe(), "");
    EXPECT_TRUE (state.applyTo (loaded).isEmpty());
    EXPECT_EQ (InstrumentState::of (loaded, 3, Clock::free), InstrumentState::of (saved, 3, Clock::free));
    EXPECT_EQ (state.settings.outputChannel, 3);

    playBoth (saved, savedNotes, loaded, loadedNotes, 100);
    EXPECT_GT (savedNotes.notes.size(), 20u);
    EXPECT_EQ (loadedNotes.notes, savedNotes.notes);
    EXPECT_EQ (loaded.getWorld().getBalls().size(), saved.getWorld().getBalls().size());
}

// Saving puts the world onto what it saved; the contacts it had made stay made and the others
// play at the next tick, so that the notes around a save are the notes without one. (Later ticks
// part a little: the engine's own history goes with the save.)
TEST (SavedState, ASaveDropsNoNoteAndPlaysNoneTwice)
{
    PlayedNotes savedNotes, unsavedNotes;
    Instrument saved (savedNotes, std::make_unique<Physics::SeededRandom>());
    Instrument unsaved (unsavedNotes, std::make_unique<Physics::SeededRandom>());
    playAWhile (saved);
    playAWhile (unsaved);
    savedNotes.notes.clear();
    unsavedNotes.notes.clear();

    InstrumentState::saveFrom (saved, 1, Clock::free);
    playBoth (saved, savedNotes, unsaved, unsavedNotes, 3);
    EXPECT_GT (unsavedNotes.notes.size(), 3u);
    std::sort (savedNotes.notes.begin(), savedNotes.notes.end());
    std::sort (unsavedNotes.notes.begin(), unsavedNotes.notes.end());
    EXPECT_EQ (savedNotes.notes, unsavedNotes.notes);
}

// With the gaps open, balls on their way out are part of the scene: a save keeps them, in the
// world and in the file.
TEST (SavedState, BallsFallingThroughTheGapsAreKept)
{
    PlayedNotes notes;
    Instrument instrument (notes, std::make_unique<Physics::SeededRandom>());
    instrument.perform ({ KeyCommand::Action::buildPolygon, 6 });

    for (auto i = 0; i < 8; ++i)
        instrument.perform ({ KeyCommand::Action::openGaps });

    for (auto i = 0; i < 30; ++i)
        instrument.click ({ 1.8f + 0.02f * (float) i, 1.9f });

    auto& world = instrument.getWorld();
    const auto outside = [&world]
    { return std::count_if (world.getBalls().begin(), world.getBalls().end(), [&world] (const auto& ball)
                            { return ! world.getPolygon().containsPoint (ball->body->GetPosition()); }); };

    for (auto tick = 0; tick < 400 && outside() == 0; ++tick)
        instrument.tick();

    ASSERT_GT (outside(), 0);
    const auto balls = world.getBalls().size();
    const auto text = textOf (InstrumentState::saveFrom (instrument, 1, Clock::free));
    EXPECT_EQ (world.getBalls().size(), balls);

    PlayedNotes otherNotes;
    Instrument loaded (otherNotes, std::make_unique<Physics::SeededRandom>());
    InstrumentState state;
    const auto reading = state.readFrom (*StateBytes::read (text.toRawUTF8(), text.getNumBytesAsUTF8()), Physics::KelvorWorld::maxBalls);
    EXPECT_EQ (reading.describe(), "");
    EXPECT_TRUE (state.applyTo (loaded).isEmpty());
    EXPECT_EQ (loaded.getWorld().getBalls().size(), balls);
}

// A hostile or foreign state loads what is sound, keeps the rest as it was and says in one line
// what it left out.
TEST_F (EditorFixture, AStateLoadsWhatIsSoundAndSaysWhatItLeftOut)
{
    // The world as it was before each load: a square with two balls, in G.
    const auto present = [this]
    {
        auto state = KelvorAudioProcessor::getFreshState();
        state.settings.key = "G";
        state.scene.scene.sides = 4;
        state.scene.scene.balls = { { { 2.0f, 2.0f }, { 0.0f, 0.0f }, 0.0f, 0.0f, true, 50, 80.0f }, { { 2.2f, 2.0f }, { 0.0f, 0.0f }, 0.0f, 0.0f, true, 52, 80.0f } };
        ASSERT_EQ (instrument().setState (state).joinIntoString (", "), "");
    };

    const auto good = textOf (KelvorAudioProcessor::getFreshState());
    const auto scene = [] (const juce::String& attributes, const juce::String& children)
    { return "<KelvorState format=\"2\" " + attributes + "><Scene sides=\"5\">" + children + "</Scene></KelvorState>"; };
    const auto deep = juce::String::repeatedString ("<a>", 100000);

    struct Case
    {
        const char* name;
        juce::MemoryBlock bytes;
        juce::String report;
        size_t balls;
        int sides;
    };

    const std::vector<Case> cases {
        { "a whole state", bytesOf (scene ("key=\"D\"", ballElements (3))), "", 3, 5 },
        { "cut short", bytesOf (good.dropLastCharacters (good.length() / 2)), "Not a saved state: nothing was changed.", 2, 4 },
        { "random bytes", juce::MemoryBlock ("\x01\x02garbage\xff", 11), "Not a saved state: nothing was changed.", 2, 4 },
        { "nested a hundred thousand deep", bytesOf (deep), "Not a saved state: nothing was changed.", 2, 4 },
        { "an earlier version's record", bytesOf ("<KelvorState application=\"Kelvor Project\" version=\"0.0.2\"/>"), "This state holds no scene (an earlier version saved it): the world stays as it was.", 2, 4 },
        { "from a newer version", bytesOf ("<KelvorState format=\"3\" comet=\"yes\"><Comet/><Scene sides=\"6\">" + ballElements (1) + "<Comet/></Scene></KelvorState>"), "A newer version saved this state: loaded what this version knows.", 1, 6 },
        { "more balls than the limit", bytesOf (scene ("", ballElements (1500))), "Loaded, without 500 balls beyond the limit of 1000.", 1000, 5 },
        { "balls outside the polygon", bytesOf (scene ("", ballElements (1) + ballElements (2, "0.1", "0.1"))), "Loaded, without 2 balls outside the polygon or out of range.", 1, 5 },
        { "numbers that are no numbers", bytesOf (scene ("scale=\"bebop\" spin=\"nan\" inputChannel=\"x\"", ballElements (2) + ballElements (1, "nan"))), "Loaded, without the scale, the input channel, the spin, 1 ball with a value that is no number or out of range.", 2, 5 },
        { "a plug-in's project", projectWith ("<PARAM id=\"sides\" value=\"7\"/><Scene sides=\"7\">" + ballElements (2) + "</Scene>"), "", 2, 7 },
        { "a million balls", bytesOf (scene ("", ballElements (1000000))), "The state is larger than a saved state can be: nothing was changed.", 2, 4 },
        { "draws that would never place a ball", bytesOf ("<KelvorState format=\"2\"><Scene sides=\"5\" draws=\"" + juce::String::repeatedString ("0 ", 31) + "5 6\">" + ballElements (1) + "</Scene></KelvorState>"), "Loaded, without where the random draws stood.", 1, 5 },
        { "contacts cut short", bytesOf ("<KelvorState format=\"2\"><Scene sides=\"5\" touching=\"5\">" + ballElements (1) + "</Scene></KelvorState>"), "Loaded, without the contacts already made.", 1, 5 },
        { "a newer version's state without a scene", bytesOf ("<KelvorState format=\"3\"><Orbit/></KelvorState>"), "A newer version saved this state, and it holds no scene this version reads: the world stays as it was.", 2, 4 },
    };

    for (const auto& row : cases)
    {
        SCOPED_TRACE (row.name);
        present();
        const auto report = processor->loadState (row.bytes.getData(), row.bytes.getSize());
        EXPECT_EQ (report.line, row.report);
        EXPECT_EQ (report.loaded, ! row.report.contains ("nothing was changed"));
        const auto state = instrument().getState();
        EXPECT_EQ (state.scene.scene.balls.size(), row.balls);
        EXPECT_EQ (state.scene.scene.sides, row.sides);
        // What the state did not hold, or held unsound, stays as it was.
        EXPECT_EQ (state.settings.key, juce::String (row.name) == "a whole state" ? "D" : "G");
        EXPECT_EQ (state.settings.scale, NoteStrategy::defaultScale);

        // Whatever it loaded, the window goes on: a click and a note drop their balls.
        instrument().click ({ 2.0f, 2.0f });
        receive ("Keyboard", { juce::MidiMessage::noteOn (1, 60, (juce::uint8) 90) });
    }
}

// Saved at start-up, before the window, a state is the next window's; the window then shows it.
TEST (SavedState, TheStandaloneKeepsAStateForTheNextWindowAndAPlugInLoadsIt)
{
    LoopbackMidi midi;
    juce::MemoryBlock saved;

    {
        KelvorAudioProcessor processor (midi);
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
        processor.getInstrument()->perform ({ KeyCommand::Action::buildPolygon, 6 });
        processor.getInstrument()->click ({ 2.0f, 2.0f });
        processor.getInstrument()->setKey ("A");
        processor.getStateInformation (saved);
    }

    KelvorAudioProcessor processor (midi);
    processor.setStateInformation (saved.getData(), (int) saved.getSize());
    juce::MemoryBlock beforeTheWindow;
    processor.getStateInformation (beforeTheWindow);
    EXPECT_EQ (beforeTheWindow, saved);

    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
    const auto state = processor.getInstrument()->getState();
    EXPECT_EQ (state.scene.scene.sides, 6);
    EXPECT_EQ (state.scene.scene.balls.size(), 1u);
    EXPECT_EQ (processor.getInstrument()->getShownSettings().key, "A");

    HostedProcessor plugIn;
    plugIn.setStateInformation (saved.getData(), (int) saved.getSize());
    EXPECT_EQ (plugIn.getHostedInstrument().getScene().scene.balls.size(), 1u);
    EXPECT_EQ (plugIn.getHostedInstrument().getSettings().key, "A");
}

TEST (StateFile, ReadsOnlyAWholeFileThatCanBeAStateAndWritesOnlyAWholeOne)
{
    const juce::TemporaryFile folder;
    ASSERT_TRUE (folder.getFile().createDirectory());
    const auto dir = folder.getFile();
    const auto saved = dir.getChildFile ("saved.kelvor");
    const auto huge = dir.getChildFile ("huge.kelvor");
    ASSERT_TRUE (saved.replaceWithText ("<KelvorState/>"));
    ASSERT_TRUE (huge.create());
    std::filesystem::resize_file (huge.getFullPathName().toStdString(), 100 * 1024 * 1024);

    const auto unreadable = juce::String ("Couldn't read from the specified file!");
    EXPECT_EQ (StateFile::read (saved).problem, "");
    EXPECT_EQ (StateFile::read (saved).bytes.toString(), "<KelvorState/>");
    EXPECT_EQ (StateFile::read (dir).problem, unreadable);
    EXPECT_EQ (StateFile::read (dir.getChildFile ("gone.kelvor")).problem, unreadable);
    EXPECT_EQ (StateFile::read (huge).problem, "The file holds 100 MB, more than a saved state can (4 MB): nothing was changed.");

    // A disk that fills up while the state is written leaves the file saved before whole.
    juce::MemoryBlock bigger;
    bigger.setSize (64 * 1024, true);

    {
        const FileSizeLimit fullDisk (4096);
        EXPECT_TRUE (StateFile::write (saved, bigger).failed());
    }

    EXPECT_EQ (saved.loadFileAsString(), "<KelvorState/>");
    EXPECT_EQ (dir.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 2);
    EXPECT_TRUE (StateFile::write (dir, bigger).failed());
    EXPECT_TRUE (StateFile::write (saved, bigger).wasOk());
    EXPECT_EQ (saved.getSize(), 64 * 1024);
}

// The example scenes are states the renderer made: each loads whole in the standalone and as a
// plug-in's preset, which keeps the project's clock; a project keeps which preset was chosen.
TEST (ExampleScenes, EachLoadsWholeInTheStandaloneAndAsAPreset)
{
    const auto& scenes = ExampleScenes::all();
    ASSERT_GE (scenes.size(), 6u);
    ASSERT_LE (scenes.size(), 10u);
    LoopbackMidi midi;
    std::set<juce::String> names, worlds;

    for (size_t i = 0; i < scenes.size(); ++i)
    {
        const auto& scene = scenes[i];
        SCOPED_TRACE (scene.name);
        names.insert (scene.name);

        KelvorAudioProcessor processor (midi);
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
        EXPECT_EQ (processor.loadState (scene.data, scene.size).line, "");
        const auto state = processor.getInstrument()->getState();
        EXPECT_FALSE (state.scene.scene.balls.empty());
        worlds.insert (state.toXml()->toString());

        HostedProcessor plugIn;
        plugIn.getHostedInstrument().setClockIndex (0);
        plugIn.getHostedInstrument().setInputChannel (7);
        plugIn.getHostedInstrument().setOutputChannel (5);
        const auto clock = plugIn.getHostedInstrument().getSettings().clock;
        EXPECT_EQ (plugIn.getProgramName ((int) i + 1), scene.name);
        plugIn.setCurrentProgram ((int) i + 1);
        EXPECT_EQ (plugIn.getCurrentProgram(), (int) i + 1);
        const auto hosted = plugIn.getHostedInstrument().getScene().scene;
        EXPECT_EQ (hosted.balls.size(), state.scene.scene.balls.size());
        EXPECT_EQ (hosted.sides, state.scene.scene.sides);
        EXPECT_EQ (plugIn.getHostedInstrument().getSettings().clock, clock);
        EXPECT_EQ (plugIn.getHostedInstrument().getSettings().scale, state.settings.scale);
        EXPECT_EQ (plugIn.getHostedInstrument().getSettings().inputChannel, 7);
        EXPECT_EQ (plugIn.getHostedInstrument().getSettings().outputChannel, 5);

        juce::MemoryBlock project;
        plugIn.getStateInformation (project);
        HostedProcessor reopened;
        reopened.setStateInformation (project.getData(), (int) project.getSize());
        EXPECT_EQ (reopened.getCurrentProgram(), (int) i + 1);
        // A host setting the preset again on reopening leaves the project's scene, a click's ball and all.
        reopened.getHostedInstrument().click ({ 2.0f, 2.0f });
        const auto edited = reopened.getHostedInstrument().getScene().scene.balls.size();
        reopened.setCurrentProgram ((int) i + 1);
        EXPECT_EQ (reopened.getHostedInstrument().getScene().scene.balls.size(), edited);
    }

    EXPECT_EQ (names.size(), scenes.size());
    EXPECT_EQ (worlds.size(), scenes.size());

    // The first preset is the fresh start: an empty triangle.
    HostedProcessor plugIn;
    plugIn.setCurrentProgram (2);
    EXPECT_EQ (plugIn.getProgramName (0), "Fresh start");
    plugIn.setCurrentProgram (0);
    EXPECT_TRUE (plugIn.getHostedInstrument().getScene().scene.balls.empty());
    EXPECT_EQ (plugIn.getHostedInstrument().getScene().scene.sides, 3);
}

// In the standalone: the window that saved and a new window that loaded the file go on alike.
TEST_F (EditorFixture, AWindowThatLoadedTheFileGoesOnAsTheOneThatSavedIt)
{
    press (juce::KeyPress ('5'));

    for (auto i = 0; i < 3; ++i)
        releaseMouseAt (240.0f + 20.0f * (float) i, 250.0f);

    press (juce::KeyPress ('r'));
    juce::MemoryBlock saved;
    processor->getStateInformation (saved);

    LoopbackMidi otherMidi;
    KelvorAudioProcessor other (otherMidi);
    std::unique_ptr<juce::AudioProcessorEditor> otherEditor (other.createEditorIfNeeded());
    EXPECT_EQ (other.loadState (saved.getData(), saved.getSize()).line, "");
    EXPECT_EQ (other.getInstrument()->getState(), instrument().getState());

    for (auto t = 0; t < 200; ++t)
    {
        tick();
        other.getInstrument()->tick();
        ASSERT_EQ (other.getInstrument()->getState(), instrument().getState()) << "tick " << t;
    }
}
