#pragma once

#include "HostClock.h"
#include "HostParameters.h"

#include <array>
#include <atomic>
#include <core/InstrumentSettings.h>
#include <core/LiveInstrument.h>
#include <core/SceneRecord.h>
#include <functional>
#include <optional>

/** The instrument inside a host: one Instrument for the plug-in's whole life, whose world ticks on
    the host's clock (HostClock says where the ticks fall: every 32nd note of the song while the
    transport plays, or every 60 ms of samples) and whose notes are written into the host's blocks
    at the samples of their ticks.

    A tick of a full polygon can take tens of milliseconds, far more than an audio callback may,
    so the world ticks on a thread of its own, ahead of the audio: the ticks are numbered in the
    order they come, and the thread runs a few of them before the audio reaches them. A host message
    acts on the fourth tick after the last one at or before it (half a beat later on the song's
    grid), more than that lead, so which tick it reaches never depends on the host, the block sizes
    or on thread timing: the same messages make the same notes.
    The audio thread only copies: host messages into one queue, the ticks' notes out of another,
    each Note On at its tick's sample and its Note Off 100 ms of samples later, however many blocks
    away. It never waits for the world, except when the host renders offline, where it waits for
    the ticks its block needs, so that nothing comes late.
    A window shows it on the message thread, told after each tick. */
class HostedInstrument final : public LiveInstrument
    , private Physics::NotePlayer
    , private juce::Thread
    , private juce::AsyncUpdater
{
public:
    HostedInstrument();
    ~HostedInstrument() override;

    /** Starts the clock at sample 0 of this rate (processing is stopped). Notes still sounding end
        at the start of the next block. A rate outside 1 kHz to 10 MHz leaves the instrument silent
        until a usable one comes. */
    void prepare (double sampleRate, int maximumBlockSize);

    /** Processing stops: the world stops ticking, and the notes still sounding end at the start of
        the next block that the host processes. */
    void release();

    /** Every sounding note ends at the start of the next block; any thread may ask. */
    void endSoundingNotes() noexcept;

    /** One block on the audio thread: takes the host's MIDI from the buffer and leaves the
        instrument's notes in it, with what the host reports of its transport for the block (if
        anything). Offline, waits for the ticks that the block holds. */
    void process (juce::MidiBuffer& midi, int numSamples, bool offline, const juce::Optional<juce::AudioPlayHead::PositionInfo>& position = {});

    /** A bypassed block: no tick and no input; the sounding notes end at its first sample. */
    void processBypassed (juce::MidiBuffer& midi);

    /** Held by the ticking thread for each tick: hold it to touch the instrument from elsewhere. */
    juce::CriticalSection& getLock() noexcept override { return worldLock; }
    Instrument& getInstrument() noexcept override { return instrument; }

    void click (juce::Point<float> point) override;
    bool pressKey (const juce::KeyPress& key) override;

    ShownSettings getShownSettings() override;
    int getOutputChannel() const noexcept { return outputChannel.load(); }
    void setOutputChannel (int channel) override;
    void setInputChannel (int channel) override;
    void setScale (NoteStrategy::Strategy scale) override;
    void setKey (const std::string& key) override;

    InstrumentSettings getSettings();
    /** Plays with these settings from now on; a window showing them is told. */
    void setSettings (const InstrumentSettings& settings);

    /** Where the world's own changes to what a parameter shows go (the window's boxes, a key, a
        controller): passed to report on the thread that made them, as a gesture when they come from
        the window. Linked before processing starts, for the instrument's whole life. */
    using ParameterReport = std::function<void (int index, float value, bool gesture)>;
    void linkParameters (ParameterReport report);

    /** The host set a parameter (HostParameters' index and range), on any thread: the change acts
        on the world at a tick as a host message at the next block's start does, or at once while
        the transport is stopped. */
    void parameterChangedByHost (int index, float value) noexcept;

    /** What a playback of the host's transport starts from (Runs on, unless told). From the setup: while the transport
        is stopped, what the window, the host's MIDI and its parameters do arranges the setup; each
        playback starts from it, with the instrument's draws seeded from it, so that it repeats;
        when the transport stops, the world is the setup again. Runs on: the world goes on from
        wherever it is. With the free clock the world always runs on. */
    using Playback = InstrumentSettings::Playback;
    void setPlayback (Playback playback) noexcept { playbackChoice = playback; }
    Playback getPlayback() const noexcept { return playbackChoice.load(); }

    /** What a project keeps of the world: the setup, or the world as it is when there is none to
        play from (running on, the free clock), and the seed. */
    SceneRecord getScene();
    /** Takes a project's scene: the world as it holds it, and the setup to play from. Returns
        how many of its balls were not sound and left out. */
    size_t setScene (const SceneRecord& record);

    /** How long after its Note On a Note Off comes, in samples at this rate. */
    static juce::int64 noteOffDelay (double sampleRate) noexcept;

    /** A host message acts on this many ticks after the last one at or before it. */
    static constexpr juce::int64 inputDelayTicks = 4;

    /** The clock is chosen in the window's "Clock" box: the host's (the default) or the free one. */
    juce::StringArray getClockNames() const override;
    int getClockIndex() const override;
    void setClockIndex (int index) override;
    /** One line on the clock that drives the world now, for the window. */
    juce::String describeClock() const override;

    /** Notes that came after their sample (the world fell behind) and notes left out (more than
        maxSoundingNotes at once); both stay 0 while the world keeps up. */
    int getLateNotes() const noexcept { return lateNotes.load(); }
    int getDroppedNotes() const noexcept { return droppedNotes.load(); }

    /** Whether the ticking thread has run every tick the blocks so far let it, as far as the notes
        waiting for the audio leave it room: its whole lead, which a live block needs for its notes
        to come on time. Any thread may ask. */
    bool hasRunAhead() const noexcept;

    static constexpr size_t maxSoundingNotes = 4096;

private:
    struct HostMessage
    {
        juce::int64 tick;
        std::array<juce::uint8, 3> bytes;
        // A parameter's new value in place of MIDI, when it is one.
        int parameter = -1;
        float value = 0.0f;
        juce::int64 playback = 0;
    };

    struct PlayedNote
    {
        juce::int64 tick;
        int note;
        float velocity;
        juce::int64 playback;
    };

    struct PendingNoteOff
    {
        juce::int64 sample;
        int channel;
        int note;
    };

    static constexpr int hostMessageCapacity = 4096;
    static constexpr int playedNoteCapacity = 16384;
    // A tick starts only with room for this many notes; beyond it, its notes are left out.
    static constexpr int playedNotesPerTick = 4096;

    juce::CriticalSection worldLock;
    // Each instance places its balls with a sequence of its own.
    Instrument instrument { static_cast<Physics::NotePlayer&> (*this), std::make_unique<Physics::SeededRandom>() };
    std::atomic<int> outputChannel { 1 };
    std::atomic<bool> settingsChangedElsewhere { false };

    // Set by prepare() while nothing else runs.
    double sampleRate = 0.0;

    // Audio thread to ticking thread: the host's messages, each with the tick it acts on, and the
    // last tick whose messages are all known.
    juce::AbstractFifo hostMessageFifo { hostMessageCapacity };
    std::array<HostMessage, hostMessageCapacity> hostMessages;
    std::atomic<juce::int64> ticksKnownUntil { 0 };

    // Ticking thread to audio thread: the notes of each tick, and the last tick run.
    juce::AbstractFifo playedNoteFifo { playedNoteCapacity };
    std::array<PlayedNote, playedNoteCapacity> playedNotes;
    std::atomic<juce::int64> ticksDone { 0 };
    juce::WaitableEvent tickDone;

    // The ticking thread's own.
    juce::int64 currentTick = 0;

    // The audio thread's own: the clock, the samples and ticks gone by, the notes still sounding.
    HostClock clock;
    juce::int64 position = 0;
    juce::int64 ticksPassed = 0;
    std::array<PendingNoteOff, maxSoundingNotes> pendingNoteOffs;
    size_t numPendingNoteOffs = 0;
    std::atomic<bool> endAllNotes { false };

    // The host's changes not yet queued for the world, and what the world last showed of each
    // parameter, so that only its own changes are reported.
    ParameterReport reportParameter;
    std::array<std::atomic<float>, HostParameters::count> hostValues {};
    std::array<std::atomic<bool>, HostParameters::count> hostValueChanged {};
    std::array<std::atomic<float>, HostParameters::count> worldValues {};

    // The setup, under the world's lock. While the transport is stopped the world holds it: it is
    // the setup, run ahead by the ticks that start the next playback (ticks draw nothing random,
    // so they depend on the setup alone); an edit of the setup runs them again from it.
    std::atomic<Playback> playbackChoice { Playback::runsOn };
    std::optional<SceneRecord> setup;
    bool holdingSetup = false;
    bool tickingPlayback = false;
    juce::int64 holdTick = 0;
    // Notes of ticks run ahead from a setup that has changed since are never heard: each change
    // begins a new generation of notes, and the audio thread drops notes of an older one.
    std::atomic<juce::int64> noteGeneration { 0 };

    // Audio thread to ticking thread: each start and stop of the transport, following a setup, is
    // a new playback number; host messages of an older one are dropped. Set by the audio thread,
    // the count last.
    std::atomic<juce::int64> playbackTick { 0 };
    enum class TransportEvent
    {
        stop,
        play,
        // The free clock: the world runs on, no setup.
        runOn
    };

    std::atomic<TransportEvent> playbackEvent { TransportEvent::stop };
    std::atomic<juce::int64> playbackCount { 0 };
    // The playback the ticking thread has taken up, published after its ticksDone.
    std::atomic<juce::int64> playbackTaken { 0 };
    juce::int64 audioPlayback = 0;
    TransportEvent audioEvent = TransportEvent::stop;

    std::atomic<int> lateNotes { 0 };
    std::atomic<int> droppedNotes { 0 };

    void run() override;
    bool tickIfDue();
    void handleAsyncUpdate() override;
    void actOnMessagesUpTo (juce::int64 tick);
    void actOnMessagesDueNow();
    bool takeUpPlayback();
    bool followsSetup() const noexcept;
    void holdSetup (juce::int64 tick);
    void beginSetupEdit();
    void endSetupEdit();
    void applyParameter (int index, float value);
    InstrumentSettings::Clock clockSetting() const noexcept;
    void setClock (InstrumentSettings::Clock choice) noexcept;
    void takeChoices (const InstrumentSettings& settings);
    /** With the world's lock held. */
    InstrumentSettings currentSettings();
    /** With the world's lock held: the settings to report once it is released, if a host listens. */
    std::optional<InstrumentSettings> settingsForHost();
    void reportWorldChanges (const std::optional<InstrumentSettings>& settings);
    void reportSettings (const InstrumentSettings& settings, bool gesture);
    bool pushHostMessage (const HostMessage& message);
    void sendNoteOnMessage (int noteNumber, float velocity) override;

    void queueParameterChanges (const HostClock::Block& block);
    void queueHostMessages (const juce::MidiBuffer& midi, const HostClock::Block& block);
    void writeNoteOffsDue (juce::MidiBuffer& midi, juce::int64 blockStart, juce::int64 blockEnd);
    void writePlayedNotes (juce::MidiBuffer& midi, juce::int64 upToTick, int offset, juce::int64 blockStart, juce::int64 blockEnd);
    void stopTicking();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HostedInstrument)
};
