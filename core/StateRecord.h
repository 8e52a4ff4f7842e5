#pragma once

#include <juce_core/juce_core.h>

/** The element every saved state of the instrument starts from: its tag and the name and version
    of the application that wrote it. */
struct StateRecord
{
    static constexpr auto tagName = "KelvorState";
    /** The record's layout, as its "format" attribute says: 2 keeps the scene (and a project the
        host's parameters) as children of the settings' record. */
    static constexpr int format = 2;

    /** Whether the element was written in a later layout than this version writes. */
    static bool isNewer (const juce::XmlElement& element);

    /** A new element with the tag and those two attributes. */
    static std::unique_ptr<juce::XmlElement> create();
};
