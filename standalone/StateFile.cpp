#include "StateFile.h"

#include <files/WholeFile.h>

namespace StateFile
{
namespace
{
    // "100 MB", "4.5 MB": whole megabytes as whole numbers.
    juce::String megabytes (juce::int64 bytes)
    {
        constexpr auto megabyte = 1024 * 1024;
        return (bytes % megabyte == 0 ? juce::String (bytes / megabyte) : juce::String ((double) bytes / megabyte, 1)) + " MB";
    }
} // namespace

Contents read (const juce::File& file)
{
    // The framework's own words, which a user of its dialogs already knows.
    const Contents unreadable { {}, "Couldn't read from the specified file!" };

    if (! file.existsAsFile())
        return unreadable;

    juce::FileInputStream stream (file);

    if (! stream.openedOk())
        return unreadable;

    const auto size = stream.getTotalLength();

    if (size > largestSize)
        return { {}, "The file holds " + megabytes (size) + ", more than a saved state can (" + megabytes (largestSize) + "): nothing was changed." };

    // No more than the size allows, whatever the file grows to meanwhile; one that shrinks or
    // goes while it is read is not whole.
    Contents contents;
    const auto read = stream.readIntoMemoryBlock (contents.bytes, largestSize + 1);

    if (read != (size_t) size || stream.getStatus().failed())
        return unreadable;

    return contents;
}

juce::Result write (const juce::File& file, const juce::MemoryBlock& bytes)
{
    if (const auto target = WholeFile::checkTarget (file); target.failed())
        return target;

    return WholeFile::write (file, [&bytes] (juce::OutputStream& stream)
                             { return stream.write (bytes.getData(), bytes.getSize()) ? juce::Result::ok() : juce::Result::fail ("the disk took only part of it"); });
}
} // namespace StateFile
