#include "HostedProcessor.h"

#include "ClockControls.h"

#include <core/InstrumentState.h>
#include <core/StateBytes.h>
#include <core/StateRecord.h>
#include <core/TextNumbers.h>
#include <scenes/ExampleScenes.h>
#include <ui/PluginEditor.h>

namespace
{
constexpr auto parameterTag = "PARAM";
// Set while this thread reports the instrument's own change to the host.
thread_local bool reportingToHost = false;
} // namespace

HostedProcessor::HostedProcessor()
    : KelvorProcessorBase (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true))
    , parameters (*this, nullptr, StateRecord::tagName, HostParameters::createLayout())
{
    hostedInstrument.linkParameters ([this] (int index, float value, bool gesture)
                                     { reportToHost (index, value, gesture); });

    for (int i = 0; i < HostParameters::count; ++i)
        parameters.getParameter (HostParameters::idOf (i))->addListener (this);
}

void HostedProcessor::reportToHost (int index, float value, bool gesture)
{
    auto* parameter = parameters.getParameter (HostParameters::idOf (index));
    const juce::ScopedValueSetter<bool> reporting (reportingToHost, true);

    if (gesture)
        parameter->beginChangeGesture();

    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));

    if (gesture)
        parameter->endChangeGesture();
}

void HostedProcessor::parameterValueChanged (int index, float newValue)
{
    // The instrument's own report comes back here on the thread that made it: the world has it.
    if (reportingToHost)
        return;

    if (auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (AudioProcessor::getParameters()[index]))
        hostedInstrument.parameterChangedByHost (index, parameter->convertFrom0to1 (newValue));
}

HostedProcessor::~HostedProcessor()
{
    for (int i = 0; i < HostParameters::count; ++i)
        parameters.getParameter (HostParameters::idOf (i))->removeListener (this);
}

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
    return new KelvorAudioProcessorEditor (*this, hostedInstrument, std::make_unique<ClockControls> (hostedInstrument));
}

void HostedProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    // The parameters as the host shows them, but the polygon of the scene that is kept: during a
    // playback the sides and spin are the performance's, not the setup's.
    const auto scene = hostedInstrument.getScene();
    auto settings = hostedInstrument.getSettings();

    for (int i = 0; i < HostParameters::count; ++i)
        HostParameters::apply (settings, i, parameters.getRawParameterValue (HostParameters::idOf (i))->load());

    settings.sides = scene.scene.sides;
    settings.spin = scene.scene.angularVelocity;

    auto element = settings.toXml();
    element->setAttribute ("format", StateRecord::format);

    for (int i = 0; i < HostParameters::count; ++i)
    {
        auto* parameter = element->createNewChildElement (parameterTag);
        parameter->setAttribute ("id", HostParameters::idOf (i));
        parameter->setAttribute ("value", formatNumber (HostParameters::valueOf (settings, i)));
    }

    element->setAttribute ("program", currentProgram.load());
    element->addChildElement (scene.toXml().release());
    copyXmlToBinary (*element, destData);
}

void HostedProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (sizeInBytes <= 0)
        return;

    if (const auto element = StateBytes::read (data, (size_t) sizeInBytes); element != nullptr && element->hasTagName (StateRecord::tagName))
    {
        // A project written before the presets chose none of them: the fresh start.
        const auto program = element->getIntAttribute ("program", 0);
        currentProgram = juce::isPositiveAndBelow (program, getNumPrograms()) ? program : 0;

        loadState (*element);
    }
}

int HostedProcessor::getNumPrograms()
{
    return 1 + (int) ExampleScenes::all().size();
}

const juce::String HostedProcessor::getProgramName (int index)
{
    if (index == 0)
        return "Fresh start";

    return juce::isPositiveAndBelow (index - 1, (int) ExampleScenes::all().size()) ? ExampleScenes::all()[(size_t) index - 1].name : juce::String();
}

void HostedProcessor::setCurrentProgram (int index)
{
    // The preset chosen last, set again (as a host may on reopening a project), changes nothing.
    if (! juce::isPositiveAndBelow (index, getNumPrograms()) || index == currentProgram.load())
        return;

    auto element = index == 0 ? InstrumentState().toXml() : StateBytes::read (ExampleScenes::all()[(size_t) index - 1].data, ExampleScenes::all()[(size_t) index - 1].size);

    if (element == nullptr)
        return;

    // A preset is a scene and its choices; the clock and the MIDI channels are the project's.
    for (const auto* kept : { "clock", "inputChannel", "outputChannel" })
        element->removeAttribute (kept);

    currentProgram = index;
    loadState (*element);
}

void HostedProcessor::loadState (const juce::XmlElement& element)
{
    hostedInstrument.hostChangedTheSetup();
    auto settings = hostedInstrument.getSettings();

    // A project written before the parameters keeps only the settings' attributes.
    if (element.getChildByName (parameterTag) == nullptr)
        settings.readFrom (element);

    for (auto* parameter : element.getChildWithTagNameIterator (parameterTag))
    {
        const auto id = parameter->getStringAttribute ("id");
        const auto value = parseNumber<float> (parameter->getStringAttribute ("value").trim());

        for (int i = 0; i < HostParameters::count; ++i)
            if (id == HostParameters::idOf (i) && value)
                HostParameters::apply (settings, i, *value);
    }

    hostedInstrument.setSettings (settings);

    // The scene brings its polygon, sides and spin with it; a project written before the scene was
    // kept has none, and the world stays as it is.
    if (const auto* sceneElement = element.getChildByName (SceneRecord::tagName))
        if (const auto scene = SceneRecord::read (*sceneElement, Physics::KelvorWorld::maxBalls))
            hostedInstrument.setScene (*scene);
}

bool HostedProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto output = layouts.getMainOutputChannelSet();
    return layouts.getMainInputChannelSet().isDisabled() && (output.isDisabled() || output == juce::AudioChannelSet::mono() || output == juce::AudioChannelSet::stereo());
}
