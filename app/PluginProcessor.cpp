#include "PluginProcessor.h"

#include "PluginEditor.h"

KelvorAudioProcessor::KelvorAudioProcessor()
    : AudioProcessor (BusesProperties())
{
}

KelvorAudioProcessor::~KelvorAudioProcessor() = default;

const juce::String KelvorAudioProcessor::getName() const
{
    return "Kelvor";
}

void KelvorAudioProcessor::prepareToPlay (double, int) {}

void KelvorAudioProcessor::releaseResources() {}

void KelvorAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    const auto totalInputChannels = getTotalNumInputChannels();
    const auto totalOutputChannels = getTotalNumOutputChannels();

    for (auto channel = totalInputChannels; channel < totalOutputChannels; ++channel)
        buffer.clear (channel, 0, buffer.getNumSamples());
}

double KelvorAudioProcessor::getTailLengthSeconds() const
{
    return 0.0;
}

bool KelvorAudioProcessor::acceptsMidi() const
{
    return false;
}

bool KelvorAudioProcessor::producesMidi() const
{
    return false;
}

bool KelvorAudioProcessor::isMidiEffect() const
{
    return false;
}

juce::AudioProcessorEditor* KelvorAudioProcessor::createEditor()
{
    return new KelvorAudioProcessorEditor (*this);
}

bool KelvorAudioProcessor::hasEditor() const
{
    return true;
}

int KelvorAudioProcessor::getNumPrograms()
{
    return 1;
}

int KelvorAudioProcessor::getCurrentProgram()
{
    return 0;
}

void KelvorAudioProcessor::setCurrentProgram (int) {}
const juce::String KelvorAudioProcessor::getProgramName (int)
{
    return {};
}

void KelvorAudioProcessor::changeProgramName (int, const juce::String&) {}

juce::MemoryBlock KelvorAudioProcessor::getSavedStateRecord()
{
    // The host deletes a state file instead of writing it when the state is empty,
    // so every save writes this small record, even though loading it changes nothing.
    juce::XmlElement record ("KelvorState");
    record.setAttribute ("application", JucePlugin_Name);
    record.setAttribute ("version", JucePlugin_VersionString);

    const auto text = record.toString();
    return { text.toRawUTF8(), text.getNumBytesAsUTF8() };
}

void KelvorAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    const auto record = getSavedStateRecord();
    destData.append (record.getData(), record.getSize());
}

void KelvorAudioProcessor::setStateInformation (const void*, int) {}

bool KelvorAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto mainOutput = layouts.getMainOutputChannelSet();

    if (mainOutput != juce::AudioChannelSet::mono() && mainOutput != juce::AudioChannelSet::stereo())
        return false;

    return mainOutput == layouts.getMainInputChannelSet();
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new KelvorAudioProcessor();
}
