/*
 * Gives the wrapper or host its processor in one of two roles. As a plug-in it owns a
 * HostedInstrument, which turns MIDI in each block and whose settings are the saved state; in the
 * standalone it has none, and the editor runs the instrument. The role is fixed by
 * createPluginFilter() before construction, and from then on a null hostedInstrument means
 * standalone. Audio is silence in a host, since the result is MIDI.
 */
#include "PluginProcessor.h"

#include "PluginEditor.h"

// Runs while the base class is being constructed, before this class's members exist, so it has to
// go by its argument alone. The plug-in declares a stereo output although it makes no sound of its
// own.
juce::AudioProcessor::BusesProperties KelvorAudioProcessor::busesFor (Role role)
{
    if (role == Role::standalone)
        return {};

    return BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true);
}

KelvorAudioProcessor::KelvorAudioProcessor (Role role)
    : AudioProcessor (busesFor (role))
{
    // Made here and not in the editor, so that it plays and keeps its settings while no window is
    // open.
    if (role == Role::plugIn)
        hostedInstrument = std::make_unique<HostedInstrument>();
}

KelvorAudioProcessor::~KelvorAudioProcessor() = default;

const juce::String KelvorAudioProcessor::getName() const
{
    return "Kelvor";
}

void KelvorAudioProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    if (hostedInstrument != nullptr)
        hostedInstrument->prepare (sampleRate, maximumExpectedSamplesPerBlock);
}

void KelvorAudioProcessor::releaseResources()
{
    if (hostedInstrument != nullptr)
        hostedInstrument->release();
}

// Ends the notes still sounding, since a host may call this on a jump or stop, after which their
// Note Offs would otherwise be missing.
void KelvorAudioProcessor::reset()
{
    if (hostedInstrument != nullptr)
        hostedInstrument->endSoundingNotes();
}

void KelvorAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages)
{
    juce::ScopedNoDenormals noDenormals;

    if (hostedInstrument != nullptr)
    {
        // The host's buffer may hold old samples, so it is silenced; the block's length is still
        // needed, to tell the instrument how much time passes.
        buffer.clear();
        hostedInstrument->process (midiMessages, buffer.getNumSamples(), isNonRealtime());
        return;
    }

    const auto totalInputChannels = getTotalNumInputChannels();
    const auto totalOutputChannels = getTotalNumOutputChannels();

    // Outputs with no matching input may contain garbage: with 0 inputs and 2 outputs, channels 0
    // and 1 are both cleared.
    for (auto channel = totalInputChannels; channel < totalOutputChannels; ++channel)
        buffer.clear (channel, 0, buffer.getNumSamples());
}

void KelvorAudioProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages)
{
    if (hostedInstrument == nullptr)
    {
        AudioProcessor::processBlockBypassed (buffer, midiMessages);
        return;
    }

    buffer.clear();
    // The instrument is still told about a bypassed block and given its MIDI buffer, where the
    // base class would leave it unaware.
    hostedInstrument->processBypassed (midiMessages);
}

double KelvorAudioProcessor::getTailLengthSeconds() const
{
    return 0.0;
}

// The standalone opens its MIDI devices itself; only a host routes MIDI through the processor.
bool KelvorAudioProcessor::acceptsMidi() const
{
    return hostedInstrument != nullptr;
}

bool KelvorAudioProcessor::producesMidi() const
{
    return hostedInstrument != nullptr;
}

bool KelvorAudioProcessor::isMidiEffect() const
{
    return false;
}

juce::AudioProcessorEditor* KelvorAudioProcessor::createEditor()
{
    // The caller takes ownership and deletes the editor. The hosted instrument stays with the
    // processor, so closing the window does not stop it.
    return new KelvorAudioProcessorEditor (*this);
}

bool KelvorAudioProcessor::hasEditor() const
{
    return true;
}

int KelvorAudioProcessor::getNumPrograms()
{
    // One program even though there are none to choose from, because some hosts cope badly with a
    // count of 0.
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
    // The size leaves out the terminating zero, so the block holds the text alone and must be read
    // by its length.
    return { text.toRawUTF8(), text.getNumBytesAsUTF8() };
}

void KelvorAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    if (hostedInstrument != nullptr)
    {
        copyXmlToBinary (*hostedInstrument->getSettings().toXml(), destData);
        return;
    }

    const auto record = getSavedStateRecord();
    destData.append (record.getData(), record.getSize());
}

void KelvorAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (hostedInstrument == nullptr || data == nullptr || sizeInBytes <= 0)
        return;

    // Data that is not in JUCE's binary XML form gives null here, and the current settings stay.
    if (const auto element = getXmlFromBinary (data, sizeInBytes))
    {
        // Starts from the settings in use, because readFrom() only replaces what it finds and
        // accepts: a state without a "key" attribute keeps the present key.
        auto settings = hostedInstrument->getSettings();
        settings.readFrom (*element);
        hostedInstrument->setSettings (settings);
    }
}

bool KelvorAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    if (hostedInstrument != nullptr)
    {
        const auto output = layouts.getMainOutputChannelSet();
        // No input is accepted, and the output may be switched off, since the instrument's MIDI
        // does not depend on an audio bus.
        return layouts.getMainInputChannelSet().isDisabled() && (output.isDisabled() || output == juce::AudioChannelSet::mono() || output == juce::AudioChannelSet::stereo());
    }

    const auto mainOutput = layouts.getMainOutputChannelSet();

    if (mainOutput != juce::AudioChannelSet::mono() && mainOutput != juce::AudioChannelSet::stereo())
        return false;

    // Without a hosted instrument the input must match the output: stereo to stereo passes, mono
    // to stereo does not.
    return mainOutput == layouts.getMainInputChannelSet();
}

// JUCE calls this to create the processor, and the caller owns the result. An undefined wrapper
// type counts as standalone, so a processor created outside any wrapper gets no hosted instrument.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    const auto loadedAs = juce::PluginHostType::getPluginLoadedAs();
    const auto inHost = loadedAs != juce::AudioProcessor::wrapperType_Standalone && loadedAs != juce::AudioProcessor::wrapperType_Undefined;
    return new KelvorAudioProcessor (inHost ? KelvorAudioProcessor::Role::plugIn : KelvorAudioProcessor::Role::standalone);
}
