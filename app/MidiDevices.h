#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

/** An open MIDI output as the editor uses it: a time-ordered queue written out by a background thread. */
class MidiOutputDevice
{
public:
    /** Closes the device; whatever is still queued is dropped. */
    virtual ~MidiOutputDevice() = default;

    /** Starts the thread that writes queued messages when their time comes. */
    virtual void startBackgroundThread() = 0;

    /** Stops that thread; whatever is still queued is dropped. */
    virtual void stopBackgroundThread() = 0;

    /** Queues every event of the buffer at start + sample position / rate and returns at once. */
    virtual void sendBlockOfMessages (const juce::MidiBuffer& buffer, double millisecondCounterToStartAt, double samplesPerSecondForBuffer) = 0;

    /** Writes one message to the device at once. */
    virtual void sendMessageNow (const juce::MidiMessage& message) = 0;
};

/** Where the editor finds MIDI devices: the system's through JUCE, or a loopback in tests. */
class MidiDevices
{
public:
    virtual ~MidiDevices() = default;

    /** The MIDI outputs present now, in the system's order. */
    virtual juce::Array<juce::MidiDeviceInfo> getAvailableOutputs() = 0;

    /** Opens the output with this identifier, or returns null when it cannot be opened. */
    virtual std::unique_ptr<MidiOutputDevice> openOutput (const juce::String& identifier) = 0;
};
