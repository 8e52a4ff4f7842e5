#pragma once

#include "HandOverQueue.h"
#include "TickCount.h"
#include "TransportChanges.h"

#include <music/NoteLength.h>

/** What the audio thread and the world's ticking thread hand each other, without locks: the
    host's messages, each with the tick it acts on, and the last tick whose messages are all known;
    the transport's starts and stops; the notes each tick played, and how far the ticks have got. */
struct WorldHandOver
{
    /** A host message acts on this many ticks after the last one at or before it (half a beat on
        the song's grid), more than the ticking thread runs ahead, so that which tick it reaches
        never depends on the blocks or on thread timing. */
    static constexpr juce::int64 inputDelayTicks = 4;
    /** A tick starts only with room for this many notes; beyond it, its notes are left out. */
    static constexpr int notesPerTick = 4096;

    struct HostMessage
    {
        juce::int64 tick;
        std::array<juce::uint8, 3> bytes;
        /** A parameter's new value in place of MIDI, when it is one. */
        int parameter = -1;
        float value = 0.0f;
        /** The transport change in force when it came. */
        juce::int64 transportChange = 0;
    };

    struct PlayedNote
    {
        juce::int64 tick;
        int note;
        float velocity;
        NoteLength length;
        /** The setup's note generation when it was played. */
        juce::int64 generation;
    };

    HandOverQueue<HostMessage, 4096> hostMessages;
    std::atomic<juce::int64> ticksKnownUntil { 0 };
    TransportChanges transport;
    HandOverQueue<PlayedNote, 16384> playedNotes;
    TickCount ticks;
    /** Signalled by the ticking thread after each tick, for an offline block that waits for it. */
    juce::WaitableEvent tickDone;

    /** Notes that came after their sample (the world fell behind) and notes left out. */
    std::atomic<int> lateNotes { 0 };
    std::atomic<int> droppedNotes { 0 };

    /** Whether a tick has room for its notes. */
    bool hasRoomForATick() const noexcept { return playedNotes.freeSpace() >= notesPerTick; }

    /** Starts again from tick 0, with nothing queued: before any block, the messages of the first
        ticks are known (there are none). While neither thread uses it. */
    void restart() noexcept;
};
