#pragma once

#include <music/PerformanceFile.h>

#include <mutex>
#include <vector>

/** Records the notes a running instrument plays into a MIDI file at 125 beats a minute, each note
    at its tick's place on the 32nd-note grid, counted from the recording's first tick: the file
    shows the ticks as they follow one another, whatever the clock that drove them. The file on disk
    is always complete: a background thread brings it up to date every few seconds, writing a new
    file and renaming it over the old, so the thread that plays the notes never waits on the disk. */
class NoteRecorder final : private juce::Thread
{
public:
    /** How often the file on disk is brought up to date, at the latest, unless told otherwise. */
    static constexpr int defaultUpdateIntervalMs = 4000;

    /** Starts recording now, to be written to target at least every updateIntervalMs. */
    explicit NoteRecorder (const juce::File& target, int updateIntervalMs = defaultUpdateIntervalMs);

    /** Stops the thread and brings the file up to date a last time. */
    ~NoteRecorder() override;

    /** A tick begins: the notes recorded from now on sound at its place, a 32nd note after the
        last one's (the first tick recorded is the file's start). */
    void tickStarted();

    /** Records a note played in the current tick, on a channel. Never waits on the disk. */
    void record (int channel, int noteNumber, float velocity, NoteLength length = {});

    /** Has the background thread bring the file up to date at once. */
    void requestUpdate();

    /** Brings the file up to date before returning; fails, saying why, when it could not. */
    juce::Result update();

    /** The recording of this process, if one was asked for, reached by every instrument it makes. */
    static NoteRecorder* getActive() noexcept;
    static void setActive (NoteRecorder* recorder) noexcept;

private:
    struct PlayedNote
    {
        juce::int64 tick;
        int channel;
        int noteNumber;
        float velocity;
        NoteLength length;
    };

    const juce::File target;
    const int updateIntervalMs;
    std::mutex pendingLock;
    juce::int64 currentTick = -1;
    std::vector<PlayedNote> pending;
    std::mutex fileLock;
    PerformanceFile performance;
    bool writtenOnce = false;

    void run() override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NoteRecorder)
};
