// The plug-in formats' entry point: every instance a host makes is the plug-in's processor.

#include "HostedProcessor.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new HostedProcessor();
}
