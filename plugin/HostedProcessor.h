#pragma once

#include "HostedInstrument.h"

#include <ui/ProcessorBase.h>

/** The plug-in's processor (LV2, VST3): it owns the instrument for the plug-in's whole life, takes
    its MIDI from the host and gives the notes back, keeps its settings in the host's project, and
    its window only shows it. */
class HostedProcessor final : public KelvorProcessorBase
    , private juce::AudioProcessorParameter::Listener
{
public:
    HostedProcessor();
    ~HostedProcessor() override;

    /** The world's clock starts at sample 0 of this rate. */
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    /** The world stops ticking; the sounding notes end at the next block. */
    void releaseResources() override;
    /** The sounding notes end at the start of the next block. */
    void reset() override;

    /** MIDI in from the host, and the notes out. */
    bool acceptsMidi() const override;
    bool producesMidi() const override;

    /** The parameters, the scene (the setup, or the world as it is), and the settings as a project
        written before the parameters kept them. */
    void getStateInformation (juce::MemoryBlock& destData) override;
    /** Takes what it can read and what is sound: the parameters (or an older project's settings)
        and the scene. */
    void setStateInformation (const void* data, int sizeInBytes) override;

    /** The presets a host lists: a fresh start (the empty triangle), then the example scenes. */
    int getNumPrograms() override;
    /** The preset chosen last, which a project keeps, so that a host setting it again changes nothing. */
    int getCurrentProgram() override { return currentProgram.load(); }
    /** Loads a preset as a project is loaded, the clock and the channels left as they are; the
        preset chosen last changes nothing. */
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;

    /** Silence, and the instrument's notes in place of the host's MIDI. */
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages) override;
    using AudioProcessor::processBlock;
    /** Silence, and the sounding notes end. */
    void processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages) override;
    using AudioProcessor::processBlockBypassed;

    /** A window showing the plug-in's instrument, which lives on when it closes. */
    juce::AudioProcessorEditor* createEditor() override;

    /** No input, and a mono, stereo or disabled output. */
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    HostedInstrument& getHostedInstrument() noexcept { return hostedInstrument; }
    juce::AudioProcessorValueTreeState& getParameterTree() noexcept { return parameters; }

private:
    // Declared first: the instrument's thread reports to the parameters until the instrument is gone.
    juce::AudioProcessorValueTreeState parameters;
    HostedInstrument hostedInstrument;
    std::atomic<int> currentProgram { 0 };

    void loadState (const juce::XmlElement& element);

    void reportToHost (int index, float value, bool gesture);
    void parameterValueChanged (int index, float newValue) override;
    void parameterGestureChanged (int, bool) override {}

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HostedProcessor)
};
