#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <map>
#include <ostream>
#include <tuple>
#include <vector>

/** A MIDI event out of a run of blocks, at its sample from the start of the run. */
struct TimedEvent
{
    juce::int64 sample;
    int status;
    int note;
    int value;

    bool isNoteOn() const { return (status & 0xF0) == 0x90; }
    bool isNoteOff() const { return (status & 0xF0) == 0x80; }

    auto tied() const { return std::tie (sample, status, note, value); }
    bool operator== (const TimedEvent& other) const { return tied() == other.tied(); }
    bool operator<(const TimedEvent& other) const { return tied() < other.tied(); }
};

inline std::ostream& operator<< (std::ostream& stream, const TimedEvent& event)
{
    return stream << "{" << event.sample << ": " << std::hex << event.status << std::dec << " " << event.note << " " << event.value << "}";
}

/** A message a host hands in at this sample of the run. */
struct ScheduledMessage
{
    juce::int64 sample;
    juce::MidiMessage message;
};

/** Appends the events of a block that starts at this sample of the run. */
inline void appendEvents (std::vector<TimedEvent>& events, const juce::MidiBuffer& block, juce::int64 start = 0)
{
    for (const auto metadata : block)
    {
        const auto* data = metadata.data;
        events.push_back ({ start + metadata.samplePosition, data[0], metadata.numBytes > 1 ? data[1] : 0, metadata.numBytes > 2 ? data[2] : 0 });
    }
}

/** Runs process (buffer, numSamples) over total samples in blocks of the given sizes, taken in
    turn, handing each message in at its sample; returns every event that comes out. */
template <typename Process>
std::vector<TimedEvent> runBlocks (Process&& process, juce::int64 total, const std::vector<int>& blockSizes, const std::vector<ScheduledMessage>& messages = {})
{
    std::vector<TimedEvent> events;
    juce::MidiBuffer buffer;
    size_t nextMessage = 0;
    size_t nextSize = 0;

    for (juce::int64 start = 0; start < total;)
    {
        const auto size = (int) std::min<juce::int64> (blockSizes[nextSize++ % blockSizes.size()], total - start);
        buffer.clear();

        for (; nextMessage < messages.size() && messages[nextMessage].sample < start + size; ++nextMessage)
            buffer.addEvent (messages[nextMessage].message, (int) (messages[nextMessage].sample - start));

        process (buffer, size);
        appendEvents (events, buffer, start);
        start += size;
    }

    return events;
}

/** The Note Ons of a run. */
inline std::vector<TimedEvent> noteOnsOf (const std::vector<TimedEvent>& events)
{
    std::vector<TimedEvent> ons;
    std::copy_if (events.begin(), events.end(), std::back_inserter (ons), [] (const auto& event)
                  { return event.isNoteOn(); });
    return ons;
}

/** How many Note Ons have no Note Off of the same channel and note exactly delay samples later;
    those whose Note Off would fall at or after end are not counted. */
inline int countNotesWithoutTheirNoteOff (const std::vector<TimedEvent>& events, juce::int64 delay, juce::int64 end)
{
    std::map<std::tuple<juce::int64, int, int>, int> noteOffs;

    for (const auto& event : events)
        if (event.isNoteOff())
            ++noteOffs[{ event.sample, event.status & 0x0F, event.note }];

    auto missing = 0;

    for (const auto& event : events)
    {
        if (! event.isNoteOn() || event.sample + delay >= end)
            continue;

        auto& count = noteOffs[{ event.sample + delay, event.status & 0x0F, event.note }];

        if (count > 0)
            --count;
        else
            ++missing;
    }

    return missing;
}

/** Notes on minus notes off, for each channel and note: what is left sounding at the end. */
inline int countSoundingNotes (const std::vector<TimedEvent>& events)
{
    std::map<std::pair<int, int>, int> sounding;

    for (const auto& event : events)
    {
        if (event.isNoteOn())
            ++sounding[{ event.status & 0x0F, event.note }];
        else if (event.isNoteOff())
            --sounding[{ event.status & 0x0F, event.note }];
    }

    auto total = 0;

    for (const auto& entry : sounding)
        total += std::abs (entry.second);

    return total;
}
