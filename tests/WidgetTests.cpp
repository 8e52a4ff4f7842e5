/*
 * Checks the layout, text and child components of two small widgets without opening a window.
 * Private labels are reached by searching the children by type; sizes are then set directly and
 * the resulting bounds compared with tables.
 */
#include <gtest/gtest.h>
#include <ui/ComboBoxWithLabel.h>
#include <ui/InformationScreen.h>

namespace
{
// Looks at direct children only and returns the first of the type, or null if there is none, so
// callers assert on the result before using it.
template <typename ChildType>
ChildType* findChild (juce::Component& parent)
{
    for (auto* child : parent.getChildren())
        if (auto* typed = dynamic_cast<ChildType*> (child))
            return typed;

    return nullptr;
}
} // namespace

TEST (ComboBoxWithLabel, SplitsItsRowBetweenCaptionAndList)
{
    struct Case
    {
        int width, captionWidth, listX, listWidth;
    };

    ComboBoxWithLabel box ("Midi in");
    auto* label = findChild<juce::Label> (box);
    ASSERT_NE (label, nullptr);

    // The caption gets 45 % of the width, rounded down, then come a gap of 2 pixels and the list
    // with the rest: 250 gives 112, 114 and 136. When the gap does not fit, the list starts at the
    // right edge with no width, as at width 1, where x is 1 and not 2.
    for (const auto& row : { Case { 250, 112, 114, 136 }, Case { 500, 225, 227, 273 }, Case { 10, 4, 6, 4 },
                             Case { 4, 1, 3, 1 }, Case { 3, 1, 3, 0 }, Case { 1, 0, 1, 0 }, Case { 0, 0, 0, 0 } })
    {
        box.setSize (row.width, 20);
        EXPECT_EQ (label->getBounds(), juce::Rectangle<int> (0, 0, row.captionWidth, 20)) << row.width;
        EXPECT_EQ (box.comboBox.getBounds(), juce::Rectangle<int> (row.listX, 0, row.listWidth, 20)) << row.width;
    }
}

TEST (ComboBoxWithLabel, ShowsAFixedCaptionThatCannotBeEdited)
{
    ComboBoxWithLabel box ("Channel");
    box.setSize (250, 20);
    auto* label = findChild<juce::Label> (box);
    ASSERT_NE (label, nullptr);

    EXPECT_EQ (label->getText(), "Channel");
    EXPECT_FALSE (label->isEditableOnSingleClick());
    EXPECT_FALSE (label->isEditableOnDoubleClick());
    EXPECT_FALSE (label->doesLossOfFocusDiscardChanges());
    EXPECT_TRUE (label->isVisible());
    EXPECT_TRUE (box.comboBox.isVisible());
    EXPECT_EQ (box.getNumChildComponents(), 2);
    EXPECT_EQ (box.getChildComponent (0), label);
    EXPECT_EQ (box.getChildComponent (1), &box.comboBox);
    EXPECT_EQ (box.comboBox.getNumItems(), 0);

    // A click and a double click on the caption open no text editor.
    const auto source = juce::Desktop::getInstance().getMainMouseSource();
    // The point lies inside the caption, which is 112 by 20 here, and the last argument says the
    // mouse was not dragged, so this counts as a real click.
    const juce::MouseEvent click (source, { 5.0f, 5.0f }, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, label, label,
                                  juce::Time::getCurrentTime(), { 5.0f, 5.0f }, juce::Time::getCurrentTime(), 1, false);
    // Label makes these mouse handlers protected; through Component they are public and still
    // reach Label's own versions.
    auto* caption = static_cast<juce::Component*> (label);
    caption->mouseUp (click);
    caption->mouseDoubleClick (click);
    EXPECT_EQ (label->getCurrentTextEditor(), nullptr);
    EXPECT_FALSE (label->isBeingEdited());
}

TEST (InformationScreen, ShowsTheExactHelpText)
{
    InformationScreen screen;
    auto* label = findChild<juce::Label> (screen);
    ASSERT_NE (label, nullptr);
    EXPECT_EQ (screen.getNumChildComponents(), 1);

    // Compared whole, including the final line break, with both the label and getHelpText, so any
    // change to the help text must be made here too.
    const juce::String expected = "Controls:\n"
                                  " r: increment rotation speed\n"
                                  " i: increase the polygon edge separation\n"
                                  " d: decrease the polygon edge separation\n"
                                  " n [3-9]: create polygon with n sides\n"
                                  " g: I thought I had gravity ctrls... but no\n";
    EXPECT_EQ (label->getText(), expected);
    EXPECT_EQ (juce::String (InformationScreen::getHelpText()), expected);
}

TEST (InformationScreen, KeepsTheTextTwentyPixelsInsideEveryEdge)
{
    struct Case
    {
        int width, height;
        juce::Rectangle<int> labelBounds;
    };

    InformationScreen screen;
    auto* label = findChild<juce::Label> (screen);
    ASSERT_NE (label, nullptr);

    // Each side loses 40 pixels: 41 by 100 leaves 1 by 60. At 30 by 10 the result would be
    // negative, so the size stops at zero while the corner stays at 20, 20.
    for (const auto& row : { Case { 300, 300, { 20, 20, 260, 260 } }, Case { 40, 40, { 20, 20, 0, 0 } },
                             Case { 30, 10, { 20, 20, 0, 0 } }, Case { 41, 100, { 20, 20, 1, 60 } } })
    {
        screen.setSize (row.width, row.height);
        EXPECT_EQ (label->getBounds(), row.labelBounds) << row.width << " x " << row.height;
    }
}
