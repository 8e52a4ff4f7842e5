#include "NoteMessages.h"

juce::MidiBuffer NoteMessages::make (int channel, int noteNumber, float velocity)
{
    const auto channelOffset = juce::jlimit (1, 16, channel) - 1;
    const auto note = noteNumber & 0x7F;
    const auto velocityByte = (int) juce::jlimit (0.0f, 127.0f, velocity);

    juce::MidiBuffer buffer;
    buffer.addEvent (juce::MidiMessage (0x90 + channelOffset, note, velocityByte), 0);
    buffer.addEvent (juce::MidiMessage (0x80 + channelOffset, note, 0), noteOffSample);
    return buffer;
}
