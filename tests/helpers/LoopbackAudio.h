#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

/** An audio device that exists only in this process. A device manager lists, opens and starts it
    like any other, and it calls back the way the framework's JACK device does; its blocks run when
    a test plays it, on the thread that asks, as fast as they render. */
class LoopbackAudioDevice final : public juce::AudioIODevice
{
public:
    static constexpr auto deviceName = "Loopback";
    static constexpr auto typeName = "Loopback audio";

    LoopbackAudioDevice (double sampleRate, int blockSize);
    ~LoopbackAudioDevice() override;

    /** Runs blocks until numFrames have been played, and returns what the first two outputs got. */
    juce::AudioBuffer<float> play (int numFrames);

    /** Goes away as a JACK server that quits does: closed at once, its callback told it stopped. */
    void disappear();

    juce::StringArray getOutputChannelNames() override { return { "left", "right" }; }
    juce::StringArray getInputChannelNames() override { return {}; }
    juce::Array<double> getAvailableSampleRates() override { return { rate }; }
    juce::Array<int> getAvailableBufferSizes() override { return { blockSize }; }
    int getDefaultBufferSize() override { return blockSize; }
    juce::String open (const juce::BigInteger& inputChannels, const juce::BigInteger& outputChannels, double sampleRate, int bufferSizeSamples) override;
    void close() override;
    bool isOpen() override { return opened; }
    void start (juce::AudioIODeviceCallback* callback) override;
    void stop() override;
    bool isPlaying() override;
    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return blockSize; }
    double getCurrentSampleRate() override { return rate; }
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return activeOutputs; }
    juce::BigInteger getActiveInputChannels() const override { return {}; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }

private:
    const double rate;
    const int blockSize;
    bool opened = false;
    juce::BigInteger activeOutputs;
    juce::CriticalSection callbackLock;
    juce::AudioIODeviceCallback* callback = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LoopbackAudioDevice)
};

/** The device type that offers the one loopback device, for a device manager to open. */
class LoopbackAudio final : public juce::AudioIODeviceType
{
public:
    explicit LoopbackAudio (double sampleRate = 48000.0, int blockSize = 256);

    void scanForDevices() override {}
    juce::StringArray getDeviceNames (bool wantInputNames) const override;
    int getDefaultDeviceIndex (bool forInput) const override { return forInput ? -1 : 0; }
    int getIndexOfDevice (juce::AudioIODevice* device, bool asInput) const override { return device != nullptr && ! asInput ? 0 : -1; }
    bool hasSeparateInputsAndOutputs() const override { return true; }
    juce::AudioIODevice* createDevice (const juce::String& outputDeviceName, const juce::String& inputDeviceName) override;

    /** Prepares a device manager with this type alone and opens its device, stereo. */
    static void openIn (juce::AudioDeviceManager& manager, double sampleRate = 48000.0, int blockSize = 256);

    /** The manager's device, when it is a loopback one. */
    static LoopbackAudioDevice* deviceOf (juce::AudioDeviceManager& manager);

private:
    const double rate;
    const int blockSize;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LoopbackAudio)
};
