#include "HostedProcessor.h"

#include <core/PluginEditor.h>

HostedProcessor::HostedProcessor()
    : KelvorProcessorBase (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true))
{
}

HostedProcessor::~HostedProcessor() = default;

void HostedProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    hostedInstrument.prepare (sampleRate, maximumExpectedSamplesPerBlock);
}

void HostedProcessor::releaseResources()
{
    hostedInstrument.release();
}

void HostedProcessor::reset()
{
    hostedInstrument.endSoundingNotes();
}

void HostedProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages)
{
    juce::ScopedNoDenormals noDenormals;
    buffer.clear();
    auto* host = getPlayHead();
    hostedInstrument.process (midiMessages, buffer.getNumSamples(), isNonRealtime(), host != nullptr ? host->getPosition() : juce::Optional<juce::AudioPlayHead::PositionInfo>());
}

void HostedProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages)
{
    buffer.clear();
    hostedInstrument.processBypassed (midiMessages);
}

bool HostedProcessor::acceptsMidi() const
{
    return true;
}

bool HostedProcessor::producesMidi() const
{
    return true;
}

juce::AudioProcessorEditor* HostedProcessor::createEditor()
{
    return new KelvorAudioProcessorEditor (*this, hostedInstrument);
}

void HostedProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    copyXmlToBinary (*hostedInstrument.getSettings().toXml(), destData);
}

void HostedProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 0)
        return;

    if (const auto element = getXmlFromBinary (data, sizeInBytes))
    {
        auto settings = hostedInstrument.getSettings();
        settings.readFrom (*element);
        hostedInstrument.setSettings (settings);
    }
}

bool HostedProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto output = layouts.getMainOutputChannelSet();
    return layouts.getMainInputChannelSet().isDisabled() && (output.isDisabled() || output == juce::AudioChannelSet::mono() || output == juce::AudioChannelSet::stereo());
}
