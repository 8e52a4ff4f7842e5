#include "PerformanceFile.h"

#include "NoteMessages.h"

#include <files/WholeFile.h>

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

juce::Result PerformanceFile::writeTo (const juce::File& target) const
{
    const auto file = toMidiFile();
    return WholeFile::write (target, [&file] (juce::OutputStream& stream)
                             { return file.writeTo (stream, 1) ? juce::Result::ok() : juce::Result::fail ("could not make the file"); });
}
