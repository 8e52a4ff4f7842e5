#include "NoteOutput.h"

#include <cmath>
#include <music/NoteMessages.h>

NoteOutput::NoteOutput (std::unique_ptr<MidiOutputDevice> openedDevice)
    : device (std::move (openedDevice))
{
    device->startBackgroundThread();
}

NoteOutput::~NoteOutput()
{
    // Closing the device drops its queue, and a dropped Note Off leaves its note sounding on
    // the synth. Stop the thread first so nothing races, then end every note that may still be
    // waiting; one that went out just before gets a second Note Off, which receivers ignore.
    device->stopBackgroundThread();
    forgetNoteOffsDueBefore (juce::Time::getMillisecondCounterHiRes() - lateNoteOffMarginMs);

    for (const auto& noteOff : pendingNoteOffs)
        device->sendMessageNow (noteOff.message);
}

void NoteOutput::endSoundingNotes()
{
    forgetNoteOffsDueBefore (juce::Time::getMillisecondCounterHiRes() - lateNoteOffMarginMs);

    for (const auto& noteOff : pendingNoteOffs)
        device->sendMessageNow (noteOff.message);

    pendingNoteOffs.clear();
}

void NoteOutput::sendBlockOfMessages (const juce::MidiBuffer& buffer, double millisecondCounterToStartAt, double samplesPerSecondForBuffer)
{
    forgetNoteOffsDueBefore (millisecondCounterToStartAt - lateNoteOffMarginMs);

    for (const auto metadata : buffer)
    {
        const auto message = metadata.getMessage();

        if (message.isNoteOff (false))
            pendingNoteOffs.push_back ({ message, millisecondCounterToStartAt + metadata.samplePosition * 1000.0 / samplesPerSecondForBuffer });
    }

    device->sendBlockOfMessages (buffer, millisecondCounterToStartAt, samplesPerSecondForBuffer);
}

void NoteOutput::withdraw (const juce::MidiMessage& noteOff, double dueMs)
{
    device->withdraw (noteOff, dueMs);

    for (auto it = pendingNoteOffs.begin(); it != pendingNoteOffs.end(); ++it)
    {
        if (std::abs (it->dueMs - dueMs) <= 0.001 && NoteMessages::sameBytes (it->message, noteOff))
        {
            pendingNoteOffs.erase (it);
            return;
        }
    }
}

void NoteOutput::forgetNoteOffsDueBefore (double timeMs)
{
    // Due times grow from block to block, as each starts at the current time; one out of order
    // is only kept longer.
    while (! pendingNoteOffs.empty() && pendingNoteOffs.front().dueMs < timeMs)
        pendingNoteOffs.pop_front();
}
