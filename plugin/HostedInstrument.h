#pragma once

#include "HostBlocks.h"
#include "ParameterBridge.h"
#include "PlaybackSetup.h"
#include "WorldHandOver.h"

#include <core/InstrumentSettings.h>
#include <core/InstrumentState.h>
#include <core/LiveInstrument.h>
#include <core/SceneRecord.h>

/** The instrument inside a host: one Instrument for the plug-in's whole life, whose world ticks on
    the host's clock. A tick of a full polygon can take far longer than an audio callback may, so
    the world ticks on a thread of its own, a few ticks ahead of the audio thread (HostBlocks),
    which only hands the host's messages over and takes the ticks' notes back (WorldHandOver). A
    window shows it on the message thread, told after each tick. */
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

    /** The host loaded a project or a preset, which undo does not take back: the window's steps
        before it are let go. Any thread. */
    void hostChangedTheSetup() noexcept { setupChangedByHost = true; }

    /** What a project keeps of the world, and the seed. */
    SceneRecord getScene();
    /** Takes a project's scene; returns how many of its balls were not sound and left out. */
    size_t setScene (const SceneRecord& record);

    /** A host message acts on this many ticks after the last one at or before it. */
    static constexpr juce::int64 inputDelayTicks = WorldHandOver::inputDelayTicks;

    /** The "Clock" box's choices: the host's clock (the default) or the free one. */
    juce::StringArray getClockNames() const;
    int getClockIndex() const;
    void setClockIndex (int index);
    /** One line on the clock that drives the world now, for the window. */
    juce::String describeClock() const;

    /** Notes that came after their sample (the world fell behind) and notes left out (too many
        sounding at once); both stay 0 while the world keeps up. */
    int getLateNotes() const noexcept { return handOver.lateNotes.load(); }
    int getDroppedNotes() const noexcept { return handOver.droppedNotes.load(); }

    /** Whether the ticking thread has run every tick the blocks so far let it, as far as the notes
        waiting for the audio leave it room: the whole lead a live block needs. Any thread. */
    bool hasRunAhead() const noexcept;

private:
    juce::CriticalSection worldLock;
    // Each instance places its balls with a sequence of its own.
    Instrument instrument { static_cast<Physics::NotePlayer&> (*this), std::make_unique<Physics::SeededRandom>() };
    std::atomic<int> outputChannel { 1 };
    std::atomic<bool> settingsChangedElsewhere { false };
    std::atomic<Playback> playbackChoice { InstrumentSettings().playback };
    ParameterBridge parameters;
    WorldHandOver handOver;
    // Under the world's lock, but for its note generation.
    PlaybackSetup setup { instrument, handOver.ticks };
    // The audio thread's.
    HostBlocks blocks { handOver, setup, parameters, *this };

    // Undo edits the setup while the transport is stopped, and nothing while it plays: a playback repeats.
    InstrumentState captureState() override;
    void restoreState (const InstrumentState& state) override;
    bool allowsUndo() override;
    std::atomic<bool> setupChangedByHost { false };

    // The ticking thread.
    void run() override;
    bool tickIfDue();
    bool takeUpTransportChange();
    void actOnMessagesUpTo (juce::int64 tick);
    void actOnMessagesDueNow();
    void applyParameter (int index, float value);
    void sendNoteOnMessage (int noteNumber, float velocity) override;
    void stopTicking();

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
