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
    , startedAtMs (juce::Time::getMillisecondCounterHiRes())
{
    startThread();
}

NoteRecorder::~NoteRecorder()
{
    // However long the file takes to write, the thread is never killed in the middle of it.
    stopThread (-1);

    if (const auto problem = update(); problem.isNotEmpty())
        std::cerr << "Could not write the recording " << target.getFullPathName() << ": " << problem << std::endl;
}

void NoteRecorder::record (const juce::MidiBuffer& buffer, double millisecondCounterAtStart, double sampleRate)
{
    const std::lock_guard<std::mutex> lock (pendingLock);
    pending.push_back ({ buffer, millisecondCounterAtStart - startedAtMs, sampleRate });
}

void NoteRecorder::requestUpdate()
{
    notify();
}

juce::String NoteRecorder::update()
{
    const std::lock_guard<std::mutex> fileGuard (fileLock);
    std::vector<PendingBuffer> arrived;

    {
        const std::lock_guard<std::mutex> lock (pendingLock);
        arrived.swap (pending);
    }

    if (arrived.empty() && writtenOnce)
        return {};

    for (const auto& played : arrived)
        performance.add (played.buffer, played.startMs, played.sampleRate);

    const auto problem = performance.writeTo (target);
    writtenOnce = writtenOnce || problem.isEmpty();
    return problem;
}

void NoteRecorder::run()
{
    // The first file comes after the first interval: an existing file is not replaced by an
    // empty recording the moment the application starts.
    while (! threadShouldExit())
    {
        wait (updateIntervalMs);

        if (const auto problem = update(); problem.isNotEmpty())
            std::cerr << "Could not write the recording " << target.getFullPathName() << ": " << problem << std::endl;
    }
}

NoteRecorder* NoteRecorder::getActive() noexcept
{
    return activeRecorder.load();
}

void NoteRecorder::setActive (NoteRecorder* recorder) noexcept
{
    activeRecorder.store (recorder);
}
