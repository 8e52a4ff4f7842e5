#include "NoteWriter.h"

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

bool NoteWriter::write (juce::MidiBuffer& midi, int channel, int note, float velocity, int offset, juce::int64 blockStart, juce::int64 blockEnd, NoteLength noteLength, double beatsPerMinute)
{
    const auto held = noteLength.endsWhenStruckAgain();

    if (held)
    {
        // The same note still sounding (there is one at most) ends where it starts again.
        for (size_t i = 0; i < numPending; ++i)
        {
            if (pending[i].channel == channel && pending[i].note == note && pending[i].held)
            {
                midi.addEvent (NoteMessages::noteOff (channel, note), offset);
                pending[i] = pending[--numPending];
                break;
            }
        }
    }

    // A note with no room for its Note Off is left out rather than left hanging.
    if (numPending == pending.size())
        return false;

    midi.addEvent (NoteMessages::noteOn (channel, note, velocity), offset);
    const auto samples = held ? juce::jmax ((juce::int64) 1, (juce::int64) std::llround (noteLength.secondsAt (beatsPerMinute) * rate)) : length;
    const auto offSample = blockStart + offset + samples;

    if (offSample < blockEnd && ! held)
        midi.addEvent (NoteMessages::noteOff (channel, note), (int) (offSample - blockStart));
    else
        pending[numPending++] = { offSample, channel, note, held };

    return true;
}

void NoteWriter::writeNoteOffsDue (juce::MidiBuffer& midi, juce::int64 blockStart, juce::int64 blockEnd)
{
    writeDue (midi, blockStart, blockEnd, false);
}

void NoteWriter::writeHeldNoteOffsDue (juce::MidiBuffer& midi, juce::int64 blockStart, juce::int64 blockEnd)
{
    writeDue (midi, blockStart, blockEnd, true);
}

void NoteWriter::writeDue (juce::MidiBuffer& midi, juce::int64 blockStart, juce::int64 blockEnd, bool held)
{
    for (size_t i = 0; i < numPending;)
    {
        const auto& due = pending[i];

        if (due.sample >= blockEnd || due.held != held)
        {
            ++i;
            continue;
        }

        midi.addEvent (NoteMessages::noteOff (due.channel, due.note), (int) juce::jmax ((juce::int64) 0, due.sample - blockStart));
        pending[i] = pending[--numPending];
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
}
