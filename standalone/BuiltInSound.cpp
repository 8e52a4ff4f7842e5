#include "BuiltInSound.h"

#include <iostream>
#include <music/MidiChannels.h>

namespace
{
constexpr auto linePrefix = "Built-in sound: ";
constexpr auto whereToChoose = "choose one in Options, Audio/MIDI Settings";
} // namespace

BuiltInSound::BuiltInSound (std::unique_ptr<Synthesizer> synthesizerToPlay, juce::AudioDeviceManager& devices)
    : audioDevices (devices)
    , synthesizer (std::move (synthesizerToPlay))
    , settings (synthesizer->getSettings())
    , sampleRate (settings.sampleRate)
{
    outgoing.reserve (16);
    audioDevices.addAudioCallback (this);
    auto* device = audioDevices.getCurrentAudioDevice();

    if (device == nullptr || ! device->isOpen())
        std::cerr << linePrefix << "no audio device is open: " << whereToChoose << std::endl;
}

BuiltInSound::~BuiltInSound()
{
    leaving = true;
    // Once this returns, no block of this sound runs or will run.
    audioDevices.removeAudioCallback (this);
    cancelPendingUpdate();
}

//==============================================================================
void BuiltInSound::sendBlockOfMessages (const juce::MidiBuffer& buffer, double millisecondCounterToStartAt, double samplesPerSecondForBuffer)
{
    // With no device playing, nothing would sound: the notes would only wait and come out stale.
    if (! playing)
        return;

    // The withdrawals go first, before the notes that replace what they take back.
    outgoing.assign (unsentWithdrawals.begin(), unsentWithdrawals.end());

    for (const auto metadata : buffer)
    {
        if (metadata.numBytes < 1 || metadata.numBytes > 3)
            continue;

        SoundEvent event { millisecondCounterToStartAt + metadata.samplePosition * 1000.0 / samplesPerSecondForBuffer, { 0, 0, 0 } };
        std::copy (metadata.data, metadata.data + metadata.numBytes, event.bytes);
        outgoing.push_back (event);
    }

    const auto taken = queue.push (outgoing.data(), (int) outgoing.size());

    if (taken)
        unsentWithdrawals.clear();

    if (! taken && ! droppingNotes)
        std::cerr << linePrefix << "the audio device does not take the notes as fast as they come: some are left out" << std::endl;

    droppingNotes = ! taken;
}

void BuiltInSound::withdraw (const juce::MidiMessage& noteOff, double dueMs)
{
    if (! playing || noteOff.getRawDataSize() != 3)
        return;

    const auto* bytes = noteOff.getRawData();
    // Sent with the notes that follow, in one push: either both reach the audio thread or neither,
    // so a withdrawn Note Off is never left without the one that replaces it.
    unsentWithdrawals.push_back ({ dueMs, { bytes[0], bytes[1], bytes[2] }, true });
}

void BuiltInSound::endSoundingNotes()
{
    if (! playing)
        return;

    // All Notes Off on every channel, due now: a note ends with its release, as at its Note Off.
    const auto now = juce::Time::getMillisecondCounterHiRes();
    outgoing.clear();

    for (auto channel = 0; channel < MidiChannels::last; ++channel)
        outgoing.push_back ({ now, { (juce::uint8) (0xB0 + channel), 123, 0 } });

    queue.push (outgoing.data(), (int) outgoing.size());
}

//==============================================================================
void BuiltInSound::audioDeviceIOCallbackWithContext (const float* const*, int, float* const* outputChannelData, int numOutputChannels, int numSamples, const juce::AudioIODeviceCallbackContext&)
{
    // This is called on the audio thread: it takes no lock and waits for nothing.
    const auto endMs = juce::Time::getMillisecondCounterHiRes();

    for (auto channel = 0; channel < numOutputChannels; ++channel)
        if (outputChannelData[channel] != nullptr)
            juce::FloatVectorOperations::clear (outputChannelData[channel], numSamples);

    if (synthesizer == nullptr || scratch.getNumSamples() == 0 || numOutputChannels < 1 || outputChannelData[0] == nullptr)
        return;

    scheduler.take (queue);
    auto* left = scratch.getWritePointer (0);
    auto* right = scratch.getWritePointer (1);
    const auto stereo = numOutputChannels > 1 && outputChannelData[1] != nullptr;

    for (auto start = 0; start < numSamples; start += scratch.getNumSamples())
    {
        // Each part of the block stands for its share of the time before the callback began.
        const auto frames = juce::jmin (scratch.getNumSamples(), numSamples - start);
        const auto partEndMs = endMs - (numSamples - start - frames) * 1000.0 / sampleRate;
        const auto count = scheduler.takeDue (partEndMs, frames, sampleRate, due.data(), (int) due.size());
        synthesizer->render (left, right, frames, due.data(), count);

        if (stereo)
        {
            juce::FloatVectorOperations::copy (outputChannelData[0] + start, left, frames);
            juce::FloatVectorOperations::copy (outputChannelData[1] + start, right, frames);
        }
        else
        {
            juce::FloatVectorOperations::add (left, right, frames);
            juce::FloatVectorOperations::copyWithMultiply (outputChannelData[0] + start, left, 0.5f, frames);
        }
    }
}

void BuiltInSound::audioDeviceAboutToStart (juce::AudioIODevice* device)
{
    // The device calls this before its first block, and no block of this sound runs meanwhile.
    const auto rate = device->getCurrentSampleRate();

    {
        const juce::ScopedLock scopedLock (reportLock);
        deviceName = "\"" + device->getName() + "\" (" + device->getTypeName() + ")";
    }

    if (synthesizer == nullptr || synthesizer->getSettings().sampleRate != rate)
    {
        auto atRate = settings;
        atRate.sampleRate = rate;
        auto loaded = juce::Result::ok();
        synthesizer = Synthesizer::create (atRate, loaded);

        if (synthesizer == nullptr)
            tell ("cannot play at " + juce::String (rate) + " Hz: " + loaded.getErrorMessage());
    }

    sampleRate = rate;
    scratch.setSize (2, juce::jmax (Synthesizer::blockFrames, device->getCurrentBufferSizeSamples()));

    // What waited while no device played is stale.
    SoundEvent stale[256];

    while (queue.pop (stale, (int) std::size (stale)) > 0)
    {
    }

    scheduler.clear();

    if (synthesizer != nullptr)
        synthesizer->silence();

    playing = synthesizer != nullptr && device->isOpen();
}

void BuiltInSound::audioDeviceStopped()
{
    // No block runs any more: every voice stops now, so that none sounds on when a device starts.
    const auto wasPlaying = playing.exchange (false);

    if (synthesizer != nullptr)
        synthesizer->silence();

    scheduler.clear();

    if (wasPlaying && ! leaving)
    {
        {
            const juce::ScopedLock scopedLock (reportLock);
            stopToTell = true;
        }

        triggerAsyncUpdate();
    }
}

void BuiltInSound::audioDeviceError (const juce::String& errorMessage)
{
    juce::String failedDevice;

    {
        const juce::ScopedLock scopedLock (reportLock);
        failedDevice = deviceName;
    }

    tell ("the audio device " + failedDevice + " failed: " + errorMessage);
}

void BuiltInSound::tell (const juce::String& line)
{
    {
        const juce::ScopedLock scopedLock (reportLock);
        linesToTell.add (line);
    }

    triggerAsyncUpdate();
}

void BuiltInSound::handleAsyncUpdate()
{
    juce::StringArray lines;

    {
        const juce::ScopedLock scopedLock (reportLock);
        lines.swapWith (linesToTell);

        // A device that stopped and started again, as when another is chosen, goes unmentioned.
        if (stopToTell && ! playing)
            lines.add ("the audio device " + deviceName + " stopped: no sound until an audio device plays; " + whereToChoose);

        stopToTell = false;
    }

    for (const auto& line : lines)
        std::cerr << linePrefix << line << std::endl;
}
