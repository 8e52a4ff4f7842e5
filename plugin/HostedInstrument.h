#pragma once

#include "HandOverQueue.h"
#include "HostClock.h"
#include "NoteWriter.h"
#include "ParameterBridge.h"
#include "PlaybackSetup.h"
#include "TickCount.h"
#include "TransportChanges.h"

#include <core/InstrumentSettings.h>
#include <core/LiveInstrument.h>
#include <core/SceneRecord.h>

/** The instrument inside a host: one Instrument for the plug-in's whole life, whose world ticks on
    the host's clock (HostClock) and whose notes are written into the host's blocks at the samples
    of their ticks (NoteWriter).

    A tick of a full polygon can take far longer than an audio callback may, so the world ticks on
    a thread of its own, a few ticks ahead of the audio. A host message acts on the fourth tick
    after the last one at or before it, more than that lead, so which tick it reaches never depends
    on the blocks or on thread timing. The audio thread only copies, through lock-free queues: the
    host's messages to the world, the ticks' notes back. It never waits for the world, except when
    the host renders offline, where it waits for the ticks its block needs. A window shows it on
    the message thread, told after each tick. */
class HostedInstrument final : public LiveInstrument
    , private Physics::NotePlayer
    , private juce::Thread
    , private juce::AsyncUpdater
{
public:
    HostedInstrument();
    ~HostedInstrument() override;

    /** Starts the clock at sample 0 of this rate, processing stopped; notes still sounding end at
        the next block's start. A rate outside 1 kHz to 10 MHz leaves the instrument silent. */
    void prepare (double sampleRate, int maximumBlockSize);

    /** Processing stops: the world stops ticking; the notes sounding end at the next block's start. */
    void release();

    /** Every sounding note ends at the start of the next block; any thread. */
    void endSoundingNotes() noexcept;

    /** One block on the audio thread: takes the host's MIDI from the buffer and leaves the
        instrument's notes in it, with what the host reports of its transport. Offline, waits for
        the ticks that the block holds. */
    void process (juce::MidiBuffer& midi, int numSamples, bool offline, const juce::Optional<juce::AudioPlayHead::PositionInfo>& position = {});

    /** A bypassed block: no tick and no input; the sounding notes end at its first sample. */
    void processBypassed (juce::MidiBuffer& midi);

    /** Held by the ticking thread for each tick: hold it to touch the instrument from elsewhere. */
    juce::CriticalSection& getLock() noexcept override { return worldLock; }
    Instrument& getInstrument() noexcept override { return instrument; }

    void click (b2Vec2 point) override;
    bool perform (const KeyCommand& command) override;

    ShownSettings getShownSettings() override;
    int getOutputChannel() const noexcept { return outputChannel.load(); }
    void setOutputChannel (int channel) override;
    void setInputChannel (int channel) override;
    void setScale (NoteStrategy::Strategy scale) override;
    void setKey (const std::string& key) override;

    InstrumentSettings getSettings();
    /** Plays with these settings from now on; a window showing them is told. */
    void setSettings (const InstrumentSettings& settings);

    /** Where the world's own changes to what a parameter shows go; linked once, before
        processing starts. */
    void linkParameters (ParameterBridge::Report report);

    /** The host set a parameter (HostParameters' index and range), on any thread: it acts on the
        world as a host message at the next block's start does, or at once while stopped. */
    void parameterChangedByHost (int index, float value) noexcept;

    /** What a playback of the host's transport starts from (see PlaybackSetup); with the free
        clock the world always runs on. */
    using Playback = InstrumentSettings::Playback;
    void setPlayback (Playback playback) noexcept { playbackChoice = playback; }
    Playback getPlayback() const noexcept { return playbackChoice.load(); }

    /** What a project keeps of the world, and the seed. */
    SceneRecord getScene();
    /** Takes a project's scene; returns how many of its balls were not sound and left out. */
    size_t setScene (const SceneRecord& record);

    /** A host message acts on this many ticks after the last one at or before it. */
    static constexpr juce::int64 inputDelayTicks = 4;

    /** The "Clock" box's choices: the host's clock (the default) or the free one. */
    juce::StringArray getClockNames() const;
    int getClockIndex() const;
    void setClockIndex (int index);
    /** One line on the clock that drives the world now, for the window. */
    juce::String describeClock() const;

    /** Notes that came after their sample (the world fell behind) and notes left out (too many
        sounding at once); both stay 0 while the world keeps up. */
    int getLateNotes() const noexcept { return lateNotes.load(); }
    int getDroppedNotes() const noexcept { return droppedNotes.load(); }

    /** Whether the ticking thread has run every tick the blocks so far let it, as far as the notes
        waiting for the audio leave it room: the whole lead a live block needs. Any thread. */
    bool hasRunAhead() const noexcept;

private:
    struct HostMessage
    {
        juce::int64 tick;
        std::array<juce::uint8, 3> bytes;
        // A parameter's new value in place of MIDI, when it is one.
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
        juce::int64 generation;
    };

    // A tick starts only with room for this many notes; beyond it, its notes are left out.
    static constexpr int playedNotesPerTick = 4096;

    juce::CriticalSection worldLock;
    // Each instance places its balls with a sequence of its own.
    Instrument instrument { static_cast<Physics::NotePlayer&> (*this), std::make_unique<Physics::SeededRandom>() };
    std::atomic<int> outputChannel { 1 };
    std::atomic<bool> settingsChangedElsewhere { false };
    std::atomic<Playback> playbackChoice { InstrumentSettings().playback };
    ParameterBridge parameters;

    // Set by prepare() while nothing else runs.
    double sampleRate = 0.0;

    // Audio thread to ticking thread: the host's messages, each with the tick it acts on, the last
    // tick whose messages are all known, and the transport's starts and stops.
    HandOverQueue<HostMessage, 4096> hostMessages;
    std::atomic<juce::int64> ticksKnownUntil { 0 };
    TransportChanges transport;

    // Ticking thread to audio thread: the notes of each tick, and the ticks run.
    HandOverQueue<PlayedNote, 16384> playedNotes;
    TickCount ticks;
    juce::WaitableEvent tickDone;

    // Under the world's lock.
    PlaybackSetup setup { instrument, ticks };

    // The audio thread's own: the clock, the samples and ticks gone by, the notes still sounding.
    HostClock clock;
    juce::int64 position = 0;
    juce::int64 ticksPassed = 0;
    NoteWriter noteWriter;
    std::atomic<bool> endAllNotes { false };

    std::atomic<int> lateNotes { 0 };
    std::atomic<int> droppedNotes { 0 };

    // The ticking thread.
    void run() override;
    bool tickIfDue();
    bool takeUpTransportChange();
    void actOnMessagesUpTo (juce::int64 tick);
    void actOnMessagesDueNow();
    void applyParameter (int index, float value);
    void sendNoteOnMessage (int noteNumber, float velocity) override;
    void stopTicking();

    // The audio thread.
    bool followsSetup() const noexcept;
    void queueParameterChanges (const HostClock::Block& block);
    void queueHostMessages (const juce::MidiBuffer& midi, const HostClock::Block& block);
    void waitForTheWorldWhileStopped (bool arranging);
    void waitForTick (juce::int64 tick);
    bool worldHasCaughtUp (bool arranging) const noexcept;
    void writePlayedNotes (juce::MidiBuffer& midi, juce::int64 upToTick, int offset, juce::int64 blockStart, juce::int64 blockEnd);

    // Settings, under the world's lock unless said.
    void takeChoices (const InstrumentSettings& settings);
    void setClock (Clock choice) noexcept;
    InstrumentSettings currentSettings();
    /** The settings to report once the lock is released, if a host listens. */
    std::optional<InstrumentSettings> settingsForHost();
    /** Outside the world's lock. */
    void reportWorldChanges (const std::optional<InstrumentSettings>& settings);
    void reportSettings (const InstrumentSettings& settings, bool gesture);

    void handleAsyncUpdate() override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HostedInstrument)
};
