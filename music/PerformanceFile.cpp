#include "PerformanceFile.h"

#include "NoteMessages.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

PerformanceFile::PerformanceFile (double beatsPerMinute)
    : tempoMap (beatsPerMinute)
{
}

int PerformanceFile::ticksAt (double beat) noexcept
{
    return juce::roundToInt (beat * ticksPerQuarterNote);
}

void PerformanceFile::setTempo (double beat, double beatsPerMinute)
{
    tempoMap.setTempo (beat, beatsPerMinute);
}

void PerformanceFile::addNote (double beat, int channel, int noteNumber, float velocity)
{
    notes.push_back ({ beat, channel, noteNumber, velocity });
}

juce::MidiFile PerformanceFile::toMidiFile() const
{
    juce::MidiMessageSequence noteTrack;
    noteTrack.addEvent (juce::MidiMessage::textMetaEvent (3, trackName));

    // A Note Off may fall after a tempo change that came after its note: its place is known only now.
    // Equal times keep the order of arrival: a Note Off due at the tick of a new Note On of the same
    // note stays before it.
    for (const auto& note : notes)
    {
        const auto offBeat = tempoMap.beatAt (tempoMap.secondsAt (note.beat) + NoteMessages::noteOffSeconds);
        noteTrack.addEvent (NoteMessages::noteOn (note.channel, note.noteNumber, note.velocity), ticksAt (note.beat));
        noteTrack.addEvent (NoteMessages::noteOff (note.channel, note.noteNumber), ticksAt (offBeat));
    }

    juce::MidiMessageSequence conductor;
    conductor.addEvent (juce::MidiMessage::textMetaEvent (3, trackName));

    for (const auto& change : tempoMap.getChanges())
        conductor.addEvent (juce::MidiMessage::tempoMetaEvent (juce::roundToInt (60000000.0 / change.beatsPerMinute)), ticksAt (change.beat));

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
