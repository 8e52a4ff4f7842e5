#include "PluginEditor.h"

KelvorAudioProcessorEditor::KelvorAudioProcessorEditor (KelvorAudioProcessor& processor)
    : AudioProcessorEditor (processor)
{
    setSize (editorSize, editorSize);
    addKeyListener (this);
}

KelvorAudioProcessorEditor::~KelvorAudioProcessorEditor()
{
    removeKeyListener (this);
}

void KelvorAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
}

bool KelvorAudioProcessorEditor::keyPressed (const juce::KeyPress&)
{
    return true;
}

void KelvorAudioProcessorEditor::resized() {}

bool KelvorAudioProcessorEditor::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    return keyPressed (key);
}
