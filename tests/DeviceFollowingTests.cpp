/*
 * Checks that a chosen MIDI device is remembered while it is away and taken up again when it
 * returns. The DeviceChoices tests work on hand-made device lists: choices are recorded, follow()
 * compares them with what is present and reports the changes, and keepIn() and keptIn() carry them
 * through the settings. The DeviceFollowing tests run the same course through the editor and a
 * MIDI system held in memory. There a device that comes or goes takes effect on the boxes and
 * connections once followDevices() has looked, so each test changes the devices first and then
 * calls it.
 */
#include <helpers/EditorFixture.h>
#include <standalone/BuiltInSound.h>
#include <standalone/DeviceChoices.h>

namespace
{
juce::Array<juce::MidiDeviceInfo> devices (std::initializer_list<std::pair<const char*, const char*>> namesAndIdentifiers)
{
    // The order given is kept, since tests pick entries by index, such as outputs[0].
    juce::Array<juce::MidiDeviceInfo> list;

    for (const auto& [name, identifier] : namesAndIdentifiers)
        list.add ({ name, identifier });

    return list;
}
} // namespace

TEST (DeviceChoices, FollowsAChosenDeviceAwayAndBackUnderWhateverIdentifierItComesBackWith)
{
    // One look at the system: the whole list of outputs at that moment, and the changes expected
    // since the look before. The steps share one DeviceChoices, so their order is part of the
    // test.
    struct Step
    {
        const char* what;
        juce::Array<juce::MidiDeviceInfo> outputsNow;
        // For a device that has gone, the identifier is the last one it had.
        std::vector<std::pair<bool, juce::String>> changes; // back, identifier now
    };

    // A device is matched by name and a change is reported once. Synth leaves as 20-0, gives
    // nothing on the next look, and returns as 24-0. In the last step it was never seen missing,
    // yet its identifier went from 24-0 to 25-0, which counts as back.
    const std::vector<Step> steps {
        { "still there", devices ({ { "Synth", "20-0" }, { "Pad", "21-0" } }), {} },
        { "gone", devices ({ { "Pad", "21-0" } }), { { false, "20-0" } } },
        { "still gone", devices ({ { "Pad", "21-0" } }), {} },
        { "back elsewhere", devices ({ { "Pad", "21-0" }, { "Synth", "24-0" } }), { { true, "24-0" } } },
        { "there", devices ({ { "Pad", "21-0" }, { "Synth", "24-0" } }), {} },
        // Gone and back between two looks: another port, which must be opened again.
        { "moved", devices ({ { "Synth", "25-0" } }), { { true, "25-0" } } },
    };

    DeviceChoices choices;
    choices.outputChosen (juce::MidiDeviceInfo ("Synth", "20-0"));

    for (const auto& step : steps)
    {
        std::vector<std::pair<bool, juce::String>> changes;

        // No input was chosen and none is present, so every change reported has to concern the
        // output.
        for (const auto& change : choices.follow (step.outputsNow, {}))
        {
            EXPECT_TRUE (change.isOutput) << step.what;
            changes.emplace_back (change.isBack, change.device.identifier);
        }

        EXPECT_EQ (changes, step.changes) << step.what;
    }

    // The choice itself has taken on the newest identifier, not the 20-0 it was made with.
    EXPECT_EQ (choices.getOutput()->identifier, "25-0");
}

TEST (DeviceChoices, AreKeptByNameAndTakenUpOnlyWherePresent)
{
    const auto outputs = devices ({ { "Synth", "20-0" }, { "Built-in sound", BuiltInSound::identifier }, { "Kelvor Project", OwnPort::identifier } });
    // Two inputs share a name here, and only the identifier tells the instrument's own port from
    // the other one.
    const auto inputs = devices ({ { "Keys", "30-0" }, { "Kelvor Project", "31-0" }, { "Kelvor Project", OwnPort::identifier } });
    juce::PropertySet settings;
    DeviceChoices choices;
    choices.outputChosen (outputs[0]);
    // A second input joins the first, while a second output would replace it. The own port is
    // chosen before the keyboard, so the saved order below is that of choosing, not of the list.
    choices.inputChosen (inputs[2]);
    choices.inputChosen (inputs[0]);
    choices.keepIn (settings);
    // A device is saved by its name after a "device:" prefix. The own port has a fixed word
    // instead, which no device name can be confused with. Inputs are saved one to a line.
    EXPECT_EQ (settings.getValue (DeviceChoices::outputSetting), "device:Synth");
    EXPECT_EQ (settings.getValue (DeviceChoices::inputsSetting), "own port\ndevice:Keys");

    // Under other identifiers after a restart; another instance's port of the same name is not this one's.
    auto kept = DeviceChoices::keptIn (settings, devices ({ { "Synth", "22-0" } }), devices ({ { "Kelvor Project", "33-0" }, { "Keys", "34-0" }, { "Kelvor Project", OwnPort::identifier } }));
    ASSERT_TRUE (kept.output);
    EXPECT_EQ (kept.output->identifier, "22-0");
    ASSERT_EQ (kept.inputs.size(), 2);
    // The own port is last in the list of present inputs but comes first here, because the saved
    // order is kept.
    EXPECT_EQ (kept.inputs[0].identifier, OwnPort::identifier);
    EXPECT_EQ (kept.inputs[1].identifier, "34-0");

    // What is absent is left out; nothing chosen removes the keys.
    kept = DeviceChoices::keptIn (settings, devices ({ { "Pad", "22-0" } }), {});
    EXPECT_FALSE (kept.output);
    EXPECT_TRUE (kept.inputs.isEmpty());
    // Saving an empty choice has to remove the old keys from these settings, or the next start
    // would bring back devices that are no longer chosen.
    DeviceChoices().keepIn (settings);
    EXPECT_FALSE (settings.containsKey (DeviceChoices::outputSetting));
    EXPECT_FALSE (settings.containsKey (DeviceChoices::inputsSetting));

    // The built-in sound keeps the value it always had.
    choices.outputChosen (outputs[1]);
    choices.keepIn (settings);
    EXPECT_EQ (settings.getValue (DeviceChoices::outputSetting), "built-in sound");
}

TEST (DeviceChoices, FollowADeviceOnlyWhenOneIsChosen)
{
    // Only the first two can come and go. The built-in sound and the own port are told by their
    // identifiers and need no following.
    const juce::MidiDeviceInfo synth ("Synth", "20-0"), keys ("Keys", "30-0"), builtIn ("Built-in sound", BuiltInSound::identifier), own ("Kelvor Project", OwnPort::identifier);
    struct Case
    {
        const char* what;
        std::optional<juce::MidiDeviceInfo> output;
        std::vector<juce::MidiDeviceInfo> inputs;
        bool follows;
    };

    // The last two cases mix both kinds: a single real device on either side is enough, whatever
    // else is chosen with it.
    for (const auto& [what, output, inputs, follows] : std::vector<Case> {
             { "nothing", std::nullopt, {}, false },
             { "the built-in sound", builtIn, {}, false },
             { "the own ports", own, { own }, false },
             { "an output device", synth, { own }, true },
             { "an input device", builtIn, { own, keys }, true },
         })
    {
        // A new object for each case, because chosen inputs add up and would carry over into the
        // next one.
        DeviceChoices choices;
        choices.outputChosen (output);

        for (const auto& input : inputs)
            choices.inputChosen (input);

        EXPECT_EQ (choices.followsADevice(), follows) << what;
    }

    // Gone, it is still awaited.
    DeviceChoices choices;
    choices.outputChosen (synth);
    // Both lists are empty, so Synth counts as gone. The choice has to outlive that, or nothing
    // would look for its return.
    choices.follow ({}, {});
    EXPECT_TRUE (choices.followsADevice());
}

using DeviceFollowing = EditorFixture;

TEST_F (DeviceFollowing, TheBoxesListWhatIsPresentWhenOpenedAndAChosenOutputThatGoesAndComesBackPlaysAgain)
{
    // The reference is held for the whole test, so the same box must be refilled in place and not
    // replaced when the devices change.
    auto& outputBox = editor->getBoxes()[2]->comboBox;
    // Chosen through the instrument and not through the box, so the box has to learn of it by
    // itself.
    instrument().setMidiOutput ("synth-id");

    // A device that came after the start is offered once the instrument has looked (every second,
    // and when a box opens); one that went is not.
    midi.addOutput ("Late synth", "late-id");
    midi.removeOutput ("drums-id");
    // Called directly, so the test need not wait for the regular look.
    instrument().followDevices();
    EXPECT_EQ (itemTexts (outputBox), (std::vector<juce::String> { "Synth", "Late synth", "Built-in sound", "Kelvor Project" }));
    EXPECT_EQ (outputBox.getText(), "Synth");

    // Unplugged while chosen: one line, the box shows nothing, and what is played meanwhile is dropped.
    midi.removeOutput ("synth-id");
    testing::internal::CaptureStderr();
    instrument().followDevices();
    EXPECT_EQ (testing::internal::GetCapturedStderr(), "Midi out: \"Synth\" has gone; its notes are left out until it is back\n");
    EXPECT_EQ (midi.getNumOpenOutputs(), 0);
    EXPECT_EQ (outputBox.getSelectedId(), 0);
    // Cleared before the note that must be lost, so that anything written for note 60, now or
    // after the return, would be found first in the list below.
    midi.clearWrittenMessages();
    instrument().sendNoteOnMessage (60, 100.0f);

    // Plugged in again, under another identifier: it plays again, with nothing chosen.
    midi.addOutput ("Synth", "synth-again-id");
    testing::internal::CaptureStderr();
    instrument().followDevices();
    EXPECT_EQ (testing::internal::GetCapturedStderr(), "Midi out: \"Synth\" is back\n");
    EXPECT_EQ (outputBox.getText(), "Synth");
    instrument().sendNoteOnMessage (62, 100.0f);
    // The two messages are the note-on and note-off of 62. As the first one carries 62 and not 60,
    // the note played during the absence was dropped, not held back for later.
    ASSERT_TRUE (midi.waitForWrittenMessages (2, 10000));
    const auto written = midi.getWrittenMessages();
    EXPECT_EQ (written[0].deviceIdentifier, "synth-again-id");
    EXPECT_EQ (written[0].bytes[1], 62);
}

TEST_F (DeviceFollowing, AChosenInputThatGoesAndComesBackDropsBallsAgain)
{
    instrument().setMidiInput ("keys-id");
    midi.removeInput ("keys-id");
    testing::internal::CaptureStderr();
    instrument().followDevices();
    // The whole captured text is compared, so a second line or a repeated one would fail too.
    EXPECT_EQ (testing::internal::GetCapturedStderr(), "Midi in: \"Keyboard\" has gone; its notes are left out until it is back\n");

    midi.addInput ("Keyboard", "keys-again-id");
    testing::internal::CaptureStderr();
    instrument().followDevices();
    EXPECT_EQ (testing::internal::GetCapturedStderr(), "Midi in: \"Keyboard\" is back\n");
    // Sent under the new identifier: a ball appears only if the input was opened again with it,
    // without a new choice.
    receive ("keys-again-id", { juce::MidiMessage::noteOn (1, 70, (juce::uint8) 100) });
    ASSERT_EQ (editor->getWorld().getBalls().size(), 1u);
    EXPECT_EQ (editor->getWorld().getBalls()[0]->note, 70);
}

TEST_F (DeviceFollowing, TheOwnPortPlaysOutAndTakesNotesInAsADeviceDoes)
{
    // The own port is chosen in both directions, so a note comes in and its sound goes out under
    // the same identifier.
    instrument().setMidiOutput (OwnPort::identifier);
    instrument().setMidiInput (OwnPort::identifier);
    receive (OwnPort::identifier, { juce::MidiMessage::noteOn (1, 64, (juce::uint8) 100) });
    ASSERT_EQ (editor->getWorld().getBalls().size(), 1u);

    // The incoming note only drops a ball. A note goes out once the world has run on, so time is
    // advanced until one is written.
    ASSERT_TRUE (tickUntilANoteIsWritten());
    EXPECT_EQ (midi.getWrittenMessages()[0].deviceIdentifier, OwnPort::identifier);
    EXPECT_EQ (midi.getWrittenMessages()[0].bytes[1], 64);
}

TEST_F (DeviceFollowing, AHundredDevicesComingAtOnceAreListedAndTheChoiceStays)
{
    instrument().setMidiOutput ("drums-id");

    for (auto i = 0; i < 100; ++i)
        midi.addOutput ("Port " + juce::String (i), "port-" + juce::String (i));

    instrument().followDevices();
    auto& outputBox = editor->getBoxes()[2]->comboBox;
    // The two system outputs, the hundred new ones and the instrument's two own entries make 2 +
    // 100 + 2 = 104. Index 0 is the synth and 1 the drum machine, so the ports fill 2 to 101, and
    // 101 is Port 99.
    EXPECT_EQ (outputBox.getNumItems(), 104);
    EXPECT_EQ (outputBox.getItemText (101), "Port 99");
    EXPECT_EQ (outputBox.getText(), "Drum machine");
    // Listing a device does not open it; the chosen one is still the only output open.
    EXPECT_EQ (midi.getNumOpenOutputs(), 1);
}
