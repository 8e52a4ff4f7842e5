#pragma once

#include "NoteDestination.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <sound/SoundEvents.h>

/** The built-in sound on the audio device chosen in the Options menu's audio settings: the notes
    handed over on the message thread go to the audio thread through a queue that neither waits
    on, and the synthesizer plays each one block after it was due, at its frame. When the device
    stops (it failed, or went away) every voice stops with it and one line on standard error says
    so; notes that come meanwhile are dropped, and it plays again once a device starts. */
class BuiltInSound final : public NoteDestination
    , public juce::AudioIODeviceCallback
    , private juce::AsyncUpdater
{
public:
    /** Its entry in the "Midi out" box, and the identifier that stands for it there. */
    static constexpr auto name = "Built-in sound";
    static constexpr auto identifier = "kelvor:built-in-sound";
    /** The entry when there is no usable sound font: it cannot be chosen. */
    static constexpr auto nameWithoutSoundFont = "Built-in sound (no sound font)";

    /** Starts playing the synthesizer on the device manager's audio device, or on the next one it
        opens; says on standard error when none is open. */
    BuiltInSound (std::unique_ptr<Synthesizer> synthesizer, juce::AudioDeviceManager& audioDevices);

    /** Leaves the device, once a block it is rendering is done; every voice stops with it. */
    ~BuiltInSound() override;

    void sendBlockOfMessages (const juce::MidiBuffer& buffer, double millisecondCounterToStartAt, double samplesPerSecondForBuffer) override;
    /** The notes sounding end with their release, from the next block on. */
    void endSoundingNotes() override;
    void withdraw (const juce::MidiMessage& noteOff, double dueMs) override;

    /** Called on the audio thread: renders the notes due into the device's first two outputs
        (both the same on a mono device) and silence into the others. */
    void audioDeviceIOCallbackWithContext (const float* const* inputChannelData, int numInputChannels, float* const* outputChannelData, int numOutputChannels, int numSamples, const juce::AudioIODeviceCallbackContext& context) override;
    void audioDeviceAboutToStart (juce::AudioIODevice* device) override;
    void audioDeviceStopped() override;
    void audioDeviceError (const juce::String& errorMessage) override;

    /** How many notes may wait between the message thread and the audio thread: a full polygon's
        ticks for far longer than a block lasts. */
    static constexpr int queueCapacity = 16384;

private:
    juce::AudioDeviceManager& audioDevices;
    // The audio thread's alone while a device plays it; otherwise the thread that starts or stops the device's.
    std::unique_ptr<Synthesizer> synthesizer;
    const Synthesizer::Settings settings;
    SoundEventQueue queue { queueCapacity };
    SoundScheduler scheduler { queueCapacity };
    std::vector<Synthesizer::TimedMessage> due = std::vector<Synthesizer::TimedMessage> (queueCapacity);
    juce::AudioBuffer<float> scratch;
    double sampleRate = Synthesizer::defaultSampleRate;
    std::atomic<bool> playing { false };
    std::atomic<bool> leaving { false };

    // What the message thread is to say about the device: never held by the audio thread.
    juce::CriticalSection reportLock;
    juce::String deviceName;
    juce::StringArray linesToTell;
    bool stopToTell = false;

    // The message thread's own.
    std::vector<SoundEvent> outgoing;
    // Withdrawals waiting to go with the next notes.
    std::vector<SoundEvent> unsentWithdrawals;
    bool droppingNotes = false;

    void tell (const juce::String& line);
    void handleAsyncUpdate() override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BuiltInSound)
};
