#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

/** The MIDI devices a window offers in its "Midi in" and "Midi out" boxes, where the instrument
    opens devices of its own (a host routes a plug-in's MIDI instead). */
class MidiDeviceChoice
{
public:
    virtual ~MidiDeviceChoice() = default;

    /** The inputs and outputs present now, in the system's order; the outputs may end with
        destinations of the instrument's own. */
    virtual juce::Array<juce::MidiDeviceInfo> getAvailableInputs() = 0;
    virtual juce::Array<juce::MidiDeviceInfo> getAvailableOutputs() = 0;

    /** Whether the output with this identifier can be chosen: one may be listed only to say why
        it cannot. */
    virtual bool canChooseOutput (const juce::String& identifier) = 0;

    /** Listens to the input with this identifier as well as to those chosen before. */
    virtual void setMidiInput (const juce::String& identifier) = 0;
    /** Plays on the output with this identifier in place of the current one. */
    virtual void setMidiOutput (const juce::String& identifier) = 0;
};
