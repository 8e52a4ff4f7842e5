#pragma once

#include <juce_core/juce_core.h>

#include <functional>

/** Files that are only ever whole: written beside the target under a temporary name, flushed to
    the disk, taken only when the disk holds every byte, then renamed over the target at once. A
    disk that fills up on the way leaves the target as it was and says so. */
namespace WholeFile
{
/** Why target could not be written (its folder missing or not writable, or target a folder), or
    an empty string when it can. Leaves target as it was. */
juce::String checkTarget (const juce::File& target);

/** Writes target through writeContent, which writes into the stream it is given (seeking back
    within it if need be) and returns why it could not, or an empty string. Returns why the file
    could not be written, or an empty string once target holds it. */
juce::String write (const juce::File& target, const std::function<juce::String (juce::OutputStream&)>& writeContent);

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
