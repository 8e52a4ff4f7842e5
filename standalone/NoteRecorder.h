#pragma once

#include <music/PerformanceFile.h>

#include <mutex>
#include <vector>

/** Records the notes a running instrument plays into a MIDI file. The file on disk is always
    complete: a background thread brings it up to date every few seconds, writing a new file and
    renaming it over the old, so the thread that plays the notes never waits on the disk. */
class NoteRecorder final : private juce::Thread
{
public:
    /** How often the file on disk is brought up to date, at the latest, unless told otherwise. */
    static constexpr int defaultUpdateIntervalMs = 4000;

    /** Starts recording now, to be written to target at least every updateIntervalMs. */
    explicit NoteRecorder (const juce::File& target, int updateIntervalMs = defaultUpdateIntervalMs);

    /** Stops the thread and brings the file up to date a last time. */
    ~NoteRecorder() override;

    /** Records the events of a buffer timed in samples at sampleRate from a moment on the
        millisecond counter, as an output is given them. Never waits on the disk. */
    void record (const juce::MidiBuffer& buffer, double millisecondCounterAtStart, double sampleRate);

    /** When the recording began, on the millisecond counter: time 0 of the file. */
    double getStartMs() const noexcept { return startedAtMs; }

    /** Has the background thread bring the file up to date at once. */
    void requestUpdate();

    /** Brings the file up to date before returning; returns why it could not, or an empty string. */
    juce::String update();

    /** The recording of this process, if one was asked for, reached by every editor it makes. */
    static NoteRecorder* getActive() noexcept;
    static void setActive (NoteRecorder* recorder) noexcept;

private:
    struct PendingBuffer
    {
        juce::MidiBuffer buffer;
        double startMs;
        double sampleRate;
    };

    const juce::File target;
    const int updateIntervalMs;
    const double startedAtMs;
    std::mutex pendingLock;
    std::vector<PendingBuffer> pending;
    std::mutex fileLock;
    PerformanceFile performance;
    bool writtenOnce = false;

    void run() override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NoteRecorder)
};
