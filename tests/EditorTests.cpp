/*
 * Pins what the editor promises its window: a fixed size, every tried key press consumed, and a
 * running 60 ms timer.
 */
#include <helpers/EditorFixture.h>

using EditorFrame = EditorFixture;

TEST_F (EditorFrame, IsAFixedFiveHundredPixelSquare)
{
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (0, 0, 500, 500));
    EXPECT_FALSE (editor->isResizable());
}

TEST_F (EditorFrame, ReportsEveryKeyPressAsUsedWhicheverWayItArrives)
{
    for (const auto& key : { juce::KeyPress ('x'), juce::KeyPress (juce::KeyPress::escapeKey), juce::KeyPress ('5', juce::ModifierKeys::shiftModifier, 0) })
    {
        // JUCE passes an unused key on to the parent; true from both the Component and the
        // KeyListener overload stops it here.
        EXPECT_TRUE (editor->keyPressed (key));
        EXPECT_TRUE (editor->keyPressed (key, editor.get()));
    }
}

TEST_F (EditorFrame, ItsInstrumentTicksOnTheWindowsSixtyMillisecondClock)
{
    EXPECT_TRUE (instrument().getTimer().isTimerRunning());
    EXPECT_EQ (instrument().getTimer().getTimerInterval(), 60);
}
