/*
 * Lays out one row of caption and list from its current size, so every resize recomputes both
 * parts.
 */
#include "ComboBoxWithLabel.h"

ComboBoxWithLabel::ComboBoxWithLabel (const juce::String& labelText)
{
    label.setEditable (false, false, false);
    label.setText (labelText, juce::dontSendNotification);

    addAndMakeVisible (label);
    addAndMakeVisible (comboBox);
}

ComboBoxWithLabel::~ComboBoxWithLabel() = default;

int ComboBoxWithLabel::captionWidthFor (int width)
{
    return juce::jmin (width, static_cast<int> (width * 0.45));
}

void ComboBoxWithLabel::resized()
{
    const auto width = getWidth();
    const auto height = getHeight();
    const auto captionWidth = captionWidthFor (width);
    // The gap shrinks before the list's width could turn negative: 100 pixels split into 45, 2 and
    // 53, 1 pixel into 0, 1 and 0.
    const auto gap = juce::jmin (2, width - captionWidth);

    label.setBounds (0, 0, captionWidth, height);
    comboBox.setBounds (captionWidth + gap, 0, width - captionWidth - gap, height);
}
