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

    /** Appends the state of the open window's instrument (or the one loaded for the next window),
        as text: the settings, the world and where the random draws stand. */
    void getStateInformation (juce::MemoryBlock& destData) override;
    /** Loads a state (see loadState); what it left out goes to standard error in one line. */
    void setStateInformation (const void* data, int sizeInBytes) override;
    /** What a load took, in one line. */
    struct LoadReport
    {
        /** Whether anything was taken. */
        bool loaded = false;
        /** What was left out, or why nothing was taken; empty when everything was. */
        juce::String line;
    };

    /** Takes what is sound of a saved state (the standalone's, a plug-in project's, or an older
        one) into the open window, or into the next one made; the rest stays as it was. */
    LoadReport loadState (const void* data, size_t size);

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

    /** The state a window starts from when none was loaded: a fresh instrument's. */
    static InstrumentState getFreshState();

private:
    MidiDevices& midiDevices;
    const Synthesizer::Settings soundSettings;
    juce::AudioDeviceManager* hostAudioDevices = nullptr;
    juce::PropertySet* hostSettings = nullptr;
    // The instrument of the window this processor made last, while that window is open.
    juce::WeakReference<StandaloneInstrument> instrumentShown;
    Clock clock = Clock::free;
    Expression expression;
    // A state loaded while no window is open (at start-up), for the next window.
    std::optional<InstrumentState> pendingState;

    InstrumentState getState();

    /** In the standalone's window, the "Options" menu gains the clock's items, and the instrument
        the host's audio devices and settings. */
    void componentParentHierarchyChanged (juce::Component& editor) override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KelvorAudioProcessor)
};
