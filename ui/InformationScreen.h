#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The content of the information window: a fixed help text listing the keyboard commands. */
class InformationScreen final : public juce::Component
{
public:
    InformationScreen();
    ~InformationScreen() override;

    /** Places the text 20 pixels inside every edge. */
    void resized() override;

    /** The help text, line by line, each line ending in a line feed. */
    static const char* getHelpText();

private:
    const char* helpText = getHelpText();
    juce::Label label;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InformationScreen)
};
