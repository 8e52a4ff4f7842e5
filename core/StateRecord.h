#pragma once

#include <juce_core/juce_core.h>

/** The element every saved state of the instrument starts from: its tag and the name and version
    of the application that wrote it. */
struct StateRecord
{
    static constexpr auto tagName = "KelvorState";

    /** A new element with the tag and those two attributes. */
    static std::unique_ptr<juce::XmlElement> create();
};
