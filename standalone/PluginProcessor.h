#pragma once

#include "MidiDevices.h"
#include "StandaloneInstrument.h"

#include <core/Expression.h>

#include <ui/ProcessorBase.h>

/** The standalone application's processor: a silent shell, with no buses and no MIDI of the
    framework's own, whose one real job is to make the window. Each window owns the instrument it
    shows, which opens its own MIDI devices and plays its built-in sound on the host's audio device
    itself, and which goes with the window. */
class KelvorAudioProcessor final : public KelvorProcessorBase
    , private juce::ComponentListener
{
public:
    /** A processor whose instruments find their MIDI devices here (the machine's own by default)
        and whose built-in sound plays this sound font and program (the system's General MIDI
        font and the default program by default). */
    explicit KelvorAudioProcessor (MidiDevices& devices, const Synthesizer::Settings& sound = {});
    KelvorAudioProcessor();
    ~KelvorAudioProcessor() override;

    /** Clears the output channels that have no matching input; nothing else. The instrument
        opens its MIDI devices itself: no MIDI goes through the processor. */
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages) override;
    using AudioProcessor::processBlock;

    /** A window showing a new instrument, which lives as long as the window. */
    juce::AudioProcessorEditor* createEditor() override;

    /** Appends a small fixed record naming the application and its version. */
    void getStateInformation (juce::MemoryBlock& destData) override;
    /** Ignores whatever it is given: the instrument keeps no state. */
    void setStateInformation (const void* data, int sizeInBytes) override;

    /** Mono in with mono out and stereo in with stereo out, nothing else. */
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    /** The instrument of the open window, if there is one. */
    StandaloneInstrument* getInstrument() noexcept { return instrumentShown.get(); }

    /** What drives the ticks, for this window and the next: the free clock or MIDI clock. */
    void setClock (Clock clock);

    /** The dynamics and the note length, for this window and the next. */
    void setExpression (Expression newExpression);
    Expression getExpression() const noexcept { return expression; }

    /** The standalone host's audio devices and settings, for this window's instrument and the
        next (see StandaloneInstrument::attachToHost). */
    void attachToHost (juce::AudioDeviceManager& audioDevices, juce::PropertySet* settings);

    /** The bytes that getStateInformation appends. */
    static juce::MemoryBlock getSavedStateRecord();

private:
    MidiDevices& midiDevices;
    const Synthesizer::Settings soundSettings;
    juce::AudioDeviceManager* hostAudioDevices = nullptr;
    juce::PropertySet* hostSettings = nullptr;
    // The instrument of the window this processor made last, while that window is open.
    juce::WeakReference<StandaloneInstrument> instrumentShown;
    Clock clock = Clock::free;
    Expression expression;

    /** In the standalone's window, the "Options" menu gains the clock's items, and the instrument
        the host's audio devices and settings. */
    void componentParentHierarchyChanged (juce::Component& editor) override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KelvorAudioProcessor)
};
