#include <helpers/EditorFixture.h>
#include <plugin/HostedInstrument.h>
#include <plugin/HostedProcessor.h>
#include <scenes/ExampleScenes.h>

namespace
{
const juce::KeyPress undoKey ('z', juce::ModifierKeys::ctrlModifier, 0);
const juce::KeyPress redoKey ('z', juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::shiftModifier, 0);
const juce::KeyPress otherRedoKey ('y', juce::ModifierKeys::ctrlModifier, 0);
} // namespace

using Undo = EditorFixture;

// Each action of the window or the keys is taken back to the scene as it was just before it, the
// balls where they were then, and done again to the scene as it was when it was taken back.
TEST_F (Undo, EveryActionOfTheWindowIsTakenBackAndDoneAgain)
{
    const auto boxes = editor->getBoxes();
    const auto choose = [] (ComboBoxWithLabel* box, int index)
    { box->comboBox.setSelectedItemIndex (index, juce::sendNotificationSync); };

    struct Case
    {
        const char* name;
        std::function<void()> act;
    };

    const std::vector<Case> cases {
        { "a click", [this]
          { releaseMouseAt (250.0f, 250.0f); } },
        { "a digit", [this]
          { press (juce::KeyPress ('5')); } },
        { "a spin step", [this]
          { press (juce::KeyPress ('r')); } },
        { "gaps opened", [this]
          { press (juce::KeyPress ('i')); } },
        { "gaps closed", [this]
          { press (juce::KeyPress ('d')); } },
        { "the scale box", [&]
          { choose (boxes[4], 3); } },
        { "the key box", [&]
          { choose (boxes[5], 7); } },
        { "the input channel box", [&]
          { choose (boxes[1], 4); } },
        { "the output channel box", [&]
          { choose (boxes[3], 9); } },
    };

    // A world with balls in motion for every action to act on.
    for (auto i = 0; i < 4; ++i)
        releaseMouseAt (230.0f + 10.0f * (float) i, 250.0f);

    for (const auto& row : cases)
    {
        SCOPED_TRACE (row.name);
        tick (3);
        const auto before = instrument().getState();
        row.act();
        ASSERT_NE (instrument().getState(), before);
        tick (10);
        const auto whenUndone = instrument().getState();

        press (undoKey);
        EXPECT_EQ (instrument().getState(), before);
        press (redoKey);
        EXPECT_EQ (instrument().getState(), whenUndone);
        press (undoKey);
        press (otherRedoKey);
        EXPECT_EQ (instrument().getState(), whenUndone);
    }

    // The boxes show what was brought back.
    press (undoKey);
    EXPECT_EQ (boxes[3]->comboBox.getSelectedId(), instrument().getMidiOutputChannel());
}

// Undo shows the choices as they were: a box nobody chose from stays empty, one the step changed
// shows what came back.
TEST_F (Undo, TheBoxesShowTheChoicesAsTheyWere)
{
    const auto boxes = editor->getBoxes();
    const auto selections = [&]
    {
        std::vector<juce::String> texts;
        for (auto* box : boxes)
            texts.push_back (box->comboBox.getText());
        return texts;
    };

    const auto fresh = selections();
    releaseMouseAt (250.0f, 250.0f);
    press (juce::KeyPress ('4'));
    press (undoKey);
    press (undoKey);
    EXPECT_EQ (selections(), fresh);

    boxes[3]->comboBox.setSelectedItemIndex (9, juce::sendNotificationSync);
    boxes[5]->comboBox.setSelectedItemIndex (7, juce::sendNotificationSync);
    press (undoKey);
    EXPECT_EQ (boxes[3]->comboBox.getText(), "10");
    EXPECT_EQ (boxes[5]->comboBox.getText(), "C");
    EXPECT_EQ (boxes[1]->comboBox.getText(), fresh[1]);
}

TEST_F (Undo, TakesBackAtLeastFiftyStepsAndSurvivesTenThousandUndos)
{
    for (auto i = 0; i < 120; ++i)
        releaseMouseAt (250.0f, 250.0f);

    ASSERT_EQ (editor->getWorld().getBalls().size(), 120u);

    for (auto i = 0; i < 10000; ++i)
        press (undoKey);

    // The oldest steps are let go: the last hundred come back.
    EXPECT_EQ (editor->getWorld().getBalls().size(), 20u);

    for (auto i = 0; i < 10000; ++i)
        press (redoKey);

    EXPECT_EQ (editor->getWorld().getBalls().size(), 120u);

    // A new action after an undo leaves nothing to redo.
    press (undoKey);
    press (juce::KeyPress ('4'));
    const auto square = instrument().getState();
    EXPECT_FALSE (instrument().redo());
    EXPECT_EQ (instrument().getState(), square);
}

// A scene loaded over another, as the Options menu loads one, is taken back by Ctrl+Z.
TEST_F (Undo, ALoadIsTakenBackAsAnAction)
{
    releaseMouseAt (250.0f, 250.0f);
    const auto before = instrument().getState();
    const auto& example = ExampleScenes::all().front();
    instrument().actUndoably ([&]
                              { processor->loadState (example.data, example.size); });
    ASSERT_NE (instrument().getState(), before);
    EXPECT_TRUE (instrument().undo());
    EXPECT_EQ (instrument().getState(), before);
}

// Only Control with Z or Y steps through the history; with Alt or Command as well, or without
// Control, the keys do nothing, as every key with a modifier does.
TEST_F (Undo, OnlyControlZAndControlYStep)
{
    press (juce::KeyPress ('6'));

    for (const auto& key : { juce::KeyPress ('z'), juce::KeyPress ('Z', juce::ModifierKeys::shiftModifier, 0), juce::KeyPress ('z', juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::altModifier, 0),
                             juce::KeyPress ('z', juce::ModifierKeys::altModifier, 0), juce::KeyPress ('y'), juce::KeyPress ('y', juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::shiftModifier, 0) })
    {
        EXPECT_TRUE (press (key)) << key.getTextDescription();
        EXPECT_EQ (editor->getWorld().getPolygon().numSides, 6) << key.getTextDescription();
    }

    press (juce::KeyPress ('Z', juce::ModifierKeys::ctrlModifier, 0));
    EXPECT_EQ (editor->getWorld().getPolygon().numSides, 3);
}

// In a host, undo edits the setup while the transport is stopped and does nothing while it plays.
TEST (UndoInAHost, TakesBackOnlyWhileTheTransportIsStopped)
{
    HostedInstrument hosted;
    hosted.prepare (48000.0, 512);
    juce::MidiBuffer midi;
    juce::AudioPlayHead::PositionInfo position;
    position.setBpm (120.0);
    position.setTimeInSamples (0);

    const auto ballCount = [&hosted]
    {
        const juce::ScopedLock lock (hosted.getLock());
        return hosted.getInstrument().getWorld().getBalls().size();
    };

    hosted.process (midi, 512, true, position);
    hosted.actUndoably ([&hosted]
                        { hosted.click ({ 2.0f, 2.0f }); });
    ASSERT_EQ (ballCount(), 1u);
    EXPECT_TRUE (hosted.undo());
    EXPECT_EQ (ballCount(), 0u);
    EXPECT_TRUE (hosted.redo());
    EXPECT_EQ (ballCount(), 1u);

    position.setIsPlaying (true);
    hosted.process (midi, 512, true, position);
    EXPECT_FALSE (hosted.undo());
    EXPECT_EQ (ballCount(), 1u);
    hosted.release();

    // A project or a preset the host loads is not the window's to take back: the steps go.
    HostedProcessor processor;
    processor.getHostedInstrument().actUndoably ([&processor]
                                                 { processor.getHostedInstrument().click ({ 2.0f, 2.0f }); });
    processor.setCurrentProgram (1);
    EXPECT_FALSE (processor.getHostedInstrument().undo());
}
