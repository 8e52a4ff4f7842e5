#pragma once

#include <core/InstrumentSettings.h>
#include <juce_audio_processors/juce_audio_processors.h>

/** The plug-in's settings as a host lists, automates and maps them to its controllers: one
    parameter each, with the names, ranges and value texts a host shows in its automation lanes. */
namespace HostParameters
{
/** The parameters, in the order in which a host lists them. */
enum Index
{
    spin,
    sides,
    scale,
    key,
    outputChannel,
    inputChannel,
    clock,
    playback,
    dynamics,
    noteLength,
    count
};

/** The identifier a project keeps for each parameter: never renamed. */
const char* idOf (int index);

/** Every parameter, at the value of an instrument as it starts. */
juce::AudioProcessorValueTreeState::ParameterLayout createLayout();

/** The value (in the parameter's own range, as a lane shows it) that stands for these settings. */
float valueOf (const InstrumentSettings& settings, int index);

/** The settings with one parameter's value taken into them. */
void apply (InstrumentSettings& settings, int index, float value);

/** The spin as a host shows it: "0.25 turn/s". */
juce::String spinText (float turnsPerSecond);
} // namespace HostParameters
