/*
 * Makes the standalone window with its instrument, and keeps the clock, expression and host
 * devices chosen for it so that the next window starts with the same. createEditor() gives the
 * instrument to the editor and keeps only a weak reference. When the editor gets a parent, the
 * options menu code calls back into setClock(), setExpression() and attachToHost(), which store
 * the value and pass it to the open instrument, if there is one.
 */
#include "PluginProcessor.h"

#include "DeviceBoxes.h"
#include "OptionsMenu.h"
#include "SystemMidiDevices.h"

#include <core/StateRecord.h>
#include <ui/PluginEditor.h>

KelvorAudioProcessor::KelvorAudioProcessor (MidiDevices& devices, const Synthesizer::Settings& sound)
    : KelvorProcessorBase (BusesProperties())
    , midiDevices (devices)
    , soundSettings (sound)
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

    // With one input and two outputs, only channel 1 is cleared; with no channels at all the loop
    // does not run.
    for (auto channel = totalInputChannels; channel < totalOutputChannels; ++channel)
        buffer.clear (channel, 0, buffer.getNumSamples());
}

juce::AudioProcessorEditor* KelvorAudioProcessor::createEditor()
{
    // One window at a time, as the standalone host makes them.
    jassert (getInstrument() == nullptr);
    auto instrument = std::make_unique<StandaloneInstrument> (midiDevices, soundSettings);
    instrument->setClock (clock);
    expression.applyTo (instrument->getInstrument());

    if (hostAudioDevices != nullptr)
        instrument->attachToHost (*hostAudioDevices, hostSettings);

    // The weak reference and the device boxes both need the instrument before the move below hands
    // it to the editor; the reference turns null once the instrument is deleted.
    instrumentShown = instrument.get();
    auto deviceBoxes = std::make_unique<DeviceBoxes> (*instrument);
    auto* editor = new KelvorAudioProcessorEditor (*this, std::move (instrument), std::move (deviceBoxes));
    editor->addComponentListener (this);
    return editor;
}

void KelvorAudioProcessor::componentParentHierarchyChanged (juce::Component& editor)
{
    // A new editor has no parent yet, so the window can be looked for only from here on.
    OptionsMenu::attachTo (editor);
}

void KelvorAudioProcessor::setClock (Clock newClock)
{
    clock = newClock;

    if (auto* instrument = getInstrument())
        instrument->setClock (clock);
}

void KelvorAudioProcessor::setExpression (Expression newExpression)
{
    expression = newExpression;

    if (auto* instrument = getInstrument())
    {
        // The instrument's tick holds the same lock, so the dynamics and note length cannot change
        // halfway through one.
        const juce::ScopedLock lock (instrument->getLock());
        expression.applyTo (instrument->getInstrument());
    }
}

void KelvorAudioProcessor::attachToHost (juce::AudioDeviceManager& audioDevices, juce::PropertySet* settings)
{
    // Both pointers are borrowed and must outlive their use by this window and later ones; the
    // settings may be null.
    hostAudioDevices = &audioDevices;
    hostSettings = settings;

    if (auto* instrument = getInstrument())
        instrument->attachToHost (audioDevices, settings);
}

juce::MemoryBlock KelvorAudioProcessor::getSavedStateRecord()
{
    // The host deletes a state file instead of writing it when the state is empty,
    // so every save writes this small record, even though loading it changes nothing.
    const auto text = StateRecord::create()->toString();
    // The size leaves out the terminating zero, and the block copies the bytes, so it outlives the
    // text.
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

    // Stereo out with mono in passes the check above and is refused here.
    return mainOutput == layouts.getMainInputChannelSet();
}

// The framework's standalone host makes its processor here: the standalone's.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new KelvorAudioProcessor();
}
