#pragma once

#include "NoteLength.h"
#include "TempoMap.h"

#include <juce_audio_basics/juce_audio_basics.h>

/** A performance kept as a Standard MIDI File: format 1, 960 ticks a quarter note, a first track
    with the name and the tempo map and a second with the notes. The notes lie on the grid of the
    instrument's ticks, a 32nd note each (120 file ticks); each Note Off comes the note's length
    after its Note On (100 ms unless chosen otherwise), at the tempo of the moment, or earlier, just
    before the same note is struck again, when its length says so. Both the live recording and the renderer write
    their files here. */
class PerformanceFile final
{
public:
    static constexpr int ticksPerQuarterNote = 960;
    /** Unless told otherwise, the tempo at which a tick lasts the free clock's 60 ms. */
    static constexpr double defaultBeatsPerMinute = TempoMap::freeClockBeatsPerMinute;
    static constexpr auto trackName = "Kelvor Project";

    /** An empty performance at a tempo: the note track holds only its name. */
    explicit PerformanceFile (double beatsPerMinute = defaultBeatsPerMinute);

    /** From this beat on the tempo is beatsPerMinute; changes come in order. */
    void setTempo (double beat, double beatsPerMinute);

    /** A note played at this beat, on a channel: its Note On there, its Note Off a length later at
        the tempo the file ends up with. Notes come in the order they were played. */
    void addNote (double beat, int channel, int noteNumber, float velocity, NoteLength length = {});

    const TempoMap& getTempoMap() const noexcept { return tempoMap; }

    /** The whole performance as a MIDI file. */
    juce::MidiFile toMidiFile() const;

    /** Writes the file to a temporary file beside target, then renames it over target, so that
        target is only ever a complete file; fails, saying why, when it could not. */
    juce::Result writeTo (const juce::File& target) const;

    /** The file tick nearest to a beat. */
    static int ticksAt (double beat) noexcept;

private:
    struct Note
    {
        double beat;
        int channel;
        int noteNumber;
        float velocity;
        NoteLength length;
    };

    double endBeatOf (const Note& note) const;

    TempoMap tempoMap;
    std::vector<Note> notes;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PerformanceFile)
};
