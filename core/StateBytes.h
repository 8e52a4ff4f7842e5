#pragma once

#include <juce_core/juce_core.h>

/** The bytes of a saved state, in the framework's binary form a project keeps or as a file of
    text, read into an element only when the framework's XML reader can read them safely. */
namespace StateBytes
{
/** The element the bytes hold; none if they hold no whole XML, or XML nested deeper than ours. */
std::unique_ptr<juce::XmlElement> read (const void* data, size_t size);

/** The elements a saved state may nest, far more than ours do. */
constexpr int deepestNesting = 64;
} // namespace StateBytes
