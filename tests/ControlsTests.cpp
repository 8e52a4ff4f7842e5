/*
 * Drives the editor's six combo boxes against a MIDI system held in memory and checks where they
 * sit, what they list and what a choice changes. A choice goes through pick(), whose synchronous
 * notification runs the box's callback, and the tests then read the result from the instrument,
 * the note strategy or the MIDI that was written. Where an effect arrives by way of the message
 * queue or the MIDI delivery, a test has to wait for it before it looks. The last test builds its
 * own processor and editor, because it needs a system without devices.
 */
#include <helpers/EditorFixture.h>

namespace
{
std::vector<int> itemIds (const juce::ComboBox& box)
{
    // Kept in item order, so a comparison checks the order of the items as well as their ids.
    std::vector<int> ids;

    for (auto i = 0; i < box.getNumItems(); ++i)
        ids.push_back (box.getItemId (i));

    return ids;
}

juce::String captionOf (ComboBoxWithLabel& box)
{
    // Only direct children are searched. The label that a juce::ComboBox keeps inside itself is a
    // grandchild here and cannot be taken for the caption.
    for (auto* child : box.getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
            return label->getText();

    // A box without a label gives an empty string, which fails the comparison with an expected
    // caption.
    return {};
}
} // namespace

class Controls : public EditorFixture
{
protected:
    // These accessors rely on the order of getBoxes(), the same order that the layout test checks
    // by caption. A box inserted in the middle would shift every index after it.
    ComboBoxWithLabel& midiInputBox() { return *editor->getBoxes()[0]; }
    ComboBoxWithLabel& midiInputChannelBox() { return *editor->getBoxes()[1]; }
    ComboBoxWithLabel& midiOutputBox() { return *editor->getBoxes()[2]; }
    ComboBoxWithLabel& midiOutputChannelBox() { return *editor->getBoxes()[3]; }
    ComboBoxWithLabel& scaleBox() { return *editor->getBoxes()[4]; }
    ComboBoxWithLabel& keyBox() { return *editor->getBoxes()[5]; }

    /** Picks an item as a user would: the box announces the change and its callback runs. */
    static void pick (ComboBoxWithLabel& box, int itemId)
    {
        // With the synchronous notification the callback has finished when this returns, so a test
        // can check its effect on the next line without running messages.
        box.comboBox.setSelectedId (itemId, juce::sendNotificationSync);
    }
};

TEST_F (Controls, SixBoxesSitInTheirRowsAtFiveHundredPixels)
{
    // Each rectangle is x, y, width, height. The bottom row starts at 480 and is 20 high, so it
    // ends at the editor's lower edge, 500. The key box ends at 250 + 125 = 375.
    const std::vector<std::pair<juce::String, juce::Rectangle<int>>> expected {
        { "Midi in", { 0, 0, 250, 20 } },
        { "Channel", { 250, 0, 250, 20 } },
        { "Midi out", { 0, 20, 250, 20 } },
        { "Channel", { 250, 20, 250, 20 } },
        { "Scale", { 0, 480, 250, 20 } },
        { "Key", { 250, 480, 125, 20 } },
    };

    const auto boxes = editor->getBoxes();

    // Both lists are read with the same index, so expected needs an entry for every box that the
    // editor returns.
    for (size_t i = 0; i < boxes.size(); ++i)
    {
        EXPECT_EQ (captionOf (*boxes[i]), expected[i].first);
        EXPECT_EQ (boxes[i]->getBounds(), expected[i].second) << expected[i].first;
        EXPECT_EQ (boxes[i]->getParentComponent(), editor.get());
        EXPECT_TRUE (boxes[i]->isVisible());
    }

    // The information screen already has a size but belongs to no parent at the start, so it
    // covers none of the boxes.
    EXPECT_EQ (editor->getInformationScreen().getParentComponent(), nullptr);
    EXPECT_EQ (editor->getInformationScreen().getBounds(), juce::Rectangle<int> (0, 0, 300, 300));
}

TEST_F (Controls, StartWithTheirItemsAndOnlyTheScaleChosen)
{
    // The system's inputs, then the instrument's own port.
    EXPECT_EQ (itemTexts (midiInputBox().comboBox), (std::vector<juce::String> { "Keyboard", "Sequencer", "Kelvor Project" }));
    // Ids start at 1 because a juce::ComboBox uses 0 for "nothing selected".
    EXPECT_EQ (itemIds (midiInputBox().comboBox), (std::vector<int> { 1, 2, 3 }));
    // The system's outputs, then the instrument's own sound, then its own port.
    EXPECT_EQ (itemTexts (midiOutputBox().comboBox), (std::vector<juce::String> { "Synth", "Drum machine", "Built-in sound", "Kelvor Project" }));

    std::vector<juce::String> channels;
    std::vector<int> channelIds;

    // The text and the id of a channel item are both the channel number itself, counted from 1 to
    // 16.
    for (auto channel = 1; channel <= 16; ++channel)
    {
        channels.push_back (juce::String (channel));
        channelIds.push_back (channel);
    }

    for (auto* box : { &midiInputChannelBox(), &midiOutputChannelBox() })
    {
        EXPECT_EQ (itemTexts (box->comboBox), channels);
        EXPECT_EQ (itemIds (box->comboBox), channelIds);
    }

    // The three first, with their ids; the other scales after them.
    EXPECT_EQ (itemTexts (scaleBox().comboBox), (std::vector<juce::String> { "random", "major", "minor", "major pentatonic", "minor pentatonic", "blues", "dorian", "phrygian", "lydian", "mixolydian", "harmonic minor", "whole tone" }));
    EXPECT_EQ (itemIds (scaleBox().comboBox), (std::vector<int> { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12 }));
    EXPECT_EQ (itemTexts (keyBox().comboBox), (std::vector<juce::String> { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" }));
    EXPECT_EQ (itemIds (keyBox().comboBox).front(), 1);
    EXPECT_EQ (itemIds (keyBox().comboBox).back(), 12);

    // Id 0 means that no item is selected. The scale box is left out because it starts with an
    // item chosen.
    for (auto* box : { &midiInputBox(), &midiInputChannelBox(), &midiOutputBox(), &midiOutputChannelBox(), &keyBox() })
        EXPECT_EQ (box->comboBox.getSelectedId(), 0);

    // Nothing is opened until the user chooses.
    EXPECT_EQ (midi.getNumOutputOpenings(), 0);
    // Both channels are already 1 although their boxes show nothing yet.
    EXPECT_EQ (instrument().getMidiInputChannel(), 1);
    EXPECT_EQ (instrument().getMidiOutputChannel(), 1);
}

TEST_F (Controls, ScaleBoxShowsRandomAtOnceAndTheStrategyFollowsOnceMessagesRun)
{
    EXPECT_EQ (scaleBox().comboBox.getText(), "random");
    // Until messages run, the box and the strategy disagree: the box reads "random" while the
    // strategy is still major. Code that reads the strategy right after the editor is built gets
    // major.
    EXPECT_EQ (editor->getNoteStrategy().getStrategy(), NoteStrategy::Strategy::major);
    EXPECT_EQ (keyBox().comboBox.getText(), "");
    EXPECT_EQ (editor->getNoteStrategy().getKey(), "C");

    runMessageLoop();
    EXPECT_EQ (editor->getNoteStrategy().getStrategy(), NoteStrategy::Strategy::random);

    // These choices notify synchronously, so unlike the initial one they need no message loop.
    // Going back to id 1 last shows that random can also be chosen by hand.
    pick (scaleBox(), 2);
    EXPECT_EQ (editor->getNoteStrategy().getStrategy(), NoteStrategy::Strategy::major);
    pick (scaleBox(), 3);
    EXPECT_EQ (editor->getNoteStrategy().getStrategy(), NoteStrategy::Strategy::minor);
    pick (scaleBox(), 1);
    EXPECT_EQ (editor->getNoteStrategy().getStrategy(), NoteStrategy::Strategy::random);
}

TEST_F (Controls, KeyBoxSetsTheKeyQuietly)
{
    testing::internal::CaptureStderr();
    // Ids count semitones from C as 1, so 7 is F#: C 1, C# 2, D 3, D# 4, E 5, F 6, F# 7.
    pick (keyBox(), 7);
    EXPECT_EQ (testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ (editor->getNoteStrategy().getKey(), "F#");
}

TEST_F (Controls, ChannelBoxesSetTheChannelsThatMidiUses)
{
    instrument().setMidiOutput ("synth-id");
    pick (midiOutputChannelBox(), 16);
    EXPECT_EQ (instrument().getMidiOutputChannel(), 16);
    instrument().sendNoteOnMessage (60, 100.0f);
    // One call leads to two messages, the note-on and its note-off. They are not written within
    // the call, hence the wait.
    ASSERT_TRUE (midi.waitForWrittenMessages (2, 10000));
    // The low half of a status byte holds the channel counted from 0, so channel 16 is 15, or F:
    // 0x90 + 0x0F = 0x9F for note-on and 0x80 + 0x0F = 0x8F for note-off.
    EXPECT_EQ (midi.getWrittenMessages()[0].bytes[0], 0x9F);
    EXPECT_EQ (midi.getWrittenMessages()[1].bytes[0], 0x8F);

    pick (midiInputChannelBox(), 2);
    EXPECT_EQ (instrument().getMidiInputChannel(), 2);
    instrument().setMidiInput ("keys-id");
    midi.sendFromInput ("keys-id", juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100));
    // The two notes differ in channel and pitch, so the single ball with note 61 shows that the
    // one on channel 1 was left out.
    midi.sendFromInput ("keys-id", juce::MidiMessage::noteOn (2, 61, (juce::uint8) 100));
    // The order matters: the input has to be delivered first, then the messages run, and only then
    // is the world read.
    ASSERT_TRUE (midi.waitUntilInputIsDelivered (10000));
    runMessageLoop();
    ASSERT_EQ (editor->getWorld().getBalls().size(), 1u);
    EXPECT_EQ (editor->getWorld().getBalls()[0]->note, 61);
}

TEST_F (Controls, DeviceBoxesOpenTheDeviceTheirItemNamesEvenAfterDevicesCameAndWent)
{
    // Since the boxes were filled, the synth went away and two others came.
    midi.removeOutput ("synth-id");
    midi.addOutput ("Late arrival", "late-id");
    midi.removeInput ("keys-id");
    midi.addInput ("Pad", "pad-id");

    // Item 2 was listed as the drum machine. The system's second output is now the late arrival,
    // so a choice made by position would open late-id instead.
    pick (midiOutputBox(), 2);
    instrument().sendNoteOnMessage (60, 100.0f);
    ASSERT_TRUE (midi.waitForWrittenMessages (1, 10000));
    EXPECT_EQ (midi.getWrittenMessages()[0].deviceIdentifier, "drums-id");

    testing::internal::CaptureStderr();
    // A failed opening also leaves the previous output closed: the drum machine was open before
    // this choice, and none is open after it.
    pick (midiOutputBox(), 1);
    EXPECT_EQ (testing::internal::GetCapturedStderr(), "Error opening midioutput device synth-id\n");
    EXPECT_EQ (midi.getNumOpenOutputs(), 0);

    // The input item names the sequencer; the keyboard it also lists is gone and feeds nothing.
    pick (midiInputBox(), 2);
    midi.sendFromInput ("sequencer-id", juce::MidiMessage::noteOn (1, 62, (juce::uint8) 90));
    // The pad was never listed in this box, so its note 63 must drop no ball, and only the
    // sequencer's 62 remains.
    pick (midiInputBox(), 1);
    midi.sendFromInput ("pad-id", juce::MidiMessage::noteOn (1, 63, (juce::uint8) 90));
    ASSERT_TRUE (midi.waitUntilInputIsDelivered (10000));
    runMessageLoop();
    ASSERT_EQ (editor->getWorld().getBalls().size(), 1u);
    EXPECT_EQ (editor->getWorld().getBalls()[0]->note, 62);
}

TEST_F (Controls, ChoosingTheSameItemAgainCallsNothing)
{
    pick (midiOutputBox(), 1);
    EXPECT_EQ (midi.getNumOutputOpenings(), 1);
    pick (midiOutputBox(), 1);
    EXPECT_EQ (midi.getNumOutputOpenings(), 1);

    pick (keyBox(), 3);
    // The key is changed behind the box's back, so a callback that ran again would show itself by
    // putting D, item 3, back in place of G.
    editor->getNoteStrategy().setKey ("G");
    pick (keyBox(), 3);
    EXPECT_EQ (editor->getNoteStrategy().getKey(), "G");
}

TEST (ControlsWithoutDevices, DeviceBoxesSayThereIsNothingToChooseButTheBuiltInSound)
{
    // Declared first so that it is destroyed last: the editor goes before the processor, and the
    // processor before the MIDI it was given.
    LoopbackMidi noDevices;
    KelvorAudioProcessor processor (noDevices);
    const std::unique_ptr<juce::AudioProcessorEditor> window (processor.createEditorIfNeeded());
    auto& editor = dynamic_cast<KelvorAudioProcessorEditor&> (*window);

    EXPECT_EQ (editor.getBoxes()[0]->comboBox.getNumItems(), 1);
    EXPECT_EQ (editor.getBoxes()[0]->comboBox.getItemText (0), "Kelvor Project");
    // The list is not empty, since the instrument's own port is in it, but the text for an empty
    // list is set all the same.
    EXPECT_EQ (editor.getBoxes()[0]->comboBox.getTextWhenNoChoicesAvailable(), "No Midi Inputs Enabled");
    EXPECT_EQ (editor.getBoxes()[2]->comboBox.getNumItems(), 2);
    EXPECT_EQ (editor.getBoxes()[2]->comboBox.getItemText (0), "Built-in sound");
    EXPECT_EQ (editor.getBoxes()[2]->comboBox.getItemText (1), "Kelvor Project");
    EXPECT_EQ (editor.getBoxes()[2]->comboBox.getTextWhenNoChoicesAvailable(), "No Midi Outputs Enabled");
    EXPECT_EQ (editor.getWorld().getPolygon().numSides, 3);
}
