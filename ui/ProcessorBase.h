#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** What the standalone's processor and the plug-in's have in common: the name, one unnamed
    program, no tail, a window of their own; by default, nothing to prepare and no MIDI of the
    host's. */
class KelvorProcessorBase : public juce::AudioProcessor
{
public:
    using AudioProcessor::AudioProcessor;

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;

    const juce::String getName() const override;
    double getTailLengthSeconds() const override;
    bool isMidiEffect() const override;
    bool hasEditor() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;
};
