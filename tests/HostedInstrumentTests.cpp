#include <gtest/gtest.h>
#include <helpers/BlockRun.h>
#include <helpers/ScriptedPlayHead.h>
#include <plugin/HostedInstrument.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <thread>

namespace
{
constexpr juce::int64 seed = 7;

// What the plug-in promises, in the documentation's figures (docs/plugins.md), pinned here once: with no transport from the
// host, a tick every 60 ms of its samples; following the host, a tick every 32nd note of the song;
// a host message acting on the fourth tick after the last one at or before it; each Note Off
// 100 ms after its Note On.
constexpr double tickSeconds = 0.060;
constexpr int ticksPerBeat = 8;
constexpr juce::int64 inputDelayTicks = 4;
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

/** Where the free clock's ticks fall: every 60 ms of samples from the start, the first one 60 ms in. */
std::vector<double> freeClockTicks (double rate, juce::int64 total)
{
    std::vector<double> ticks;

    for (auto tick = 1; tickSeconds * tick * rate < (double) total; ++tick)
        ticks.push_back (tickSeconds * tick * rate);

    return ticks;
}

/** Where a scripted host's ticks fall, exactly: the samples at which its song reaches each 32nd
    note while it plays, block by block at the block's tempo, whatever the host reports of it. */
std::vector<double> hostTicks (ScriptedPlayHead head, double rate, juce::int64 total, const std::vector<int>& blockSizes, const std::function<void (ScriptedPlayHead&, juce::int64)>& beforeBlock = {})
{
    std::vector<double> ticks;
    size_t nextSize = 0;
    // Each 32nd note passed once, even one that falls on a half sample between two blocks.
    auto lastTick = std::numeric_limits<juce::int64>::min();
    auto expectedBeat = 0.0;

    for (juce::int64 start = 0; start < total;)
    {
        const auto size = (int) std::min<juce::int64> (blockSizes[nextSize++ % blockSizes.size()], total - start);

        if (beforeBlock)
            beforeBlock (head, start);

        if (head.playingAt (start))
        {
            const auto beat = head.getBeat();
            const auto beatsPerSample = head.tempoAt (start) / 60.0 / rate;

            // After a start or a jump, from the first tick whose sample rounds into the block.
            if (std::abs (beat - expectedBeat) > 1.0e-6 || lastTick == std::numeric_limits<juce::int64>::min())
                lastTick = (juce::int64) std::ceil ((beat - 0.5 * beatsPerSample) * ticksPerBeat - 1.0e-9) - 1;

            for (auto k = lastTick + 1; (double) k / ticksPerBeat < beat + (size - 0.5) * beatsPerSample - 1.0e-12; ++k)
            {
                ticks.push_back ((double) start + ((double) k / ticksPerBeat - beat) / beatsPerSample);
                lastTick = k;
            }

            expectedBeat = beat + size * beatsPerSample;
        }
        else
        {
            lastTick = std::numeric_limits<juce::int64>::min();
        }

        head.advance (size);
        start += size;
    }

    return ticks;
}

/** What the plug-in must play: the same instrument ticked by hand at its ticks' samples, each
    message acting on the fourth tick after the last one at or before it. */
class ReferencePlayer final : public Physics::NotePlayer
{
public:
    std::vector<TimedEvent> play (double rate, juce::int64 total, const std::vector<double>& ticks, const std::vector<ScheduledMessage>& messages)
    {
        Instrument instrument (*this, std::make_unique<Physics::SeededRandom>());
        instrument.seed (seed);
        noteOffDelay = samplesOf (noteOffSeconds, rate);
        std::vector<juce::int64> actsOn;

        for (const auto& message : messages)
            actsOn.push_back (inputDelayTicks + std::count_if (ticks.begin(), ticks.end(), [&] (double tick)
                                                               { return std::llround (tick) <= message.sample; }));

        for (size_t tick = 0; tick < ticks.size(); ++tick)
        {
            for (size_t i = 0; i < messages.size(); ++i)
                if (actsOn[i] == (juce::int64) tick + 1)
                    instrument.actOn (messages[i].message);

            tickSample = std::llround (ticks[tick]);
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

/** Plays a run as a host whose transport the script says, moved on block by block; beforeBlock
    may change the script (stop it, make it jump) before the block that starts at a sample. */
std::vector<TimedEvent> playFollowing (HostedInstrument& hosted, const HostRun& run, bool offline, const std::vector<ScheduledMessage>& messages, ScriptedPlayHead head, const std::function<void (ScriptedPlayHead&, juce::int64)>& beforeBlock = {})
{
    hosted.prepare (run.rate, run.maximumBlock);
    return runBlocksOn (
        head,
        [&] (juce::MidiBuffer& midi, int numSamples, juce::int64 start)
        {
            if (beforeBlock)
                beforeBlock (head, start);

            hosted.process (midi, numSamples, offline, head.getPosition());
        },
        (juce::int64) (run.seconds * run.rate),
        run.blockSizes,
        messages);
}

/** The same events, each within a sample of where it should be. */
testing::AssertionResult withinASample (std::vector<TimedEvent> played, std::vector<TimedEvent> expected)
{
    std::sort (played.begin(), played.end());
    std::sort (expected.begin(), expected.end());

    if (played.size() != expected.size())
    {
        auto failure = testing::AssertionFailure() << played.size() << " events played, " << expected.size() << " expected:";

        for (size_t i = 0; i < std::max (played.size(), expected.size()); ++i)
        {
            failure << "\n  ";

            if (i < played.size())
                failure << played[i];

            failure << "  ";

            if (i < expected.size())
                failure << expected[i];
        }

        return failure;
    }

    for (size_t i = 0; i < played.size(); ++i)
    {
        const auto& a = played[i];
        const auto& b = expected[i];

        if (std::abs (a.sample - b.sample) > 1 || a.status != b.status || a.note != b.note || a.value != b.value)
            return testing::AssertionFailure() << "event " << i << " is " << a << ", expected " << b;
    }

    return testing::AssertionSuccess();
}

/** The instrument as the timing tests play it: seeded, and running on from wherever the world
    is (the tests of the setup choose it themselves). */
void seedAndRunOn (HostedInstrument& hosted)
{
    hosted.setPlayback (HostedInstrument::Playback::runsOn);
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

/** Waits (a minute at most, which only a hung thread needs) until the ticking thread has run ahead
    as far as the blocks so far let it, as a live block's notes need. */
void waitUntilItHasRunAhead (const HostedInstrument& hosted)
{
    const auto giveUp = juce::Time::getMillisecondCounter() + 60000;

    while (! hosted.hasRunAhead() && juce::Time::getMillisecondCounter() < giveUp)
        juce::Thread::sleep (1);

    ASSERT_TRUE (hosted.hasRunAhead()) << "the ticking thread never ran ahead";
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
        seedAndRunOn (hosted);
        const auto played = play (hosted, run, true, messages);

        ReferencePlayer reference;
        const auto total = (juce::int64) (run.seconds * run.rate);
        const auto expected = reference.play (run.rate, total, freeClockTicks (run.rate, total), messages);

        EXPECT_GT (noteOnsOf (expected).size(), 20u);
        EXPECT_EQ (sorted (played), sorted (expected));
        EXPECT_EQ (hosted.getLateNotes(), 0);
        EXPECT_EQ (hosted.getDroppedNotes(), 0);
    }
}

// Following a host whose transport plays, each tick falls where the song reaches its 32nd note,
// within a sample, at any tempo, through a ramp, whatever the blocks and the rate; the notes are
// those of the same instrument ticked by hand there.
TEST (HostedInstrument, FollowingTheHostTheNotesLieOnTheSongsThirtySecondNotes)
{
    const std::vector<HostRun> runs {
        { 44100.0, 512, { 1 }, 3.0 },
        { 44100.0, 4096, { 4096 }, 10.0 },
        { 48000.0, 4096, { 64, 4096, 1, 4000, 333 }, 10.0 },
        { 96000.0, 2048, { 2048, 17 }, 10.0 },
        { 192000.0, 4096, { 4096, 1000 }, 10.0 },
    };

    struct Tempo
    {
        const char* name;
        std::function<double (double seconds)> at;
    };

    const std::vector<Tempo> tempi {
        { "90 bpm", [] (double)
          { return 90.0; } },
        { "125 bpm", [] (double)
          { return 125.0; } },
        { "180 bpm", [] (double)
          { return 180.0; } },
        { "a ramp from 90 to 180 bpm", [] (double seconds)
          { return juce::jmin (180.0, 90.0 + 9.0 * seconds); } },
    };

    for (const auto& tempo : tempi)
    {
        for (const auto& run : runs)
        {
            SCOPED_TRACE (testing::Message() << tempo.name << ", " << run.rate << " Hz, first block " << run.blockSizes.front());
            ScriptedPlayHead head (run.rate);
            head.tempoAt = [&tempo, rate = run.rate] (juce::int64 sample)
            { return tempo.at ((double) sample / rate); };
            const auto messages = droppedBallsAndASpin (run.rate);
            const auto total = (juce::int64) (run.seconds * run.rate);

            HostedInstrument hosted;
            seedAndRunOn (hosted);
            const auto played = playFollowing (hosted, run, true, messages, head);

            ReferencePlayer reference;
            const auto expected = reference.play (run.rate, total, hostTicks (head, run.rate, total, run.blockSizes), messages);

            EXPECT_GT (noteOnsOf (expected).size(), 5u);
            EXPECT_TRUE (withinASample (played, expected));
            EXPECT_EQ (hosted.getLateNotes(), 0);
            EXPECT_EQ (hosted.getDroppedNotes(), 0);
        }
    }
}

// A host that reports no beat (an LV2 host may give only its tempo and sample count: the beats are
// counted through its tempo changes), or its beat rounded (to 1/1920 of a beat, as one does), or no
// tempo (a transport with no tempo master: 125 bpm on its samples), or nothing at all (the free
// clock, from the moment it prepared): the ticks fall where that says.
TEST (HostedInstrument, WithLessFromTheHostTheTicksFollowWhatItGives)
{
    const HostRun run { 48000.0, 512, { 512, 100 }, 8.0 };
    const auto total = (juce::int64) (run.seconds * run.rate);
    const auto messages = droppedBallsAndASpin (run.rate);

    struct Case
    {
        const char* name;
        std::function<void (ScriptedPlayHead&)> limit;
        std::function<std::vector<double> (const ScriptedPlayHead&)> ticks;
    };

    const std::vector<Case> cases {
        { "tempo and samples, no beat", [] (ScriptedPlayHead& head)
          { head.reportsBeat = false; },
          [&] (const ScriptedPlayHead& head)
          { return hostTicks (head, run.rate, total, run.blockSizes); } },
        { "tempo and samples, no beat, through a ramp", [&] (ScriptedPlayHead& head)
          {
              head.reportsBeat = false;
              head.tempoAt = [rate = run.rate] (juce::int64 sample)
              { return juce::jmin (180.0, 90.0 + 20.0 * (double) sample / rate); }; },
          [&] (const ScriptedPlayHead& head)
          { return hostTicks (head, run.rate, total, run.blockSizes); } },
        { "the beat rounded to 1/1920 of a beat", [] (ScriptedPlayHead& head)
          { head.beatStep = 1.0 / 1920.0; },
          [&] (const ScriptedPlayHead& head)
          { return hostTicks (head, run.rate, total, run.blockSizes); } },
        { "no tempo: 125 bpm on the samples", [] (ScriptedPlayHead& head)
          { head.reportsTempo = false; head.reportsBeat = false; },
          [&] (const ScriptedPlayHead&)
          {
              auto ticks = freeClockTicks (run.rate, total);
              ticks.insert (ticks.begin(), 0.0);
              return ticks;
          } },
        { "nothing", [] (ScriptedPlayHead& head)
          { head.reportsAnything = false; },
          [&] (const ScriptedPlayHead&)
          { return freeClockTicks (run.rate, total); } },
    };

    for (const auto& row : cases)
    {
        SCOPED_TRACE (row.name);
        ScriptedPlayHead head (run.rate, 100.0);
        row.limit (head);

        HostedInstrument hosted;
        seedAndRunOn (hosted);
        const auto played = playFollowing (hosted, run, true, messages, head);

        ReferencePlayer reference;
        const auto expected = reference.play (run.rate, total, row.ticks (head), messages);
        EXPECT_GT (noteOnsOf (expected).size(), 5u);
        EXPECT_TRUE (withinASample (played, expected));
    }
}

// While the transport is stopped nothing ticks: what sounded ends at the first stopped block and
// the world holds still; when it plays again the ticks go on at the grid of the song.
TEST (HostedInstrument, WhileTheTransportIsStoppedNothingSoundsAndTheWorldHolds)
{
    const HostRun run { 48000.0, 512, { 512 }, 12.0 };
    const auto total = (juce::int64) (run.seconds * run.rate);
    const auto stopAt = samplesOf (4.0, run.rate) / 512 * 512;
    const auto playAgainAt = samplesOf (8.0, run.rate) / 512 * 512;
    ScriptedPlayHead head (run.rate, 100.0);
    head.playingAt = [=] (juce::int64 sample)
    { return sample < stopAt || sample >= playAgainAt; };

    HostedInstrument hosted;
    seedAndRunOn (hosted);
    std::vector<b2Vec2> positions;
    const auto played = playFollowing (hosted, run, true, droppedBallsAndASpin (run.rate), head, [&] (ScriptedPlayHead&, juce::int64 start)
                                       {
                                           if (start == stopAt + 512 || start == playAgainAt - 512)
                                           {
                                               const juce::ScopedLock lock (hosted.getLock());
                                               positions.push_back (hosted.getInstrument().getWorld().getBalls().front()->body->GetPosition());
                                           } });

    ReferencePlayer reference;
    auto expected = reference.play (run.rate, total, hostTicks (head, run.rate, total, run.blockSizes), droppedBallsAndASpin (run.rate));

    // Nothing starts while stopped; what sounded at the stop ends on its first sample.
    for (const auto& event : played)
    {
        if (event.sample >= stopAt && event.sample < playAgainAt)
        {
            EXPECT_TRUE (event.isNoteOff() && event.sample == stopAt) << event;
        }
    }

    const auto cutShort = std::count_if (played.begin(), played.end(), [&] (const auto& event)
                                         { return event.isNoteOff() && event.sample == stopAt; });
    EXPECT_GT (cutShort, 0);
    EXPECT_EQ (countSoundingNotes (played), countSoundingNotes (expected));
    ASSERT_EQ (positions.size(), 2u);
    EXPECT_EQ (positions[0], positions[1]);

    // Before and after the stop, the notes of the instrument ticked at the song's grid.
    const auto ons = noteOnsOf (played);
    EXPECT_TRUE (withinASample (ons, noteOnsOf (expected)));
    EXPECT_TRUE (std::any_of (ons.begin(), ons.end(), [&] (const auto& on)
                              { return on.sample >= playAgainAt; }));
}

// A loop: the song jumps back every two bars; the ticks go on at the grid of the new place and the
// world goes on where it was.
TEST (HostedInstrument, AfterALoopTheTicksGoOnAtTheGridOfTheNewPlace)
{
    const HostRun run { 44100.0, 441, { 441 }, 12.0 };
    const auto total = (juce::int64) (run.seconds * run.rate);
    ScriptedPlayHead head (run.rate, 150.0);
    const auto loop = [] (ScriptedPlayHead& transport, juce::int64)
    {
        // Bars of four beats: from the end of the third bar back to the start of the second.
        if (transport.getBeat() >= 12.0 - 1.0e-9)
            transport.jumpTo (4.0 + (transport.getBeat() - 12.0));
    };

    HostedInstrument hosted;
    seedAndRunOn (hosted);
    const auto played = playFollowing (hosted, run, true, droppedBallsAndASpin (run.rate), head, loop);

    ReferencePlayer reference;
    const auto expected = reference.play (run.rate, total, hostTicks (head, run.rate, total, run.blockSizes, loop), droppedBallsAndASpin (run.rate));
    EXPECT_GT (noteOnsOf (expected).size(), 5u);
    EXPECT_TRUE (withinASample (played, expected));
}

// Tempi no song has, from a host gone wrong: no crash, no hang, every note ends.
TEST (HostedInstrument, AbsurdTempiAreSurvived)
{
    for (const auto tempo : { 0.0, -120.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(), 1.0e6, 5.0 })
    {
        SCOPED_TRACE (tempo);
        const HostRun run { 48000.0, 4096, { 4096 }, 5.0 };
        HostedInstrument hosted;
        seedAndRunOn (hosted);
        auto played = playFollowing (hosted, run, true, droppedBallsAndASpin (run.rate), ScriptedPlayHead (run.rate, tempo));
        hosted.release();
        juce::MidiBuffer ending;
        hosted.process (ending, 64, true);
        appendEvents (played, ending, samplesOf (run.seconds, run.rate));
        EXPECT_EQ (countSoundingNotes (played), 0);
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
        seedAndRunOn (hosted);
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
        seedAndRunOn (hosted);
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

// Played live with the ticking thread's lead (each block comes once the thread has run ahead as
// far as it can, as it does when a host's blocks come a block's worth of time apart on a machine
// that keeps up): no note comes late and none is left out, and the notes are those of an offline
// run. Following a host that plays from the song's start, the first tick falls on the very first
// sample: with a polygon already full of bouncing balls it has notes, and they too come on time.
// How far ahead the thread stays on a busy machine is a figure of the benchmark's.
TEST (HostedInstrument, InRealTimeTheNotesAreTheOfflineOnesNoneLateNoneLeftOut)
{
    const HostRun run { 48000.0, 512, { 512 }, 6.0 };
    const auto messages = droppedBallsAndASpin (run.rate);

    const auto fillWithBalls = [] (HostedInstrument& hosted)
    {
        const juce::ScopedLock lock (hosted.getLock());
        auto& instrument = hosted.getInstrument();

        for (auto ball = 0; ball < 60; ++ball)
        {
            instrument.actOn (juce::MidiMessage::noteOn (1, 40 + ball % 40, (juce::uint8) 100));
            instrument.getWorld().tick();
        }
    };

    struct Case
    {
        const char* what;
        bool followsHost;
        HostedInstrument::Playback playback;
    };

    for (const auto& [what, followsHost, playback] : { Case { "the free clock", false, HostedInstrument::Playback::runsOn },
                                                       Case { "following the host from the song's start", true, HostedInstrument::Playback::runsOn },
                                                       Case { "following the host, playing from the setup", true, HostedInstrument::Playback::fromSetup } })
    {
        SCOPED_TRACE (what);
        const auto playOnce = [&, followsHost = followsHost, playback = playback] (HostedInstrument& hosted, bool offline)
        {
            seedAndRunOn (hosted);
            hosted.setPlayback (playback);
            fillWithBalls (hosted);
            ScriptedPlayHead head (run.rate);
            head.reportsAnything = followsHost;

            return playFollowing (hosted, run, offline, messages, head, [&] (ScriptedPlayHead&, juce::int64)
                                  {
                                      if (! offline)
                                          waitUntilItHasRunAhead (hosted); });
        };

        HostedInstrument offline;
        const auto offlineNotes = playOnce (offline, true);
        HostedInstrument live;
        const auto liveNotes = playOnce (live, false);

        EXPECT_GT (noteOnsOf (offlineNotes).size(), 10u);
        // From the setup the world is built anew, and its first notes fall a little later, but still
        // in the ticks run before the transport plays.
        const auto firstTicksEnd = playback == HostedInstrument::Playback::fromSetup ? 3 * samplesOf (0.06, run.rate) : 1;
        EXPECT_EQ (followsHost, std::any_of (offlineNotes.begin(), offlineNotes.end(), [&] (const TimedEvent& event)
                                             { return event.sample < firstTicksEnd && event.status == 0x90; }));
        EXPECT_EQ (sorted (liveNotes), sorted (offlineNotes));
        EXPECT_EQ (live.getLateNotes(), 0);
        EXPECT_EQ (live.getDroppedNotes(), 0);
    }
}

// In real time the audio thread never waits: when the world falls behind (here the blocks come far
// faster than real time) notes come late, but every one of them still ends.
TEST (HostedInstrument, InRealTimeEveryNoteEndsEvenWhenTheWorldFallsBehind)
{
    HostedInstrument hosted;
    hosted.prepare (44100.0, 256);
    std::vector<TimedEvent> events;
    juce::int64 start = 0;

    // However slowly the ticking thread gets to run, blocks keep coming until its notes do (for a
    // minute at most, which only a world that never ticks needs).
    const auto giveUp = juce::Time::getMillisecondCounter() + 60000;

    for (auto block = 0; noteOnsOf (events).size() < 50 && juce::Time::getMillisecondCounter() < giveUp; ++block, start += 256)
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
