#include "WholeFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace WholeFile
{
namespace
{
    /** The file's stream, keeping how far into the file the content meant to write, whether or
        not the disk took it. */
    class MeasuredStream final : public BorrowedStream
    {
    public:
        using BorrowedStream::BorrowedStream;

        bool write (const void* data, size_t numBytes) override
        {
            // A write cut short leaves the position where it was: the end is where it was meant to reach.
            const auto at = getPosition();
            const auto written = BorrowedStream::write (data, numBytes);
            end = juce::jmax (end, at + (juce::int64) numBytes);
            return written;
        }

        juce::int64 getEnd() const noexcept { return end; }

    private:
        juce::int64 end = 0;
    };
} // namespace

juce::Result checkTarget (const juce::File& target)
{
    const auto folder = target.getParentDirectory();

    if (! folder.isDirectory())
        return juce::Result::fail ("the folder " + folder.getFullPathName() + " does not exist");

    if (target.isDirectory())
        return juce::Result::fail ("it is a folder");

    // The file is written beside itself and renamed over; the folder must take a new file.
    const auto probe = folder.getNonexistentChildFile ("." + target.getFileName(), ".probe", false);

    if (! probe.create())
        return juce::Result::fail ("the folder " + folder.getFullPathName() + " cannot be written");

    probe.deleteFile();
    return juce::Result::ok();
}

juce::Result write (const juce::File& target, const std::function<juce::Result (juce::OutputStream&)>& writeContent)
{
    const auto temporary = target.getSiblingFile ("." + target.getFileName() + ".partial");
    temporary.deleteFile();
    juce::Result written = juce::Result::ok();
    juce::Result status = juce::Result::ok();
    juce::int64 expectedSize = 0;

    {
        juce::FileOutputStream stream (temporary);

        if (! stream.openedOk())
            return stream.getStatus();

        MeasuredStream measured (stream);
        written = writeContent (measured);
        // Written out and synced only here; a disk that fills up on the way may report nothing.
        stream.flush();
        status = stream.getStatus();
        expectedSize = measured.getEnd();
    }

    // Only a file holding every byte is taken. What the disk did comes first: a writer that
    // failed because the disk was full says less about it.
    const auto size = temporary.getSize();
    const auto problem = status.failed()        ? status
                         : size != expectedSize ? juce::Result::fail ("the disk took " + juce::String (size) + " of its " + juce::String (expectedSize) + " bytes")
                                                : written;

    if (problem.failed())
    {
        temporary.deleteFile();
        return problem;
    }

    // rename() swaps the new file in at once; juce::File::moveFileTo deletes the old one first,
    // which a process killed at that moment would leave with no file at all.
    if (std::rename (temporary.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) != 0)
    {
        const auto reason = juce::Result::fail (std::strerror (errno));
        temporary.deleteFile();
        return reason;
    }

    return juce::Result::ok();
}
} // namespace WholeFile
