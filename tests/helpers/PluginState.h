#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** The layout a project of this version says it has, in its root's "format" attribute: files on
    disk carry it, so the tests hold it as a number of their own. */
constexpr int projectFormat = 2;

/** A plug-in state as a host hands it over: the XML text in the framework's binary wrapping. */
inline juce::MemoryBlock pluginState (const juce::String& xmlText)
{
    juce::MemoryBlock block;

    if (const auto element = juce::parseXML (xmlText))
        juce::AudioProcessor::copyXmlToBinary (*element, block);

    return block;
}

/** A project of this version's layout holding these elements, as the plug-in writes one. */
inline juce::MemoryBlock projectWith (const juce::String& children)
{
    return pluginState ("<KelvorState format=\"" + juce::String (projectFormat) + "\">" + children + "</KelvorState>");
}
