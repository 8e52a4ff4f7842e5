#pragma once

#include <juce_core/juce_core.h>

/** A saved state's file, chosen in the "Options" menu's dialogs: read whole, only when it can be a
    state, and written whole, so that a full disk leaves the file as it was. */
namespace StateFile
{
/** Some twenty times a full polygon's state: a bigger file is no state of this instrument. */
constexpr juce::int64 largestSize = 4 * 1024 * 1024;

/** The file's bytes, or why it cannot be loaded. */
struct Contents
{
    juce::MemoryBlock bytes;
    /** One line on why the file was not read; empty once it was. */
    juce::String problem;
};

/** Reads the file whole: a folder, a file that is gone or cannot be read whole, or one larger than
    largestSize is not read. */
Contents read (const juce::File& file);

/** Writes the bytes over the file, which keeps what it held until every byte is on the disk. */
juce::Result write (const juce::File& file, const juce::MemoryBlock& bytes);
} // namespace StateFile
