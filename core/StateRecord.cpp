#include "StateRecord.h"

std::unique_ptr<juce::XmlElement> StateRecord::create()
{
    auto element = std::make_unique<juce::XmlElement> (tagName);
    element->setAttribute ("application", JucePlugin_Name);
    element->setAttribute ("version", JucePlugin_VersionString);
    return element;
}
