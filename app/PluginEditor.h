#pragma once

#include "PluginProcessor.h"

/** The instrument's window content: it owns everything that makes the instrument run. */
class KelvorAudioProcessorEditor final : public juce::AudioProcessorEditor
    , public juce::KeyListener
{
public:
    explicit KelvorAudioProcessorEditor (KelvorAudioProcessor& processor);
    ~KelvorAudioProcessorEditor() override;

    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void resized() override;

    /** Forwards key presses that bubble up from child controls to keyPressed(). */
    bool keyPressed (const juce::KeyPress& key, juce::Component* originatingComponent) override;

    static constexpr int editorSize = 500;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KelvorAudioProcessorEditor)
};
