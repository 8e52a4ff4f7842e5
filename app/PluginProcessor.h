#pragma once

#include "HostedInstrument.h"

#include <juce_audio_processors/juce_audio_processors.h>

/** The processor. In the standalone application it is a silent shell whose one real job is to make
    the editor, which owns the instrument. In a host (LV2, VST3) it owns the instrument for the
    plug-in's whole life, takes its MIDI from the host and gives the notes back, keeps its settings
    in the host's project, and the editor only shows it. */
class KelvorAudioProcessor final : public juce::AudioProcessor
{
public:
    enum class Role
    {
        standalone,
        plugIn
    };

    explicit KelvorAudioProcessor (Role role = Role::standalone);
    ~KelvorAudioProcessor() override;

    const juce::String getName() const override;

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;

    /** Standalone: clears the output channels that have no matching input; nothing else.
        Plug-in: silence, and the instrument's notes in place of the host's MIDI. */
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages) override;
    using AudioProcessor::processBlock;
    /** Plug-in: silence, and the sounding notes end. */
    void processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages) override;
    using AudioProcessor::processBlockBypassed;
    /** Plug-in: the sounding notes end at the start of the next block. */
    void reset() override;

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

    /** Standalone: appends a small fixed record naming the application and its version.
        Plug-in: the instrument's settings (scale, key, channels, sides, spin). */
    void getStateInformation (juce::MemoryBlock& destData) override;
    /** Standalone: ignores whatever it is given, the instrument keeps no state.
        Plug-in: takes the settings it can read. */
    void setStateInformation (const void* data, int sizeInBytes) override;

    /** Standalone: mono in with mono out and stereo in with stereo out, nothing else.
        Plug-in: no input, and a mono, stereo or disabled output. */
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    /** The plug-in's instrument; none in the standalone, whose editor owns its own. */
    HostedInstrument* getHostedInstrument() noexcept { return hostedInstrument.get(); }

    /** The bytes that getStateInformation appends. */
    static juce::MemoryBlock getSavedStateRecord();

private:
    std::unique_ptr<HostedInstrument> hostedInstrument;

    static BusesProperties busesFor (Role role);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KelvorAudioProcessor)
};
