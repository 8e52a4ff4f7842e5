/*
 * Stamps new saved-state elements and spots those in a later layout.
 */
#include "StateRecord.h"

std::unique_ptr<juce::XmlElement> StateRecord::create()
{
    auto element = std::make_unique<juce::XmlElement> (tagName);
    element->setAttribute ("application", KELVOR_PRODUCT_NAME);
    element->setAttribute ("version", KELVOR_VERSION_STRING);
    return element;
}

bool StateRecord::isNewer (const juce::XmlElement& element)
{
    // A missing "format" counts as the current layout.
    return element.getIntAttribute ("format", format) > format;
}
