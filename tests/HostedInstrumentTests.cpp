#include <gtest/gtest.h>
#include <helpers/BlockRun.h>
#include <plugin/HostedInstrument.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <thread>

namespace
{
constexpr juce::int64 seed = 7;

// What the plug-in promises, in the README's figures, pinned here once: a tick every 60 ms of the
// host's samples, a host message acting on the first tick 200 ms or more after it, each Note Off
// 100 ms after its Note On.
constexpr double tickSeconds = 0.060;
constexpr double inputDelaySeconds = 0.200;
constexpr double noteOffSeconds = 0.100;

juce::int64 samplesOf (double seconds, double rate)
{
    return std::llround (seconds * rate);
}

/** A few balls dropped on channel 1, one on channel 2 that must be ignored, and a spin. */
std::vector<ScheduledMessage> droppedBallsAndASpin (double rate)
{
    const auto at = [rate] (double seconds)
    { return (juce::int64) (seconds * rate); };

    return {
        { at (0.0), juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100) },
        { at (0.4), juce::MidiMessage::noteOn (1, 67, (juce::uint8) 30) },
        { at (0.4), juce::MidiMessage::noteOn (2, 50, (juce::uint8) 90) },
        { at (1.3), juce::MidiMessage::noteOn (1, 72, (juce::uint8) 60) },
        { at (2.0), juce::MidiMessage::controllerEvent (1, 1, 40) },
        { at (2.9), juce::MidiMessage::noteOn (1, 48, (juce::uint8) 127) },
    };
}

/** What the plug-in must play: the same instrument ticked by hand at the samples of its ticks, each
    message acting on the first tick at or after its sample plus the input delay. */
class ReferencePlayer final : public Physics::NotePlayer
{
public:
    std::vector<TimedEvent> play (double rate, juce::int64 total, const std::vector<ScheduledMessage>& messages)
    {
        Instrument instrument (*this, std::make_unique<Physics::SeededRandom>());
        instrument.seed (seed);
        noteOffDelay = samplesOf (noteOffSeconds, rate);
        const auto inputDelay = samplesOf (inputDelaySeconds, rate);
        size_t next = 0;

        for (juce::int64 tick = 1; (tickSample = samplesOf ((double) tick * tickSeconds, rate)) < total; ++tick)
        {
            for (; next < messages.size() && messages[next].sample + inputDelay <= tickSample; ++next)
                instrument.actOn (messages[next].message);

            instrument.getWorld().tick();
        }

        std::vector<TimedEvent> inRun;
        std::copy_if (events.begin(), events.end(), std::back_inserter (inRun), [total] (const auto& event)
                      { return event.sample < total; });
        return inRun;
    }

private:
    juce::int64 noteOffDelay = 0;
    juce::int64 tickSample = 0;
    std::vector<TimedEvent> events;

    void sendNoteOnMessage (int note, float velocity) override
    {
        events.push_back ({ tickSample, 0x90, note, (int) velocity });
        events.push_back ({ tickSample + noteOffDelay, 0x80, note, 0 });
    }
};

std::vector<TimedEvent> sorted (std::vector<TimedEvent> events)
{
    std::sort (events.begin(), events.end());
    return events;
}

struct HostRun
{
    double rate;
    int maximumBlock;
    std::vector<int> blockSizes;
    double seconds;
};

std::vector<TimedEvent> play (HostedInstrument& hosted, const HostRun& run, bool offline, const std::vector<ScheduledMessage>& messages)
{
    hosted.prepare (run.rate, run.maximumBlock);
    return runBlocks ([&] (juce::MidiBuffer& midi, int numSamples)
                      { hosted.process (midi, numSamples, offline); },
                      (juce::int64) (run.seconds * run.rate),
                      run.blockSizes,
                      messages);
}

void seedHosted (HostedInstrument& hosted)
{
    const juce::ScopedLock lock (hosted.getLock());
    hosted.getInstrument().seed (seed);
}

/** Drops a ball and renders blocks of 512 samples until one ends with notes still sounding;
    returns the events so far. */
std::vector<TimedEvent> playUntilNotesSound (HostedInstrument& hosted)
{
    std::vector<TimedEvent> events;

    for (auto block = 0; block < 10000 && countSoundingNotes (events) == 0; ++block)
    {
        juce::MidiBuffer midi;

        if (block == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, 64, (juce::uint8) 80), 0);

        hosted.process (midi, 512, true);
        appendEvents (events, midi, block * 512);
    }

    return events;
}
} // namespace

// Rendered offline, the notes are exactly those of the same instrument ticked by hand, whatever the
// blocks: each contact's Note On at its tick's sample, its Note Off 100 ms of samples later.
TEST (HostedInstrument, NotesAreTheContactsAtTheirTicksSamplesWhateverTheBlocksAndRate)
{
    const std::vector<HostRun> runs {
        { 44100.0, 512, { 1 }, 4.0 },
        { 44100.0, 512, { 441 }, 20.0 },
        { 48000.0, 4096, { 64, 4096, 1, 4000, 333 }, 20.0 },
        { 88200.0, 4096, { 4096 }, 20.0 },
        { 96000.0, 2048, { 2048, 17 }, 20.0 },
        { 192000.0, 4096, { 4096, 1000 }, 20.0 },
        { 48000.0, 512, { 512 }, 180.0 },
    };

    for (const auto& run : runs)
    {
        SCOPED_TRACE (testing::Message() << run.rate << " Hz, " << run.seconds << " s, first block " << run.blockSizes.front());
        const auto messages = droppedBallsAndASpin (run.rate);

        HostedInstrument hosted;
        seedHosted (hosted);
        const auto played = play (hosted, run, true, messages);

        ReferencePlayer reference;
        const auto expected = reference.play (run.rate, (juce::int64) (run.seconds * run.rate), messages);

        EXPECT_GT (noteOnsOf (expected).size(), 20u);
        EXPECT_EQ (sorted (played), sorted (expected));
        EXPECT_EQ (hosted.getLateNotes(), 0);
        EXPECT_EQ (hosted.getDroppedNotes(), 0);
    }
}

TEST (HostedInstrument, IsSilentWhenNoBallTouchesAnything)
{
    const HostRun run { 48000.0, 512, { 512 }, 120.0 };

    // No ball at all, or only a ball on a channel the instrument does not listen to.
    HostedInstrument empty;
    EXPECT_TRUE (play (empty, run, true, { { 1000, juce::MidiMessage::noteOn (5, 60, (juce::uint8) 100) } }).empty());

    // Balls in a polygon at rest come to rest too, and so do they once a spin is stopped.
    auto withoutSpin = droppedBallsAndASpin (run.rate);
    withoutSpin.erase (std::remove_if (withoutSpin.begin(), withoutSpin.end(), [] (const auto& scheduled)
                                       { return scheduled.message.isController(); }),
                       withoutSpin.end());
    auto spinStopped = droppedBallsAndASpin (run.rate);
    spinStopped.push_back ({ (juce::int64) (10 * run.rate), juce::MidiMessage::controllerEvent (1, 1, 0) });

    for (const auto& messages : std::vector<std::vector<ScheduledMessage>> { withoutSpin, spinStopped })
    {
        HostedInstrument hosted;
        seedHosted (hosted);
        const auto ons = noteOnsOf (play (hosted, run, true, messages));
        ASSERT_FALSE (ons.empty());
        EXPECT_LT (ons.back().sample, (juce::int64) (60 * run.rate)) << "notes went on after the balls settled";
    }
}

// Whenever processing stops, restarts, changes rate, is reset or bypassed, each note still sounding
// gets its Note Off at the first sample the host processes next.
TEST (HostedInstrument, EverySoundingNoteEndsWhenProcessingStopsOrChanges)
{
    struct Interruption
    {
        const char* name;
        std::function<void (HostedInstrument&)> interrupt;
        bool bypassed = false;
    };

    const std::vector<Interruption> interruptions {
        { "released and prepared again", [] (HostedInstrument& hosted)
          { hosted.release(); hosted.prepare (48000.0, 512); } },
        { "prepared at another rate", [] (HostedInstrument& hosted)
          { hosted.prepare (96000.0, 512); } },
        { "reset", [] (HostedInstrument& hosted)
          { hosted.endSoundingNotes(); } },
        { "bypassed", [] (HostedInstrument&) {}, true },
    };

    for (const auto& interruption : interruptions)
    {
        SCOPED_TRACE (interruption.name);
        HostedInstrument hosted;
        seedHosted (hosted);
        hosted.prepare (48000.0, 512);

        auto before = playUntilNotesSound (hosted);
        const auto sounding = countSoundingNotes (before);
        ASSERT_GT (sounding, 0);
        interruption.interrupt (hosted);

        juce::MidiBuffer next;

        if (interruption.bypassed)
            hosted.processBypassed (next);
        else
            hosted.process (next, 64, true);

        std::vector<TimedEvent> ending;
        appendEvents (ending, next);

        for (const auto& event : ending)
            EXPECT_EQ (event.sample, 0);

        before.insert (before.end(), ending.begin(), ending.end());
        EXPECT_EQ ((int) ending.size(), sounding);
        EXPECT_EQ (countSoundingNotes (before), 0);
    }
}

// Played live, blocks coming as a real host's do, a block's worth of time apart: the world keeps
// ahead, so no note comes late and none is left out, and the notes are those of an offline run.
TEST (HostedInstrument, InRealTimeTheNotesAreTheOfflineOnesNoneLateNoneLeftOut)
{
    const HostRun run { 48000.0, 512, { 512 }, 6.0 };
    const auto messages = droppedBallsAndASpin (run.rate);

    HostedInstrument offline;
    seedHosted (offline);
    const auto offlineNotes = play (offline, run, true, messages);

    HostedInstrument live;
    seedHosted (live);
    live.prepare (run.rate, run.maximumBlock);
    const auto blockDuration = std::chrono::duration<double> (run.maximumBlock / run.rate);
    auto due = std::chrono::steady_clock::now();
    const auto liveNotes = runBlocks ([&] (juce::MidiBuffer& midi, int numSamples)
                                      {
                                          std::this_thread::sleep_until (due);
                                          due += std::chrono::duration_cast<std::chrono::steady_clock::duration> (blockDuration);
                                          live.process (midi, numSamples, false); },
                                      samplesOf (run.seconds, run.rate),
                                      run.blockSizes,
                                      messages);

    EXPECT_GT (noteOnsOf (offlineNotes).size(), 10u);
    EXPECT_EQ (sorted (liveNotes), sorted (offlineNotes));
    EXPECT_EQ (live.getLateNotes(), 0);
    EXPECT_EQ (live.getDroppedNotes(), 0);
}

// In real time the audio thread never waits: when the world falls behind (here the blocks come far
// faster than real time) notes come late, but every one of them still ends.
TEST (HostedInstrument, InRealTimeEveryNoteEndsEvenWhenTheWorldFallsBehind)
{
    HostedInstrument hosted;
    hosted.prepare (44100.0, 256);
    std::vector<TimedEvent> events;
    juce::int64 start = 0;

    for (auto block = 0; block < 1000000 && noteOnsOf (events).size() < 50; ++block, start += 256)
    {
        juce::MidiBuffer midi;

        if (block < 40)
            midi.addEvent (juce::MidiMessage::noteOn (1, 40 + block, (juce::uint8) 100), 0);

        hosted.process (midi, 256, false);
        appendEvents (events, midi, start);
    }

    ASSERT_GE (noteOnsOf (events).size(), 50u);
    hosted.release();
    hosted.prepare (44100.0, 256);
    const auto last = runBlocks ([&] (juce::MidiBuffer& midi, int numSamples)
                                 { hosted.process (midi, numSamples, false); },
                                 256,
                                 { 256 });
    events.insert (events.end(), last.begin(), last.end());
    EXPECT_EQ (countSoundingNotes (events), 0);
}

TEST (HostedInstrument, UnusableRatesAndBlocksAreSurvivedInSilence)
{
    const auto nan = std::numeric_limits<double>::quiet_NaN();
    const auto infinity = std::numeric_limits<double>::infinity();

    for (const auto rate : { 0.0, -48000.0, nan, infinity, 1.0, 1.0e12 })
    {
        SCOPED_TRACE (rate);
        HostedInstrument hosted;

        // Before any prepare, then prepared at the unusable rate, with blocks of every size.
        for (auto prepared : { false, true })
        {
            if (prepared)
                hosted.prepare (rate, 512);

            for (const auto size : { 0, -5, 1, 512, 1 << 20 })
            {
                juce::MidiBuffer midi;
                midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
                hosted.process (midi, size, true);
                EXPECT_TRUE (midi.isEmpty());
            }
        }
    }

    // Notes sounding when a host prepares at an unusable rate still end.
    {
        HostedInstrument hosted;
        hosted.prepare (48000.0, 512);
        auto events = playUntilNotesSound (hosted);
        ASSERT_GT (countSoundingNotes (events), 0);
        hosted.prepare (0.0, 512);
        juce::MidiBuffer midi;
        hosted.process (midi, 512, true);
        appendEvents (events, midi);

        EXPECT_EQ (countSoundingNotes (events), 0);
    }

    // A usable rate with announced block sizes of nothing or everything, and blocks of no samples,
    // of a negative count, or of a minute, with messages anywhere in them.
    for (const auto maximumBlock : { 0, -1, 1, std::numeric_limits<int>::max() })
    {
        SCOPED_TRACE (maximumBlock);
        HostedInstrument hosted;
        hosted.prepare (48000.0, maximumBlock);
        std::vector<TimedEvent> events;

        for (const auto size : { 0, -5, 48000 * 60, 0, 7 })
        {
            juce::MidiBuffer midi;
            midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
            midi.addEvent (juce::MidiMessage::noteOn (1, 62, (juce::uint8) 100), 1 << 30);
            hosted.process (midi, size, true);
            appendEvents (events, midi);
        }

        EXPECT_FALSE (noteOnsOf (events).empty());

        for (const auto& event : events)
            EXPECT_GE (event.sample, 0);
    }
}
