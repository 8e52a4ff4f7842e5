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
}

bool NoteWriter::write (juce::MidiBuffer& midi, int channel, int note, float velocity, int offset, juce::int64 blockStart, juce::int64 blockEnd)
{
    // A note with no room for its Note Off is left out rather than left hanging.
    if (numPending == pending.size())
        return false;

    midi.addEvent (NoteMessages::noteOn (channel, note, velocity), offset);
    const auto offSample = blockStart + offset + length;

    if (offSample < blockEnd)
        midi.addEvent (NoteMessages::noteOff (channel, note), (int) (offSample - blockStart));
    else
        pending[numPending++] = { offSample, channel, note };

    return true;
}

void NoteWriter::writeNoteOffsDue (juce::MidiBuffer& midi, juce::int64 blockStart, juce::int64 blockEnd)
{
    for (size_t i = 0; i < numPending;)
    {
        const auto& due = pending[i];

        if (due.sample >= blockEnd)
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
