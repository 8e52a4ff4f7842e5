#pragma once

#include <juce_core/juce_core.h>

#include <functional>

/** Files that are only ever whole: written beside the target under a temporary name, flushed to
    the disk, taken only when the disk holds every byte, then renamed over the target at once. A
    disk that fills up on the way leaves the target as it was and says so. */
namespace WholeFile
{
/** Whether target can be written, or why not (its folder missing or not writable, or target a
    folder). Leaves target as it was. */
juce::Result checkTarget (const juce::File& target);

/** Writes target through writeContent, which writes into the stream it is given (seeking back
    within it if need be) and says whether it could; succeeds once target holds the whole file. */
juce::Result write (const juce::File& target, const std::function<juce::Result (juce::OutputStream&)>& writeContent);

/** A stream that writes into another, for a writer that takes ownership of its stream: deleting
    it leaves the other alone. */
class BorrowedStream : public juce::OutputStream
{
public:
    explicit BorrowedStream (juce::OutputStream& streamToWriteTo) noexcept
        : stream (streamToWriteTo)
    {
    }

    void flush() override { stream.flush(); }
    bool setPosition (juce::int64 position) override { return stream.setPosition (position); }
    juce::int64 getPosition() override { return stream.getPosition(); }
    bool write (const void* data, size_t numBytes) override { return stream.write (data, numBytes); }

private:
    juce::OutputStream& stream;

    JUCE_DECLARE_NON_COPYABLE (BorrowedStream)
};
} // namespace WholeFile
