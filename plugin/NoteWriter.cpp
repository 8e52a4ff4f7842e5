#include "NoteWriter.h"

#include <algorithm>
#include <cmath>
#include <music/NoteMessages.h>

juce::int64 NoteWriter::noteLength (double sampleRate) noexcept
{
    // The same 100 ms as every other destination of the notes.
    return std::llround (NoteMessages::noteOffSample * sampleRate / NoteMessages::sampleRate);
}

void NoteWriter::setSampleRate (double sampleRate) noexcept
{
    length = noteLength (sampleRate);
    rate = sampleRate;
}

bool NoteWriter::write (int channel, int note, float velocity, int offset, juce::int64 blockStart, NoteLength noteLength, double beatsPerMinute)
{
    // A note with no room for its Note Off is left out rather than left hanging.
    if (numPending == pending.size() || numNoteOns == noteOns.size())
        return false;

    const auto strike = blockStart + offset;
    const auto endsWhenStruckAgain = noteLength.endsWhenStruckAgain();

    // The same note still sounding ends where it starts again, unless both are of the default
    // length: with only those sounding, as in the default, there is nothing to look for.
    for (size_t i = 0; (endsWhenStruckAgain || numPendingLonger > 0) && i < numPending; ++i)
    {
        auto& sounding = pending[i];

        if (sounding.channel == channel && sounding.note == note && sounding.sample > strike && (endsWhenStruckAgain || sounding.endsWhenStruckAgain))
        {
            sounding.sample = strike;
            sounding.endedBy = (int) numNoteOns;
        }
    }

    const auto samples = endsWhenStruckAgain ? juce::jmax ((juce::int64) 1, (juce::int64) std::llround (noteLength.secondsAt (beatsPerMinute) * rate)) : length;
    noteOns[numNoteOns++] = { offset, channel, note, velocity };
    pending[numPending++] = { strike + samples, channel, note, endsWhenStruckAgain, -1 };
    numPendingLonger += endsWhenStruckAgain ? 1 : 0;
    return true;
}

void NoteWriter::finishBlock (juce::MidiBuffer& midi, juce::int64 blockStart, juce::int64 blockEnd)
{
    size_t count = 0;

    for (size_t i = 0; i < numNoteOns; ++i)
    {
        const auto& on = noteOns[i];
        written[count] = { blockStart + on.offset, 2 * (int) i + 1, on.channel, on.note, on.velocity, true };
        ++count;
    }

    numNoteOns = 0;

    for (size_t i = 0; i < numPending;)
    {
        const auto due = pending[i];

        // One that a strike ends goes with that strike's Note On, even in a block of no samples.
        if (due.sample >= blockEnd && due.endedBy < 0)
        {
            ++i;
            continue;
        }

        written[count] = { juce::jmax (blockStart, due.sample), due.endedBy >= 0 ? 2 * due.endedBy : -1, due.channel, due.note, 0.0f, false };
        ++count;
        numPendingLonger -= due.endsWhenStruckAgain ? 1 : 0;
        pending[i] = pending[--numPending];
    }

    // Sorting a fixed array allocates nothing.
    std::sort (written.begin(), written.begin() + (std::ptrdiff_t) count, [] (const Written& a, const Written& b)
               { return a.sample != b.sample ? a.sample < b.sample : a.order < b.order; });

    for (size_t i = 0; i < count; ++i)
    {
        const auto& event = written[i];
        const auto message = event.isNoteOn ? NoteMessages::noteOn (event.channel, event.note, event.velocity) : NoteMessages::noteOff (event.channel, event.note);
        midi.addEvent (message, (int) (event.sample - blockStart));
    }
}

void NoteWriter::endAllBy (juce::int64 sample) noexcept
{
    for (size_t i = 0; i < numPending; ++i)
        pending[i].sample = juce::jmin (pending[i].sample, sample);
}

void NoteWriter::endAllNow (juce::MidiBuffer& midi)
{
    for (size_t i = 0; i < numPending; ++i)
        midi.addEvent (NoteMessages::noteOff (pending[i].channel, pending[i].note), 0);

    numPending = 0;
    numPendingLonger = 0;
    numNoteOns = 0;
}
