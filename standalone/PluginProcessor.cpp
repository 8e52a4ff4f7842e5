#include "PluginProcessor.h"

#include "OptionsMenu.h"
#include "SystemMidiDevices.h"

#include <core/PluginEditor.h>
#include <core/StateRecord.h>

KelvorAudioProcessor::KelvorAudioProcessor (MidiDevices& devices)
    : KelvorProcessorBase (BusesProperties())
    , midiDevices (devices)
{
}

KelvorAudioProcessor::KelvorAudioProcessor()
    : KelvorAudioProcessor (SystemMidiDevices::getInstance())
{
}

KelvorAudioProcessor::~KelvorAudioProcessor() = default;

void KelvorAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;
    const auto totalInputChannels = getTotalNumInputChannels();
    const auto totalOutputChannels = getTotalNumOutputChannels();

    for (auto channel = totalInputChannels; channel < totalOutputChannels; ++channel)
        buffer.clear (channel, 0, buffer.getNumSamples());
}

juce::AudioProcessorEditor* KelvorAudioProcessor::createEditor()
{
    // One window at a time, as the standalone host makes them.
    jassert (instrument == nullptr);
    instrument = std::make_unique<StandaloneInstrument> (midiDevices);
    instrument->setClock (clock);
    auto* editor = new KelvorAudioProcessorEditor (*this, *instrument);
    editor->addComponentListener (this);
    return editor;
}

void KelvorAudioProcessor::componentBeingDeleted (juce::Component&)
{
    instrument.reset();
}

void KelvorAudioProcessor::componentParentHierarchyChanged (juce::Component& editor)
{
    OptionsMenu::attachTo (editor);
}

void KelvorAudioProcessor::setClock (StandaloneInstrument::Clock newClock)
{
    clock = newClock;

    if (instrument != nullptr)
        instrument->setClock (clock);
}

juce::MemoryBlock KelvorAudioProcessor::getSavedStateRecord()
{
    // The host deletes a state file instead of writing it when the state is empty,
    // so every save writes this small record, even though loading it changes nothing.
    const auto text = StateRecord::create()->toString();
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

// The framework's standalone host makes its processor here: the standalone's.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new KelvorAudioProcessor();
}
