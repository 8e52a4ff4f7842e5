#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A fixed caption on the left and a drop-down list on the right, in one row. */
class ComboBoxWithLabel final : public juce::Component
{
public:
    explicit ComboBoxWithLabel (const juce::String& labelText);
    ~ComboBoxWithLabel() override;

    /** Gives 45 % of the width to the caption, a gap of up to 2 pixels, and the rest to the list. */
    void resized() override;

    /** The list itself: the owner fills it, installs its callback and reads its selection. */
    juce::ComboBox comboBox;

    /** The width of the caption for a row of the given width. */
    static int captionWidthFor (int width);

private:
    juce::Label label;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ComboBoxWithLabel)
};
