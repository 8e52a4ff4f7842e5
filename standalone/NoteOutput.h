#pragma once

#include "MidiDevices.h"
#include "NoteDestination.h"

#include <deque>

/** An open MIDI output that plays timed notes and, when it closes, leaves no note sounding. */
class NoteOutput final : public NoteDestination
{
public:
    /** Takes over an opened device and starts its sending thread. */
    explicit NoteOutput (std::unique_ptr<MidiOutputDevice> openedDevice);

    /** Sends every Note Off still waiting at once, then closes the device. */
    ~NoteOutput() override;

    /** Every note still sounding ends now: its Note Off goes out at once (and again when it falls
        due, which receivers ignore). */
    void endSoundingNotes() override;

    /** Takes a queued Note Off back, on the device and among those sent again when it closes. */
    void withdraw (const juce::MidiMessage& noteOff, double dueMs) override;

    /** Queues the buffer's events on the device, to go out at start + position / rate; never waits. */
    void sendBlockOfMessages (const juce::MidiBuffer& buffer, double millisecondCounterToStartAt, double samplesPerSecondForBuffer) override;

    /** How late the device's thread may be with a message and still send it (JUCE's thread drops
        what it reaches more than 200 ms late), with a little to spare: a Note Off due this long
        before the output closes may still have been waiting, and is sent again. A loaded machine
        delays the thread far beyond a few milliseconds. */
    static constexpr double lateNoteOffMarginMs = 250.0;

private:
    struct PendingNoteOff
    {
        juce::MidiMessage message;
        double dueMs;
    };

    std::unique_ptr<MidiOutputDevice> device;
    std::deque<PendingNoteOff> pendingNoteOffs;

    void forgetNoteOffsDueBefore (double timeMs);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NoteOutput)
};
