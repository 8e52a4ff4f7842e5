/*
 * Builds the raw three-byte messages that start and end a note, fitting channel, note and velocity
 * into their MIDI ranges.
 */
#include "NoteMessages.h"

#include "MidiChannels.h"

#include <cstring>

juce::MidiBuffer NoteMessages::make (int channel, int noteNumber, float velocity, int offSample)
{
    juce::MidiBuffer buffer;
    buffer.addEvent (noteOn (channel, noteNumber, velocity), 0);
    // With offSample 0 the Note Off still comes second, because the buffer keeps events at one
    // position in the order added.
    buffer.addEvent (noteOff (channel, noteNumber), offSample);
    return buffer;
}

juce::MidiMessage NoteMessages::noteOn (int channel, int noteNumber, float velocity) noexcept
{
    const auto velocityByte = (int) juce::jlimit (0.0f, 127.0f, velocity);
    // Channels count from 0 in the status byte: channel 10 gives 0x99.
    return { 0x90 + MidiChannels::limit (channel) - 1, noteNumber & 0x7F, velocityByte };
}

bool NoteMessages::sameBytes (const juce::MidiMessage& a, const juce::MidiMessage& b) noexcept
{
    return a.getRawDataSize() == b.getRawDataSize() && std::memcmp (a.getRawData(), b.getRawData(), (size_t) a.getRawDataSize()) == 0;
}

juce::MidiMessage NoteMessages::noteOff (int channel, int noteNumber) noexcept
{
    return { 0x80 + MidiChannels::limit (channel) - 1, noteNumber & 0x7F, 0 };
}
