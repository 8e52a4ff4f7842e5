/*
 * Gathers played notes in memory and writes them to a file apart from the playing. tickStarted()
 * and record() touch only the tick counter and the waiting list, under pendingLock. update() holds
 * fileLock throughout and pendingLock just while it takes the list, so notes can still arrive
 * during a write. The recorder's own thread calls update() at intervals, and the destructor calls
 * it after that thread has ended.
 */
#include "NoteRecorder.h"

#include <atomic>
#include <iostream>

namespace
{
std::atomic<NoteRecorder*> activeRecorder { nullptr };
}

NoteRecorder::NoteRecorder (const juce::File& file, int intervalMs)
    : Thread ("Recording")
    , target (file)
    , updateIntervalMs (intervalMs)
{
    startThread();
}

NoteRecorder::~NoteRecorder()
{
    // However long the file takes to write, the thread is never killed in the middle of it.
    stopThread (-1);

    if (const auto written = update(); written.failed())
        std::cerr << "Could not write the recording " << target.getFullPathName() << ": " << written.getErrorMessage() << std::endl;
}

void NoteRecorder::tickStarted()
{
    const std::lock_guard<std::mutex> lock (pendingLock);
    ++currentTick;
}

void NoteRecorder::record (int channel, int noteNumber, float velocity, NoteLength length)
{
    const std::lock_guard<std::mutex> lock (pendingLock);
    // A note played before the first tick, while currentTick is still -1, is placed at tick 0.
    pending.push_back ({ juce::jmax ((juce::int64) 0, currentTick), channel, noteNumber, velocity, length });
}

void NoteRecorder::requestUpdate()
{
    notify();
}

juce::Result NoteRecorder::update()
{
    const std::lock_guard<std::mutex> fileGuard (fileLock);
    std::vector<PlayedNote> arrived;

    {
        const std::lock_guard<std::mutex> lock (pendingLock);
        arrived.swap (pending);
    }

    // Until a write has succeeded, even an empty list goes on to the file, so a run without notes
    // still leaves one.
    if (arrived.empty() && writtenOnce)
        return juce::Result::ok();

    for (const auto& played : arrived)
        performance.addNote ((double) played.tick / TempoMap::ticksPerBeat, played.channel, played.noteNumber, played.velocity, played.length);

    const auto written = performance.writeTo (target);
    writtenOnce = writtenOnce || written.wasOk();
    return written;
}

void NoteRecorder::run()
{
    // The first file comes after the first interval: an existing file is not replaced by an
    // empty recording the moment the application starts.
    while (! threadShouldExit())
    {
        // requestUpdate() ends this wait early.
        wait (updateIntervalMs);

        if (const auto written = update(); written.failed())
            std::cerr << "Could not write the recording " << target.getFullPathName() << ": " << written.getErrorMessage() << std::endl;
    }
}

NoteRecorder* NoteRecorder::getActive() noexcept
{
    return activeRecorder.load();
}

// The pointer is not owned: the recorder must stay alive for as long as it is set here.
void NoteRecorder::setActive (NoteRecorder* recorder) noexcept
{
    activeRecorder.store (recorder);
}
