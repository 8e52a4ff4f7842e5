#include <core/StateRecord.h>
#include <gtest/gtest.h>
#include <helpers/Box2DPrinting.h>
#include <helpers/EditorFixture.h>
#include <helpers/MessageLoop.h>
#include <helpers/PluginState.h>
#include <helpers/ScriptedPlayHead.h>
#include <plugin/HostedProcessor.h>
#include <set>
#include <standalone/PluginProcessor.h>
#include <ui/PluginEditor.h>

namespace
{
InstrumentSettings someSettings()
{
    InstrumentSettings settings;
    settings.scale = NoteStrategy::Strategy::minor;
    settings.key = "F#";
    settings.inputChannel = 3;
    settings.outputChannel = 16;
    settings.sides = 6;
    settings.spin = 1.5707964f;
    settings.dynamics = Physics::Dynamics::impact;
    settings.noteLength = NoteLength::ofNoteValue (8);
    return settings;
}

auto tied (const InstrumentSettings& s)
{
    return std::tie (s.scale, s.key, s.inputChannel, s.outputChannel, s.sides, s.spin, s.dynamics, s.noteLength);
}

juce::MemoryBlock stateOf (HostedProcessor& processor)
{
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    return state;
}

void loadState (HostedProcessor& processor, const juce::MemoryBlock& state)
{
    processor.setStateInformation (state.getData(), (int) state.getSize());
}

size_t ballCount (HostedInstrument& hosted)
{
    const juce::ScopedLock lock (hosted.getLock());
    return hosted.getInstrument().getWorld().getBalls().size();
}
} // namespace

TEST (PlugIn, TakesAndGivesMidiWithOneSilentStereoOutput)
{
    HostedProcessor processor;
    EXPECT_EQ (processor.getHostedInstrument().getSettings().scale, NoteStrategy::Strategy::random);
    EXPECT_TRUE (processor.acceptsMidi());
    EXPECT_TRUE (processor.producesMidi());
    EXPECT_FALSE (processor.isMidiEffect());
    EXPECT_EQ (processor.getBusCount (true), 0);
    ASSERT_EQ (processor.getBusCount (false), 1);
    EXPECT_EQ (processor.getChannelLayoutOfBus (false, 0), juce::AudioChannelSet::stereo());

    const auto layout = [] (juce::Array<juce::AudioChannelSet> inputs, juce::Array<juce::AudioChannelSet> outputs)
    {
        juce::AudioProcessor::BusesLayout result;
        result.inputBuses = inputs;
        result.outputBuses = outputs;
        return result;
    };
    const auto stereo = juce::AudioChannelSet::stereo();
    const auto mono = juce::AudioChannelSet::mono();
    EXPECT_TRUE (processor.checkBusesLayoutSupported (layout ({}, { stereo })));
    EXPECT_TRUE (processor.checkBusesLayoutSupported (layout ({}, { mono })));
    EXPECT_FALSE (processor.checkBusesLayoutSupported (layout ({ stereo }, { stereo })));
    EXPECT_FALSE (processor.checkBusesLayoutSupported (layout ({}, { juce::AudioChannelSet::create5point1() })));

    // The standalone keeps opening its own devices: no MIDI through the processor, no buses.
    KelvorAudioProcessor standalone;
    EXPECT_FALSE (standalone.acceptsMidi());
    EXPECT_FALSE (standalone.producesMidi());
    EXPECT_EQ (standalone.getBusCount (false), 0);
    EXPECT_EQ (standalone.getInstrument(), nullptr);

    // The output is silence, and the host's MIDI is acted on (channel 1 is listened to), not passed on.
    processor.setNonRealtime (true);
    processor.prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> audio (2, 512);
    juce::MidiBuffer midi;

    // The last messages act 200 ms after they arrive: blocks enough to pass that.
    auto notesOut = 0;

    for (auto block = 0; block < 250; ++block)
    {
        audio.clear();
        audio.setSample (1, 100, 0.5f);
        midi.clear();

        if (block < 200)
        {
            midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
            midi.addEvent (juce::MidiMessage::noteOn (9, 61, (juce::uint8) 100), 3);
        }

        processor.processBlock (audio, midi);
        EXPECT_EQ (audio.getMagnitude (0, 512), 0.0f);

        for (const auto metadata : midi)
        {
            EXPECT_EQ (metadata.getMessage().getChannel(), 1);
            notesOut += metadata.getMessage().isNoteOn() ? 1 : 0;
        }
    }

    // The balls played: what came out was the instrument's notes, not nothing.
    EXPECT_GT (notesOut, 0);

    EXPECT_EQ (ballCount (processor.getHostedInstrument()), 200u);
    processor.releaseResources();
}

TEST (PlugInState, SettingsAndBallsComeBackFromTheHostsProject)
{
    HostedProcessor saved;
    saved.getHostedInstrument().setSettings (someSettings());

    {
        const juce::ScopedLock lock (saved.getHostedInstrument().getLock());
        saved.getHostedInstrument().getInstrument().getWorld().spawnBall (60, 100.0f);
    }

    HostedProcessor loaded;

    {
        const juce::ScopedLock lock (loaded.getHostedInstrument().getLock());
        loaded.getHostedInstrument().getInstrument().getWorld().spawnBall (62, 100.0f);
    }

    const auto project = stateOf (saved);
    const auto root = juce::AudioProcessor::getXmlFromBinary (project.getData(), (int) project.getSize());
    ASSERT_NE (root, nullptr);
    EXPECT_EQ (root->getStringAttribute ("format"), juce::String (projectFormat));
    loadState (loaded, project);

    EXPECT_EQ (tied (loaded.getHostedInstrument().getSettings()), tied (someSettings()));
    // The project's ball, where it was, in place of the one the instance had.
    ASSERT_EQ (ballCount (loaded.getHostedInstrument()), 1u);
    EXPECT_EQ (ballCount (saved.getHostedInstrument()), 1u);

    {
        const juce::ScopedLock lock (loaded.getHostedInstrument().getLock());
        const juce::ScopedLock savedLock (saved.getHostedInstrument().getLock());
        const auto& ball = *loaded.getHostedInstrument().getInstrument().getWorld().getBalls().front();
        EXPECT_EQ (ball.note, 60);
        EXPECT_EQ (ball.body->GetPosition(), saved.getHostedInstrument().getInstrument().getWorld().getBalls().front()->body->GetPosition());
    }

    // Saved again, the same bytes: nothing is lost or rounded on the way.
    EXPECT_EQ (stateOf (loaded), stateOf (saved));
}

TEST (PlugInState, WhatCannotBeReadKeepsTheCurrentSettings)
{
    struct BadState
    {
        const char* name;
        juce::MemoryBlock bytes;
    };

    const auto xmlState = [] (const juce::String& attributes)
    { return pluginState ("<KelvorState " + attributes + "/>"); };

    const std::vector<BadState> states {
        { "nothing", {} },
        { "random bytes", juce::MemoryBlock ("\x01\x02garbage\xff", 11) },
        { "an earlier standalone's record, which held nothing", juce::MemoryBlock (StateRecord::create()->toString().toRawUTF8(), StateRecord::create()->toString().getNumBytesAsUTF8()) },
        { "another element", pluginState ("<Other/>") },
        { "values out of range", xmlState ("scale=\"bebop\" key=\"H\" inputChannel=\"0\" outputChannel=\"17\" sides=\"10\" spin=\"6.3\" dynamics=\"loud\" noteLength=\"forever\"") },
        { "values that are no numbers", xmlState ("inputChannel=\"3x\" outputChannel=\"-4\" sides=\"2.5\" spin=\"nan\" noteLength=\"-5 ms\"") },
        { "negative and endless", xmlState ("sides=\"-6\" spin=\"-1\" inputChannel=\"99999999999\"") },
    };

    for (const auto& state : states)
    {
        SCOPED_TRACE (state.name);
        HostedProcessor processor;
        processor.getHostedInstrument().setSettings (someSettings());
        processor.setStateInformation (state.bytes.getData(), (int) state.bytes.getSize());
        EXPECT_EQ (tied (processor.getHostedInstrument().getSettings()), tied (someSettings()));
    }

    // Each value is taken on its own: a good one beside bad ones still loads.
    HostedProcessor processor;
    loadState (processor, xmlState ("sides=\"5\" scale=\"major\" inputChannel=\"0\" dynamics=\"impact\" noteLength=\"333 ms\""));
    const auto settings = processor.getHostedInstrument().getSettings();
    EXPECT_EQ (settings.dynamics, Physics::Dynamics::impact);
    // The nearest length the host offers, as it shows it.
    EXPECT_EQ (settings.noteLength.getText(), "250 ms");
    EXPECT_EQ (settings.sides, 5);
    EXPECT_EQ (settings.scale, NoteStrategy::Strategy::major);
    EXPECT_EQ (settings.inputChannel, 1);
}

TEST (PlugInEditor, ShowsTheProcessorsInstrumentWhichLivesOnWhenTheWindowCloses)
{
    HostedProcessor processor;
    auto& hosted = processor.getHostedInstrument();
    hosted.setSettings (someSettings());

    std::unique_ptr<KelvorAudioProcessorEditor> editor (dynamic_cast<KelvorAudioProcessorEditor*> (processor.createEditor()));
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (&editor->getInstrument(), &hosted.getInstrument());

    // The host routes the MIDI: there are no devices to choose. The "Clock" box stands where
    // "Midi in" would, the host's clock chosen; the line below it says which clock runs. Choosing
    // the free clock tells the instrument, and the project keeps it.
    const auto boxes = editor->getBoxes();
    const auto [upper, lower] = editor->getControls().getComponents();
    ASSERT_NE (boxes[0], nullptr);
    auto& clockBox = *boxes[0];
    EXPECT_EQ (boxes[2], nullptr);
    EXPECT_TRUE (clockBox.isVisible());
    EXPECT_EQ (clockBox.getBounds(), juce::Rectangle<int> (0, 0, 250, 20));
    EXPECT_EQ (lower->getBounds(), juce::Rectangle<int> (0, 20, 250, 20));
    EXPECT_EQ (clockBox.comboBox.getNumItems(), 2);
    EXPECT_EQ (clockBox.comboBox.getText(), "Host tempo");
    EXPECT_EQ (dynamic_cast<juce::Label&> (*lower).getText(), "Free clock: a tick every 60 ms (the host gives no transport)");
    clockBox.comboBox.setSelectedItemIndex (1, juce::sendNotificationSync);
    EXPECT_EQ (hosted.getSettings().clock, InstrumentSettings::Clock::free);
    EXPECT_EQ (hosted.describeClock(), "Free clock: a tick every 60 ms");
    clockBox.comboBox.setSelectedItemIndex (0, juce::sendNotificationSync);
    EXPECT_EQ (hosted.getSettings().clock, InstrumentSettings::Clock::host);

    // The other boxes show the instrument's settings, and change them.
    EXPECT_EQ (boxes[1]->comboBox.getSelectedId(), 3);
    EXPECT_EQ (boxes[3]->comboBox.getSelectedId(), 16);
    EXPECT_EQ (boxes[4]->comboBox.getText(), "minor");
    EXPECT_EQ (boxes[5]->comboBox.getText(), "F#");
    boxes[1]->comboBox.setSelectedId (7, juce::sendNotificationSync);
    boxes[3]->comboBox.setSelectedId (9, juce::sendNotificationSync);
    boxes[4]->comboBox.setSelectedId (2, juce::sendNotificationSync);
    boxes[5]->comboBox.setText ("A", juce::sendNotificationSync);
    const auto changed = hosted.getSettings();
    EXPECT_EQ (changed.inputChannel, 7);
    EXPECT_EQ (changed.outputChannel, 9);
    EXPECT_EQ (changed.scale, NoteStrategy::Strategy::major);
    EXPECT_EQ (changed.key, "A");

    mouseUpAt (*editor, { 250.0f, 250.0f });
    ASSERT_EQ (ballCount (hosted), 1u);
    const auto ballHeight = [&hosted]
    {
        const juce::ScopedLock lock (hosted.getLock());
        return hosted.getInstrument().getWorld().getBalls().front()->body->GetPosition().y;
    };
    const auto heightBefore = ballHeight();
    editor.reset();

    // With the window closed the world still ticks on the host's clock.
    processor.setNonRealtime (true);
    processor.prepareToPlay (48000.0, 480);
    juce::AudioBuffer<float> audio (2, 480);
    juce::MidiBuffer midi;

    for (auto block = 0; block < 10; ++block)
        processor.processBlock (audio, midi);

    EXPECT_GT (ballHeight(), heightBefore);

    // Opened again, the window shows the same ball and the settings chosen before.
    editor.reset (dynamic_cast<KelvorAudioProcessorEditor*> (processor.createEditor()));
    EXPECT_EQ (editor->getWorld().getBalls().size(), 1u);
    EXPECT_EQ (editor->getBoxes()[3]->comboBox.getSelectedId(), 9);

    // A project loaded while the window is open shows in its boxes at the next repaint.
    auto loaded = someSettings();
    loaded.scale = NoteStrategy::Strategy::random;
    loaded.outputChannel = 2;
    loadState (processor, pluginState (loaded.toXml()->toString()));
    runMessageLoopUntil ([&editor]
                         { return editor->getBoxes()[3]->comboBox.getSelectedId() == 2; },
                         5000);

    EXPECT_EQ (editor->getBoxes()[3]->comboBox.getSelectedId(), 2);
    EXPECT_EQ (editor->getBoxes()[4]->comboBox.getText(), "random");
    editor.reset();
    processor.releaseResources();
}

// Two instances in one host never share a sequence: whatever one draws, or the process's own C
// library draws, another places its balls as a fresh instance does.
TEST (PlugIn, EachInstancePlacesItsBallsFromAGeneratorOfItsOwn)
{
    const auto nextBallPosition = [] (HostedProcessor& processor)
    {
        auto& hosted = processor.getHostedInstrument();
        const juce::ScopedLock lock (hosted.getLock());
        auto& world = hosted.getInstrument().getWorld();
        world.spawnBall (60, 100.0f);
        return world.getBalls().back()->body->GetPosition();
    };

    HostedProcessor busy, other, fresh;

    for (auto i = 0; i < 20; ++i)
    {
        nextBallPosition (busy);
        std::rand();
    }

    EXPECT_EQ (nextBallPosition (other), nextBallPosition (fresh));
}

// A project's scene that is damaged or hostile loads the balls that are sound and nothing else:
// never more than the limit, none outside the polygon or with numbers that are no numbers.
TEST (PlugInState, AHostileSceneLoadsWhatIsSound)
{
    const auto ballAt = [] (const juce::String& x, const juce::String& y, const juce::String& extra = "vx=\"0\" vy=\"0\" angle=\"0\" spin=\"0\" note=\"60\" velocity=\"64\"")
    { return "<Ball x=\"" + x + "\" y=\"" + y + "\" " + extra + "/>"; };

    const auto manyBalls = [&] (int count)
    {
        juce::String balls;

        for (int i = 0; i < count; ++i)
            balls << ballAt (juce::String (1.7 + 0.6 * (i % 100) / 100.0), juce::String (1.8 + 0.4 * (i / 100) / 20.0));

        return balls;
    };

    struct Case
    {
        const char* what;
        juce::String scene;
        size_t balls;
        int sides;
    };

    const std::vector<Case> cases {
        { "more balls than the limit", "<Scene sides=\"4\">" + manyBalls (1500) + "</Scene>", Physics::KelvorWorld::maxBalls, 4 },
        { "balls outside the polygon", "<Scene>" + ballAt ("0.1", "0.1") + ballAt ("2", "2") + ballAt ("2", "3.5") + "</Scene>", 1, 3 },
        { "numbers that are no numbers", "<Scene sides=\"x\" angle=\"nan\" spin=\"inf\" edges=\"-nan\">" + ballAt ("nan", "2") + ballAt ("2", "inf") + ballAt ("2", "2", "vx=\"nan\" vy=\"0\" angle=\"0\" spin=\"0\" note=\"60\" velocity=\"64\"") + ballAt ("2", "2") + "</Scene>", 1, 3 },
        { "enormous numbers", "<Scene sides=\"99999999999\" angle=\"1e38\" spin=\"1e38\" edges=\"1e38\">" + ballAt ("2", "2", "vx=\"1e38\" vy=\"0\" angle=\"0\" spin=\"0\" note=\"60\" velocity=\"64\"") + ballAt ("2", "2", "vx=\"0\" vy=\"0\" angle=\"0\" spin=\"0\" note=\"60\" velocity=\"1e9\"") + ballAt ("2.1", "2") + "</Scene>", 1, 3 },
        { "notes and velocities out of range", "<Scene>" + ballAt ("2", "2", "vx=\"0\" vy=\"0\" angle=\"0\" spin=\"0\" note=\"128\" velocity=\"64\"") + ballAt ("2", "2", "vx=\"0\" vy=\"0\" angle=\"0\" spin=\"0\" note=\"60\" velocity=\"-1\"") + ballAt ("2", "2", "vx=\"0\" vy=\"0\" note=\"60\" velocity=\"64\"") + "</Scene>", 0, 3 },
        { "from a newer version", "<Scene sides=\"5\" comet=\"yes\"><Comet/>" + ballAt ("2", "2", "vx=\"0.5\" vy=\"0\" angle=\"0\" spin=\"0\" note=\"60\" velocity=\"64\" colour=\"red\"") + "</Scene><Future/>", 1, 5 },
    };

    for (const auto& testCase : cases)
    {
        SCOPED_TRACE (testCase.what);
        HostedProcessor processor;
        loadState (processor, projectWith (testCase.scene));

        auto& hosted = processor.getHostedInstrument();
        const juce::ScopedLock lock (hosted.getLock());
        auto& world = hosted.getInstrument().getWorld();
        EXPECT_EQ (world.getBalls().size(), testCase.balls);
        EXPECT_EQ (world.getPolygon().numSides, testCase.sides);
        EXPECT_TRUE (std::isfinite (world.getPolygon().body->GetAngle()));
        EXPECT_LE (world.getPolygon().body->GetAngularVelocity(), Physics::Polygon::fullTurn);

        for (const auto& ball : world.getBalls())
            EXPECT_TRUE (world.getPolygon().containsPoint (ball->body->GetPosition()));
    }
}

// Cut short, nested deeper than any project of ours, or not whole UTF-8, a state changes nothing
// and is survived.
TEST (PlugInState, ATruncatedOrDeeplyNestedStateChangesNothing)
{
    HostedProcessor saved;
    saved.getHostedInstrument().setSettings (someSettings());

    {
        const juce::ScopedLock lock (saved.getHostedInstrument().getLock());
        saved.getHostedInstrument().getInstrument().getWorld().spawnBall (60, 100.0f);
    }

    const auto whole = stateOf (saved);
    std::string deep;

    for (int i = 0; i < 200000; ++i)
        deep += "<a>";

    // As the framework writes a state: its mark, the text's length, the text.
    juce::MemoryBlock nested;
    juce::MemoryOutputStream stream (nested, false);
    stream.writeInt (0x21324356);
    stream.writeInt ((int) deep.size());
    stream.write (deep.data(), deep.size());
    stream.flush();

    // Whole, but its last character cut short: the framework's reader would read past its end.
    const auto wholeText = juce::AudioProcessor::getXmlFromBinary (whole.getData(), (int) whole.getSize())->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
    const auto cutCharacter = wholeText.toStdString().substr (0, (size_t) wholeText.getNumBytesAsUTF8() - 20) + "</\xe9";
    juce::MemoryBlock badCharacter;
    juce::MemoryOutputStream characterStream (badCharacter, false);
    characterStream.writeInt (0x21324356);
    characterStream.writeInt ((int) cutCharacter.size());
    characterStream.write (cutCharacter.data(), cutCharacter.size());
    characterStream.flush();

    for (const auto& bad : { juce::MemoryBlock (whole.getData(), whole.getSize() / 2), juce::MemoryBlock (whole.getData(), 12), nested, badCharacter })
    {
        HostedProcessor processor;
        loadState (processor, whole);
        loadState (processor, bad);
        EXPECT_EQ (stateOf (processor), whole);
    }
}

// Following the host's transport from the setup: what arrives while it is stopped arranges the
// setup at once; what a playback adds is gone when it stops, and the world is the setup again.
TEST (PlugInSetup, WhenTheTransportStopsTheWorldIsTheSetupAgain)
{
    HostedProcessor processor;
    auto& hosted = processor.getHostedInstrument();
    ScriptedPlayHead transport (48000.0, 110.0);
    auto playing = false;
    transport.playingAt = [&] (juce::int64)
    { return playing; };
    processor.setPlayHead (&transport);
    processor.setNonRealtime (true);
    processor.prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> audio (2, 512);

    const auto blocks = [&] (int count, int note)
    {
        for (int i = 0; i < count; ++i)
        {
            juce::MidiBuffer midi;

            if (i == 0 && note > 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 90), 0);

            processor.processBlock (audio, midi);
            transport.advance (512);
        }
    };

    const auto sceneText = [&]
    { return hosted.getScene().toXml()->toString(); };

    blocks (10, 60);
    EXPECT_EQ (ballCount (hosted), 1u);
    const auto setup = sceneText();

    playing = true;
    blocks (200, 64);
    EXPECT_EQ (ballCount (hosted), 2u);
    // Playing, the project keeps the setup, not the performance.
    EXPECT_EQ (sceneText(), setup);

    playing = false;
    blocks (10, 67);
    EXPECT_EQ (ballCount (hosted), 2u);
    playing = true;
    blocks (200, 0);
    playing = false;
    blocks (10, 0);

    // The ball the first playback dropped is gone; the one dropped while stopped is in the setup.
    EXPECT_EQ (ballCount (hosted), 2u);
    EXPECT_NE (sceneText(), setup);
    {
        const juce::ScopedLock lock (hosted.getLock());
        std::set<int> notes;

        for (const auto& ball : hosted.getInstrument().getWorld().getBalls())
            notes.insert (ball->note);

        EXPECT_EQ (notes, (std::set<int> { 60, 67 }));
    }

    processor.releaseResources();
    processor.setPlayHead (nullptr);
}
