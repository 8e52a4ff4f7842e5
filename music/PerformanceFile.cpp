#include "PerformanceFile.h"

#include "NoteMessages.h"

#include <algorithm>
#include <files/WholeFile.h>
#include <map>
#include <tuple>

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

void PerformanceFile::addNote (double beat, int channel, int noteNumber, float velocity, NoteLength length)
{
    notes.push_back ({ beat, channel, noteNumber, velocity, length });
}

double PerformanceFile::endBeatOf (const Note& note) const
{
    if (note.length.isNoteValue())
        return note.beat + note.length.beats();

    return tempoMap.beatAt (tempoMap.secondsAt (note.beat) + note.length.getMilliseconds() / 1000.0);
}

juce::MidiFile PerformanceFile::toMidiFile() const
{
    juce::MidiMessageSequence noteTrack;
    noteTrack.addEvent (juce::MidiMessage::textMetaEvent (3, trackName));

    // A Note Off may fall after a tempo change that came after its note: its place is known only now.
    std::vector<double> offBeats;

    for (const auto& note : notes)
        offBeats.push_back (endBeatOf (note));

    // A note struck again before its end ends there, unless both are of the default length: the
    // first such strike of the same note on the same channel, among the note's later ones.
    std::vector<int> endedBy (notes.size(), -1);
    std::map<std::pair<int, int>, std::vector<size_t>> strikesOf;

    for (size_t i = 0; i < notes.size(); ++i)
        strikesOf[{ notes[i].channel, notes[i].noteNumber & 0x7F }].push_back (i);

    for (const auto& [key, strikes] : strikesOf)
    {
        for (size_t k = 0; k < strikes.size(); ++k)
        {
            const auto& note = notes[strikes[k]];

            for (auto later = k + 1; later < strikes.size() && notes[strikes[later]].beat < offBeats[strikes[k]]; ++later)
            {
                if (note.length.endsWhenStruckAgain() || notes[strikes[later]].length.endsWhenStruckAgain())
                {
                    offBeats[strikes[k]] = notes[strikes[later]].beat;
                    endedBy[strikes[k]] = (int) strikes[later];
                    break;
                }
            }
        }
    }

    // At the same tick, as the live instrument sends them: a Note Off that came due first, then
    // each Note On in the order played, a Note Off that a strike ends just before that strike's.
    struct Event
    {
        int tick;
        long order;
        size_t index;
        juce::MidiMessage message;
    };

    std::vector<Event> events;

    for (size_t i = 0; i < notes.size(); ++i)
    {
        const auto& note = notes[i];
        events.push_back ({ ticksAt (note.beat), 2 * (long) i + 1, i, NoteMessages::noteOn (note.channel, note.noteNumber, note.velocity) });
        events.push_back ({ ticksAt (offBeats[i]), endedBy[i] >= 0 ? 2 * (long) endedBy[i] : -1, i, NoteMessages::noteOff (note.channel, note.noteNumber) });
    }

    std::sort (events.begin(), events.end(), [] (const Event& a, const Event& b)
               { return std::tie (a.tick, a.order, a.index) < std::tie (b.tick, b.order, b.index); });

    for (const auto& event : events)
        noteTrack.addEvent (event.message, event.tick);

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
