#pragma once

#include <helpers/BlockRun.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <functional>

/** A host's transport as a test scripts it: playing or not, at a tempo that may change from block
    to block (as hosts report it, one tempo a block), its song position moved on block by block.
    It can leave out the tempo or the position, as some hosts do, or report nothing at all. */
class ScriptedPlayHead final : public juce::AudioPlayHead
{
public:
    explicit ScriptedPlayHead (double rate, double beatsPerMinute = 125.0)
        : tempoAt ([beatsPerMinute] (juce::int64)
                   { return beatsPerMinute; })
        , sampleRate (rate)
    {
    }

    /** The tempo of the block that starts at a sample. */
    std::function<double (juce::int64)> tempoAt;
    /** Whether the transport plays during the block that starts at a sample. */
    std::function<bool (juce::int64)> playingAt = [] (juce::int64)
    { return true; };
    bool reportsTempo = true;
    bool reportsBeat = true;
    bool reportsSample = true;
    bool reportsAnything = true;
    /** Reports the beat rounded to this step, as some hosts do (0: exactly). */
    double beatStep = 0.0;

    juce::Optional<PositionInfo> getPosition() const override
    {
        if (! reportsAnything)
            return {};

        PositionInfo info;
        info.setIsPlaying (playingAt (sample));

        if (reportsTempo)
            info.setBpm (tempoAt (sample));

        if (reportsBeat)
            info.setPpqPosition (beatStep > 0.0 ? std::round (beat / beatStep) * beatStep : beat);

        if (reportsSample)
            info.setTimeInSamples (songSample);

        return info;
    }

    /** The host has processed a block: the song moves on by it if the transport played. */
    void advance (int numSamples)
    {
        if (playingAt (sample))
        {
            beat += numSamples * tempoAt (sample) / 60.0 / sampleRate;
            songSample += numSamples;
        }

        sample += numSamples;
    }

    /** The song jumps to a beat (a loop, a locate), at the sample of that beat at this tempo. */
    void jumpTo (double newBeat)
    {
        beat = newBeat;
        songSample = (juce::int64) std::llround (newBeat * 60.0 / tempoAt (sample) * sampleRate);
    }

    double getBeat() const noexcept { return beat; }

private:
    double sampleRate;
    juce::int64 sample = 0;
    juce::int64 songSample = 0;
    double beat = 0.0;
};

/** Runs blocks as runBlocks does, as a host with this transport: each block is handed to
    process (buffer, numSamples, start), start being its first sample of the run, and then the
    transport moves on by it. */
template <typename Process>
std::vector<TimedEvent> runBlocksOn (ScriptedPlayHead& transport, Process&& process, juce::int64 total, const std::vector<int>& blockSizes, const std::vector<ScheduledMessage>& messages = {})
{
    juce::int64 start = 0;
    return runBlocks ([&] (juce::MidiBuffer& midi, int numSamples)
                      {
                          process (midi, numSamples, start);
                          transport.advance (numSamples);
                          start += numSamples; },
                      total,
                      blockSizes,
                      messages);
}
