#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** The plug-in's processor: a silent shell whose one real job is to make the editor. */
class KelvorAudioProcessor final : public juce::AudioProcessor
{
public:
    KelvorAudioProcessor();
    ~KelvorAudioProcessor() override;

    const juce::String getName() const override;

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;

    /** Clears the output channels that have no matching input; nothing else. */
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages) override;
    using AudioProcessor::processBlock;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    /** Appends a small fixed record naming the application and its version. */
    void getStateInformation (juce::MemoryBlock& destData) override;
    /** Ignores whatever it is given: the instrument keeps no state. */
    void setStateInformation (const void* data, int sizeInBytes) override;

    /** Accepts mono in with mono out and stereo in with stereo out, nothing else. */
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    /** The bytes that getStateInformation appends. */
    static juce::MemoryBlock getSavedStateRecord();

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KelvorAudioProcessor)
};
