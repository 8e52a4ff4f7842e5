/*
 * Plays audio with no hardware: a test sets up a manager with openIn, fetches the device with
 * deviceOf and pulls blocks from the registered callback with play. The manager gets the device
 * from createDevice, then opens and starts it, which sets the callback. That pointer is what
 * threads share, and callbackLock guards both its swap and each block that uses it.
 */
#include "LoopbackAudio.h"

LoopbackAudioDevice::LoopbackAudioDevice (double sampleRate, int size)
    : juce::AudioIODevice (deviceName, typeName)
    , rate (sampleRate)
    , blockSize (size)
{
}

LoopbackAudioDevice::~LoopbackAudioDevice()
{
    close();
}

juce::String LoopbackAudioDevice::open (const juce::BigInteger&, const juce::BigInteger& outputChannels, double, int)
{
    close();
    activeOutputs = outputChannels;
    // The blocks have two channels, so higher outputs are dropped: a request for outputs 0 to 3
    // has its highest bit at 3, and clearing from bit 2 leaves 0 and 1.
    activeOutputs.setRange (2, activeOutputs.getHighestBit() + 1, false);
    opened = true;
    return {};
}

void LoopbackAudioDevice::close()
{
    // This must come before opened is cleared: start() ignores a closed device, so the callback
    // would stay set and never hear of the stop.
    stop();
    opened = false;
}

void LoopbackAudioDevice::start (juce::AudioIODeviceCallback* newCallback)
{
    // As the framework's devices do: the callback hears of the start before its first block.
    if (! opened || newCallback == callback)
        return;

    if (newCallback != nullptr)
        newCallback->audioDeviceAboutToStart (this);

    auto* previous = callback;

    {
        // play() holds this lock through a block, so the swap waits for that block and the old
        // callback gets none after audioDeviceStopped.
        const juce::ScopedLock scopedLock (callbackLock);
        callback = newCallback;
    }

    if (previous != nullptr)
        previous->audioDeviceStopped();
}

void LoopbackAudioDevice::stop()
{
    start (nullptr);
}

bool LoopbackAudioDevice::isPlaying()
{
    const juce::ScopedLock scopedLock (callbackLock);
    return callback != nullptr;
}

void LoopbackAudioDevice::disappear()
{
    close();
}

juce::AudioBuffer<float> LoopbackAudioDevice::play (int numFrames)
{
    juce::AudioBuffer<float> played (2, numFrames);
    played.clear();
    juce::AudioBuffer<float> block (2, blockSize);
    const auto channels = activeOutputs.countNumberOfSetBits();

    // The callback renders whole blocks: 600 frames at a block size of 256 take three calls, and
    // the last gives its first 88 frames while the other 168 are discarded.
    for (auto start = 0; start < numFrames; start += blockSize)
    {
        block.clear();

        {
            const juce::ScopedLock scopedLock (callbackLock);

            if (callback != nullptr)
                callback->audioDeviceIOCallbackWithContext (nullptr, 0, block.getArrayOfWritePointers(), channels, blockSize, {});
        }

        const auto frames = juce::jmin (blockSize, numFrames - start);

        for (auto channel = 0; channel < channels; ++channel)
            played.copyFrom (channel, start, block, channel, 0, frames);
    }

    return played;
}

//==============================================================================
LoopbackAudio::LoopbackAudio (double sampleRate, int size)
    : juce::AudioIODeviceType (LoopbackAudioDevice::typeName)
    , rate (sampleRate)
    , blockSize (size)
{
}

juce::StringArray LoopbackAudio::getDeviceNames (bool wantInputNames) const
{
    return wantInputNames ? juce::StringArray() : juce::StringArray (LoopbackAudioDevice::deviceName);
}

juce::AudioIODevice* LoopbackAudio::createDevice (const juce::String& outputDeviceName, const juce::String&)
{
    return outputDeviceName == LoopbackAudioDevice::deviceName ? new LoopbackAudioDevice (rate, blockSize) : nullptr;
}

void LoopbackAudio::openIn (juce::AudioDeviceManager& manager, double sampleRate, int size)
{
    // A manager that has a type already makes none of the system's.
    manager.addAudioDeviceType (std::make_unique<LoopbackAudio> (sampleRate, size));
    juce::AudioDeviceManager::AudioDeviceSetup setup;
    setup.outputDeviceName = LoopbackAudioDevice::deviceName;
    setup.sampleRate = sampleRate;
    setup.bufferSize = size;
    manager.initialise (0, 2, nullptr, false, {}, &setup);
}

LoopbackAudioDevice* LoopbackAudio::deviceOf (juce::AudioDeviceManager& manager)
{
    // Null when the manager has no device open, or one of another type.
    return dynamic_cast<LoopbackAudioDevice*> (manager.getCurrentAudioDevice());
}
