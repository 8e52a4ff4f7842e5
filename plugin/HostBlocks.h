#pragma once

#include "HostClock.h"
#include "NoteWriter.h"
#include "ParameterBridge.h"
#include "PlaybackSetup.h"
#include "WorldHandOver.h"

/** The audio thread's side of the hosted instrument, one block of the host's at a time: the host's
    MIDI and parameter changes go to the world, each on the tick it acts on; the notes of the ticks
    the block holds come back, each at its tick's sample. Live it never waits for the world;
    offline it waits for the ticks its block needs, so that nothing comes late. */
class HostBlocks final
{
public:
    using Playback = InstrumentSettings::Playback;

    /** The blocks of the world that this thread ticks, through this hand-over. */
    HostBlocks (WorldHandOver& handOver, PlaybackSetup& setup, ParameterBridge& parameters, juce::Thread& tickingThread);

    /** Sample 0 of this rate, the transport not yet heard of; false, and silence from then on,
        for a rate outside 1 kHz to 10 MHz. */
    bool prepare (double sampleRate);

    /** Every sounding note ends at the start of the next block; any thread. */
    void endSoundingNotes() noexcept { endAllNotes = true; }

    /** Takes the host's MIDI from the buffer and leaves the instrument's notes in it, on this
        channel, with what the host reports of its transport for the block. */
    void process (juce::MidiBuffer& midi, int numSamples, bool offline, const juce::Optional<juce::AudioPlayHead::PositionInfo>& position, Playback playback, int outputChannel);

    /** A bypassed block: no tick and no input; the sounding notes end at its first sample. */
    void processBypassed (juce::MidiBuffer& midi);

    /** Where the ticks fall; its choice and what it reports may be read on any thread. */
    HostClock& getClock() noexcept { return clock; }
    const HostClock& getClock() const noexcept { return clock; }

private:
    WorldHandOver& handOver;
    PlaybackSetup& setup;
    ParameterBridge& parameters;
    juce::Thread& tickingThread;

    double sampleRate = 0.0;
    HostClock clock;
    // The samples and ticks gone by.
    juce::int64 position = 0;
    juce::int64 ticksPassed = 0;
    NoteWriter noteWriter;
    std::atomic<bool> endAllNotes { false };

    bool followsSetup (Playback playback) const noexcept;
    void queueParameterChanges (const HostClock::Block& block);
    void queueHostMessages (const juce::MidiBuffer& midi, const HostClock::Block& block, Playback playback);
    bool worldHasCaughtUp (bool arranging) const noexcept;
    void waitForTheWorldWhileStopped (bool arranging);
    void waitForTick (juce::int64 tick);
    void writePlayedNotes (juce::int64 upToTick, int offset, juce::int64 blockStart, int outputChannel);
};
