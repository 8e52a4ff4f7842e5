#include "PerformanceFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

PerformanceFile::PerformanceFile()
{
    noteTrack.addEvent (juce::MidiMessage::textMetaEvent (3, trackName));
}

int PerformanceFile::ticksAt (double milliseconds) noexcept
{
    const auto ticksPerMillisecond = ticksPerQuarterNote * beatsPerMinute / 60000.0;
    return juce::roundToInt (milliseconds * ticksPerMillisecond);
}

void PerformanceFile::add (const juce::MidiBuffer& buffer, double startMs, double sampleRate)
{
    for (const auto metadata : buffer)
    {
        auto message = metadata.getMessage();
        message.setTimeStamp (ticksAt (startMs + metadata.samplePosition * 1000.0 / sampleRate));
        // Equal times keep the order of arrival: a Note Off due at the tick of a new Note On of
        // the same note stays before it.
        noteTrack.addEvent (message);
    }
}

juce::MidiFile PerformanceFile::toMidiFile() const
{
    juce::MidiMessageSequence conductor;
    conductor.addEvent (juce::MidiMessage::textMetaEvent (3, trackName));
    conductor.addEvent (juce::MidiMessage::tempoMetaEvent (juce::roundToInt (60000000.0 / beatsPerMinute)));

    juce::MidiFile file;
    file.setTicksPerQuarterNote (ticksPerQuarterNote);
    file.addTrack (conductor);
    file.addTrack (noteTrack);
    return file;
}

juce::String PerformanceFile::checkTarget (const juce::File& target)
{
    const auto folder = target.getParentDirectory();

    if (! folder.isDirectory())
        return "the folder " + folder.getFullPathName() + " does not exist";

    if (target.isDirectory())
        return "it is a folder";

    // The file is written beside itself and renamed over; the folder must take a new file.
    const auto probe = folder.getNonexistentChildFile ("." + target.getFileName(), ".probe", false);

    if (! probe.create())
        return "the folder " + folder.getFullPathName() + " cannot be written";

    probe.deleteFile();
    return {};
}

juce::String PerformanceFile::writeTo (const juce::File& target) const
{
    juce::MemoryOutputStream bytes;

    if (! toMidiFile().writeTo (bytes, 1))
        return "could not make the file";

    const auto temporary = target.getSiblingFile ("." + target.getFileName() + ".partial");
    temporary.deleteFile();
    juce::Result written = juce::Result::ok();

    {
        juce::FileOutputStream stream (temporary);

        if (! stream.openedOk())
            return stream.getStatus().getErrorMessage();

        stream.write (bytes.getData(), bytes.getDataSize());
        // Written out and synced only here; a disk that fills up on the way may report nothing.
        stream.flush();
        written = stream.getStatus();
    }

    // Only a file holding every byte is taken for the recording.
    const auto size = temporary.getSize();

    if (written.failed() || size != (juce::int64) bytes.getDataSize())
    {
        temporary.deleteFile();
        return written.failed() ? written.getErrorMessage()
                                : "the disk took " + juce::String (size) + " of its " + juce::String (bytes.getDataSize()) + " bytes";
    }

    // rename() swaps the new file in at once; juce::File::moveFileTo deletes the old one first,
    // which a process killed at that moment would leave with no file at all.
    if (std::rename (temporary.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) != 0)
    {
        const auto reason = juce::String (std::strerror (errno));
        temporary.deleteFile();
        return reason;
    }

    return {};
}
