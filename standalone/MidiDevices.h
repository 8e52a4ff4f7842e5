#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

/** The instrument's own port, in and out: chosen, it is made in the system's MIDI for other
    programs to connect to, under the application's name, as their lists show it. */
namespace OwnPort
{
constexpr auto name = KELVOR_PRODUCT_NAME;
constexpr auto identifier = "kelvor:own-port";
} // namespace OwnPort

/** An open MIDI output as the instrument uses it: a time-ordered queue written out by a background thread. */
class MidiOutputDevice
{
public:
    /** Closes the device; whatever is still queued is dropped. */
    virtual ~MidiOutputDevice() = default;

    /** Starts the thread that writes queued messages when their time comes. */
    virtual void startBackgroundThread() = 0;

    /** Stops that thread; whatever is still queued may be dropped. */
    virtual void stopBackgroundThread() = 0;

    /** Queues every event of the buffer at start + sample position / rate and returns at once. */
    virtual void sendBlockOfMessages (const juce::MidiBuffer& buffer, double millisecondCounterToStartAt, double samplesPerSecondForBuffer) = 0;

    /** Writes one message to the device at once. */
    virtual void sendMessageNow (const juce::MidiMessage& message) = 0;

    /** A message queued for this time (as sendBlockOfMessages placed it) goes out no more. */
    virtual void withdraw (const juce::MidiMessage& message, double dueMs) = 0;
};

/** The MIDI inputs that one instrument has enabled, and the receivers registered for them. */
class MidiInputDevices
{
public:
    /** Closes every enabled input; once it returns, no receiver is called any more. */
    virtual ~MidiInputDevices() = default;

    virtual bool isMidiInputDeviceEnabled (const juce::String& identifier) const = 0;

    /** Opens and starts the input (or closes it); an input that cannot be opened stays disabled.
        OwnPort::identifier makes the instrument's own input port. */
    virtual void setMidiInputDeviceEnabled (const juce::String& identifier, bool enabled) = 0;

    /** Registers a receiver for an enabled input's messages, called on the input's own thread.
        An empty identifier stands for every enabled input. */
    virtual void addMidiInputDeviceCallback (const juce::String& identifier, juce::MidiInputCallback* callback) = 0;

    virtual void removeMidiInputDeviceCallback (const juce::String& identifier, juce::MidiInputCallback* callback) = 0;
};

/** Where the instrument finds MIDI devices: the system's through JUCE, or a loopback in tests. */
class MidiDevices
{
public:
    virtual ~MidiDevices() = default;

    /** The MIDI inputs present now, in the system's order, but for the instrument's own ports. */
    virtual juce::Array<juce::MidiDeviceInfo> getAvailableInputs() = 0;

    /** A new, empty set of enabled inputs, for one instrument. */
    virtual std::unique_ptr<MidiInputDevices> createInputDevices() = 0;

    /** The MIDI outputs present now, in the system's order, but for the instrument's own ports. */
    virtual juce::Array<juce::MidiDeviceInfo> getAvailableOutputs() = 0;

    /** Opens the output with this identifier (OwnPort::identifier makes the instrument's own output
        port), or returns null when it cannot be opened. */
    virtual std::unique_ptr<MidiOutputDevice> openOutput (const juce::String& identifier) = 0;
};
