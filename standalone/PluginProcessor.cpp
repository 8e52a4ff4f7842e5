/*
 * Stands between the framework's standalone host and an instrument that belongs to the window, not
 * to the processor. The clock, the expression and the host's devices are kept here too, so that
 * createEditor can give them to each new instrument while the setters pass a change on to the one
 * on show. A saved state is read over the present one, then goes to the open window's instrument
 * or waits in pendingState for the next window. The audio callback adds no sound of its own.
 */
#include "PluginProcessor.h"

#include "DeviceBoxes.h"
#include "OptionsMenu.h"
#include "SystemMidiDevices.h"

#include "StateFile.h"

#include <core/StateBytes.h>
#include <iostream>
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

    // An output without an input would otherwise keep whatever the buffer held. With as many
    // outputs as inputs, which is all isBusesLayoutSupported accepts, the loop has nothing to
    // clear.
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

    // The exchange empties pendingState, so a loaded state serves one window only; a window made
    // after it does not go back to it.
    if (pendingState)
        instrument->setState (*std::exchange (pendingState, std::nullopt));

    // Taken before the move below hands the instrument to the editor. The reference is weak, so
    // getInstrument gives null once the window has destroyed its instrument.
    instrumentShown = instrument.get();
    auto deviceBoxes = std::make_unique<DeviceBoxes> (*instrument);
    auto* editor = new KelvorAudioProcessorEditor (*this, std::move (instrument), std::move (deviceBoxes));
    // The editor has no parent yet. Listening to it brings componentParentHierarchyChanged when
    // the host puts it in its window, the first moment there is a menu to extend.
    editor->addComponentListener (this);
    return editor;
}

void KelvorAudioProcessor::componentParentHierarchyChanged (juce::Component& editor)
{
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
        // Setting the expression directly on the instrument bypasses the methods that take the
        // lock themselves, so it is taken here.
        const juce::ScopedLock lock (instrument->getLock());
        expression.applyTo (instrument->getInstrument());
    }
}

void KelvorAudioProcessor::attachToHost (juce::AudioDeviceManager& audioDevices, juce::PropertySet* settings)
{
    hostAudioDevices = &audioDevices;
    hostSettings = settings;

    if (auto* instrument = getInstrument())
        instrument->attachToHost (audioDevices, settings);
}

InstrumentState KelvorAudioProcessor::getFreshState()
{
    InstrumentState state;
    state.settings.clock = Clock::free;
    return state;
}

InstrumentState KelvorAudioProcessor::getState()
{
    if (auto* instrument = getInstrument())
        return instrument->getState();

    // This copies the waiting state and leaves it in place, so saving with no window open does not
    // use it up.
    return pendingState.value_or (getFreshState());
}

void KelvorAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    auto* instrument = getInstrument();
    const auto text = (instrument != nullptr ? instrument->saveState() : getState()).toXml()->toString();
    // The text is added after whatever destData already holds, without a terminating zero.
    destData.append (text.toRawUTF8(), text.getNumBytesAsUTF8());
}

void KelvorAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // A negative size would turn into a huge size_t, so it counts as zero.
    if (const auto report = loadState (data, (size_t) juce::jmax (0, sizeInBytes)); report.line.isNotEmpty())
        std::cerr << "The state kept from the last run: " << report.line << std::endl;
}

KelvorAudioProcessor::LoadReport KelvorAudioProcessor::loadState (const void* data, size_t size)
{
    if (size > (size_t) StateFile::largestSize)
        return { false, "The state is larger than a saved state can be: nothing was changed." };

    // Reading starts from a copy of the present state, so what the element does not hold keeps its
    // present value. The second copy stays untouched for the comparisons below.
    const auto element = StateBytes::read (data, size);
    auto state = getState();
    const auto present = state;
    InstrumentState::Reading reading;

    if (element != nullptr)
        reading = state.readFrom (*element, Physics::KelvorWorld::maxBalls);

    if (! reading.wasState)
        return { false, reading.describe() };

    // A state that holds no scene (an earlier version's) keeps the world, but for a number of
    // sides it changes, which builds the polygon anew.
    if (! reading.hadScene && state.settings.sides != present.scene.scene.sides)
    {
        // For example, a six-sided world given a state with eight sides and no scene starts from a
        // default scene with eight sides; given six sides, it keeps its scene.
        state.scene.scene = {};
        state.scene.scene.sides = state.settings.sides;
    }

    // The scene carried over still has the old spin, so the loaded setting is copied into it.
    if (! reading.hadScene)
        state.scene.scene.angularVelocity = state.settings.spin;

    // The standalone's clock is its own choice; its lengths are times only.
    state.settings.clock = present.settings.clock;
    state.settings.noteLength = state.settings.noteLength.getNearestOffered (true);
    setExpression ({ state.settings.dynamics, state.settings.noteLength });

    if (hostSettings != nullptr)
    {
        // Written after setExpression, so the file gets the values now in force, the note length
        // already moved to one that is offered.
        hostSettings->setValue (OptionsMenu::dynamicsSetting, expression.getDynamicsWord());
        hostSettings->setValue (OptionsMenu::noteLengthSetting, expression.noteLength.getText());
    }

    // An open window plays the state at once, and what its world leaves out joins the report.
    // Otherwise the state replaces any that was waiting.
    if (auto* instrument = getInstrument())
        reading.leftOut.addArray (instrument->setState (state));
    else
        pendingState = state;

    return { true, reading.describe() };
}

bool KelvorAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto mainOutput = layouts.getMainOutputChannelSet();

    if (mainOutput != juce::AudioChannelSet::mono() && mainOutput != juce::AudioChannelSet::stereo())
        return false;

    // Mono in with stereo out is refused, for instance, although each is accepted with its own
    // match.
    return mainOutput == layouts.getMainInputChannelSet();
}

// The framework's standalone host makes its processor here: the standalone's.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new KelvorAudioProcessor();
}
