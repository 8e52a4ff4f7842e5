/*
 * Shows a constant text in a label that fills the component up to a margin.
 */
#include "InformationScreen.h"

InformationScreen::InformationScreen()
{
    addAndMakeVisible (label);
    label.setText (juce::String (helpText), juce::dontSendNotification);
}

InformationScreen::~InformationScreen() = default;

const char* InformationScreen::getHelpText()
{
    return "Controls:\n"
           " r: increment rotation speed\n"
           " i: increase the polygon edge separation\n"
           " d: decrease the polygon edge separation\n"
           " n [3-9]: create polygon with n sides\n"
           " g: I thought I had gravity ctrls... but no\n";
}

void InformationScreen::resized()
{
    // The margin comes off both sides, so a 300 by 300 screen leaves the label 260 by 260 pixels.
    label.setBounds (getLocalBounds().reduced (20));
}
