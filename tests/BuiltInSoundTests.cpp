#include <future>
#include <helpers/EditorFixture.h>
#include <helpers/LoopbackAudio.h>
#include <helpers/SoundFonts.h>
#include <helpers/WorldFixture.h>
#include <standalone/BuiltInSound.h>

namespace
{
float peak (const juce::AudioBuffer<float>& played)
{
    return played.getMagnitude (0, played.getNumSamples());
}

/** A tenth of a second at the loopback device's 48 kHz. */
constexpr int tenthOfASecond = 4800;
} // namespace

/** The standalone's window on loopback MIDI devices and a loopback audio device, with the host's
    settings, as the standalone's window has them. */
class BuiltInSoundChoice : public EditorFixture
{
protected:
    void SetUp() override
    {
        EditorFixture::SetUp();
        LoopbackAudio::openIn (audioDevices);
        processor->attachToHost (audioDevices, &settings);
    }

    LoopbackAudioDevice& device() { return *LoopbackAudio::deviceOf (audioDevices); }
    juce::ComboBox& outputBox() { return editor->getBoxes()[2]->comboBox; }

    /** Picks an item of the "Midi out" box as a user would. */
    void pickOutput (int index) { outputBox().setSelectedItemIndex (index, juce::sendNotificationSync); }
    void pickBuiltInSound() { pickOutput (2); }

    /** Starts the next run of the application: a new processor and window on the same devices and settings. */
    void restart()
    {
        editor.reset();
        processor = std::make_unique<KelvorAudioProcessor> (midi);
        editor.reset (dynamic_cast<KelvorAudioProcessorEditor*> (processor->createEditorIfNeeded()));
        processor->attachToHost (audioDevices, &settings);
    }

    // Made after the processor, gone after it: TearDown takes the processor first.
    juce::AudioDeviceManager audioDevices;
    juce::PropertySet settings;
};

TEST_F (BuiltInSoundChoice, IsOfferedAfterTheMidiOutputsAndOnceChosenPlaysTheWorldsNotes)
{
    ASSERT_EQ (outputBox().getNumItems(), 4);
    EXPECT_EQ (outputBox().getItemText (2), "Built-in sound");
    EXPECT_TRUE (outputBox().isItemEnabled (3));
    EXPECT_EQ (outputBox().getSelectedId(), 0);

    // Until it is chosen, the device plays silence.
    instrument().sendNoteOnMessage (60, 100.0f);
    EXPECT_EQ (peak (device().play (tenthOfASecond)), 0.0f);

    testing::internal::CaptureStderr();
    pickBuiltInSound();
    EXPECT_EQ (testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ (peak (device().play (tenthOfASecond)), 0.0f);

    // A ball falls until it touches a side, and its note sounds.
    editor->getWorld().spawnBall (72, 100.0f);
    auto loudest = 0.0f;

    for (auto tick = 0; tick < 200 && loudest < 0.01f; ++tick)
    {
        instrument().tick();
        loudest = peak (device().play (2880));
    }

    EXPECT_GE (loudest, 0.01f);
    EXPECT_EQ (midi.getNumOutputOpenings(), 0);
}

// Making the synthesizer draws from the C library's rand() (FluidSynth's first one in a process
// draws some 96,000 numbers), as any library may: the balls still fall where a run without it puts
// them.
TEST_F (BuiltInSoundChoice, LeavesTheBallsWhereARunWithoutItPutsThem)
{
    pickBuiltInSound();
    ASSERT_EQ (outputBox().getSelectedItemIndex(), 2);

    for (auto i = 0; i < 1000; ++i)
        std::rand();

    RecordingNotePlayer player;
    Physics::SeededRandom aFreshProcess;
    Physics::KelvorWorld runWithoutIt (player, aFreshProcess);
    const auto placeBall = [] (Physics::KelvorWorld& world)
    {
        world.spawnBall (60, 64.0f);
        return world.getBalls().back()->body->GetPosition();
    };

    for (auto i = 0; i < 4; ++i)
        EXPECT_EQ (placeBall (editor->getWorld()), placeBall (runWithoutIt)) << "ball " << i;
}

TEST_F (BuiltInSoundChoice, AudioThreadRendersWhileTheWorldIsLockedAndTheMessageThreadWaits)
{
    pickBuiltInSound();
    auto& world = instrument().getLock();
    world.enter();

    // As in a tick: the world is locked while its contacts play, and the message thread (this
    // one) does nothing else until the audio thread has played them.
    for (auto i = 0; i < 25; ++i)
        instrument().sendNoteOnMessage (48 + i, 100.0f);

    std::promise<float> played;
    auto loudest = played.get_future();
    std::thread audioThread ([this, &played]
                             {
        auto heard = 0.0f;

        for (auto block = 0; block < 100 && heard < 0.01f; ++block)
            heard = peak (device().play (256));

        played.set_value (heard); });

    for (auto i = 25; i < 50; ++i)
        instrument().sendNoteOnMessage (48 + i, 100.0f);

    // A bound only for a failure, which would otherwise hang the test.
    const auto returned = loudest.wait_for (std::chrono::seconds (60)) == std::future_status::ready;
    world.exit();

    if (! returned)
        runMessageLoopUntil ([&]
                             { return loudest.wait_for (std::chrono::seconds (0)) == std::future_status::ready; },
                             60000);

    audioThread.join();
    ASSERT_TRUE (returned) << "the audio callback waited for the world or the message thread";
    EXPECT_GT (loudest.get(), 0.01f);
}

TEST_F (BuiltInSoundChoice, SwitchingBetweenItAndAMidiOutputLeavesNoNoteSounding)
{
    pickBuiltInSound();
    instrument().sendNoteOnMessage (60, 100.0f);
    ASSERT_GT (peak (device().play (tenthOfASecond)), 0.01f);

    // The synth takes over: the note that rang on the built-in sound stops at once.
    pickOutput (0);
    EXPECT_EQ (peak (device().play (tenthOfASecond)), 0.0f);
    instrument().sendNoteOnMessage (62, 100.0f);
    ASSERT_TRUE (midi.waitForWrittenMessages (1, 10000));

    // And back: the switch ends the synth's note at once, and nothing of the first note comes back.
    EXPECT_EQ (countNotesLeftSoundingAfter ("synth-id", [this]
                                            { pickBuiltInSound(); }),
               0);
    EXPECT_EQ (peak (device().play (tenthOfASecond)), 0.0f);

    instrument().sendNoteOnMessage (64, 100.0f);
    EXPECT_GT (peak (device().play (tenthOfASecond)), 0.01f);
}

TEST_F (BuiltInSoundChoice, DeviceThatGoesAwayStopsEveryVoiceSaysSoOnceAndPlaysAfreshWhenOneComesBack)
{
    pickBuiltInSound();
    instrument().sendNoteOnMessage (60, 100.0f);
    ASSERT_GT (peak (device().play (tenthOfASecond)), 0.01f);

    testing::internal::CaptureStderr();
    device().disappear();
    runMessageLoop();
    // Notes played while no device plays are dropped, not kept for later.
    instrument().sendNoteOnMessage (62, 100.0f);
    instrument().sendNoteOnMessage (64, 100.0f);

    // The user chooses the device again.
    audioDevices.closeAudioDevice();
    audioDevices.restartLastAudioDevice();
    ASSERT_NE (LoopbackAudio::deviceOf (audioDevices), nullptr);
    runMessageLoop();
    EXPECT_EQ (testing::internal::GetCapturedStderr(),
               "Built-in sound: the audio device \"Loopback\" (Loopback audio) stopped: no sound until an audio device plays; choose one in Options, Audio/MIDI Settings\n");
    EXPECT_EQ (peak (device().play (tenthOfASecond)), 0.0f);

    instrument().sendNoteOnMessage (67, 100.0f);
    EXPECT_GT (peak (device().play (tenthOfASecond)), 0.01f);
}

TEST_F (BuiltInSoundChoice, WithNoAudioDeviceOpenItSaysSoAndPlaysOnceOneOpens)
{
    audioDevices.closeAudioDevice();
    testing::internal::CaptureStderr();
    pickBuiltInSound();
    instrument().sendNoteOnMessage (60, 100.0f);
    EXPECT_EQ (testing::internal::GetCapturedStderr(), "Built-in sound: no audio device is open: choose one in Options, Audio/MIDI Settings\n");

    audioDevices.restartLastAudioDevice();
    ASSERT_NE (LoopbackAudio::deviceOf (audioDevices), nullptr);
    EXPECT_EQ (peak (device().play (tenthOfASecond)), 0.0f);
    instrument().sendNoteOnMessage (60, 100.0f);
    EXPECT_GT (peak (device().play (tenthOfASecond)), 0.01f);
}

TEST_F (BuiltInSoundChoice, ChoiceIsKeptInTheSettingsAndTakenUpAtTheNextStart)
{
    pickBuiltInSound();
    EXPECT_EQ (settings.getValue ("midiOutput"), "built-in sound");

    restart();
    EXPECT_EQ (outputBox().getSelectedItemIndex(), 2);
    EXPECT_EQ (outputBox().getText(), "Built-in sound");
    instrument().sendNoteOnMessage (60, 100.0f);
    EXPECT_GT (peak (device().play (tenthOfASecond)), 0.01f);

    // A MIDI output chosen instead is kept by its name, and taken up in the sound's place.
    pickOutput (1);
    EXPECT_EQ (settings.getValue ("midiOutput"), "device:" + outputBox().getItemText (1));
    restart();
    EXPECT_EQ (outputBox().getSelectedItemIndex(), 1);
    instrument().sendNoteOnMessage (60, 100.0f);
    EXPECT_EQ (peak (device().play (tenthOfASecond)), 0.0f);
    EXPECT_EQ (midi.getNumOpenOutputs(), 1);

    // Gone by the next start, it is not taken up: the box starts empty.
    midi.removeOutput (midi.getAvailableOutputs()[1].identifier);
    restart();
    EXPECT_EQ (outputBox().getSelectedId(), 0);
    EXPECT_EQ (midi.getNumOpenOutputs(), 0);
}

TEST_F (BuiltInSoundChoice, WithoutAUsableSoundFontTheEntrySaysSoAndCannotBeChosen)
{
    SoundFonts fonts;

    for (const auto& font : { fonts.missing(), fonts.text(), fonts.cutShort ("cut.sf2", 100000), fonts.getFolder() })
    {
        testing::internal::CaptureStderr();
        KelvorAudioProcessor other (midi, { font });
        const std::unique_ptr<juce::AudioProcessorEditor> window (other.createEditorIfNeeded());
        other.attachToHost (audioDevices, &settings);
        const juce::String printed (testing::internal::GetCapturedStderr());
        EXPECT_TRUE (printed.startsWith ("Built-in sound: no sound font at " + font.getFullPathName() + " (")) << printed;
        EXPECT_EQ (juce::StringArray::fromLines (printed.trimEnd()).size(), 1) << printed;

        auto& box = dynamic_cast<KelvorAudioProcessorEditor&> (*window).getBoxes()[2]->comboBox;
        EXPECT_EQ (box.getItemText (2), "Built-in sound (no sound font)");
        EXPECT_FALSE (box.isItemEnabled (3));

        // Even asked for, it opens nothing and plays nothing.
        other.getInstrument()->setMidiOutput (BuiltInSound::identifier);
        other.getInstrument()->sendNoteOnMessage (60, 100.0f);
        EXPECT_EQ (peak (device().play (tenthOfASecond)), 0.0f);
        EXPECT_FALSE (settings.containsKey ("midiOutput"));
    }

    // A font that looks whole but that the synthesizer cannot load is found out when chosen.
    const auto garbage = fonts.wellSizedGarbage ("garbage.sf2");
    KelvorAudioProcessor other (midi, { garbage });
    const std::unique_ptr<juce::AudioProcessorEditor> window (other.createEditorIfNeeded());
    other.attachToHost (audioDevices, &settings);
    testing::internal::CaptureStderr();
    dynamic_cast<KelvorAudioProcessorEditor&> (*window).getBoxes()[2]->comboBox.setSelectedItemIndex (2, juce::sendNotificationSync);
    const juce::String printed (testing::internal::GetCapturedStderr());
    EXPECT_TRUE (printed.startsWith ("Built-in sound: " + garbage.getFullPathName() + ": not a usable sound font")) << printed;
    EXPECT_EQ (juce::StringArray::fromLines (printed.trimEnd()).size(), 1) << printed;
    other.getInstrument()->sendNoteOnMessage (60, 100.0f);
    EXPECT_EQ (peak (device().play (tenthOfASecond)), 0.0f);
}
