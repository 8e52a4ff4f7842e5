/*
 * Tests the stages that turn timed MIDI events into samples, each on its own. The synthesizer
 * tests render messages placed by frame and judge the samples, the count of sounding voices or the
 * reason for a refusal. The scheduler tests follow one path: events are pushed to a queue, take
 * moves them into the scheduler, and takeDue hands out those that fall in a block, given by its
 * end time and length, with times in milliseconds turned into frames. Times and block ends are
 * plain numbers passed in, so no scheduler test depends on a clock.
 */
#include <gtest/gtest.h>
#include <helpers/SoundFonts.h>
#include <sound/SoundEvents.h>

namespace
{
// Default settings must load without an error. A failure is reported here but still returns the
// pointer, so a null one reaches the caller.
std::unique_ptr<Synthesizer> makeSynthesizer()
{
    auto loaded = juce::Result::ok();
    auto synthesizer = Synthesizer::create ({}, loaded);
    EXPECT_EQ (loaded.getErrorMessage(), "");
    return synthesizer;
}

// Channels count from 1 here and from 0 in the status byte: channel 1 gives 0x90, channel 10 gives
// 0x99.
Synthesizer::TimedMessage noteOn (int frame, int channel, int key)
{
    return { frame, { (juce::uint8) (0x90 + channel - 1), (juce::uint8) key, 100 } };
}
Synthesizer::TimedMessage noteOff (int frame, int channel, int key)
{
    return { frame, { (juce::uint8) (0x80 + channel - 1), (juce::uint8) key, 0 } };
}

/** Renders frames, playing the messages at their frames; returns both channels, left first. */
std::vector<float> render (Synthesizer& synthesizer, int frames, const std::vector<Synthesizer::TimedMessage>& messages = {})
{
    // One buffer holds both channels end to end, so the right sample of frame i is at frames + i.
    // The other helpers rely on this layout.
    std::vector<float> samples ((size_t) frames * 2);
    synthesizer.render (samples.data(), samples.data() + frames, frames, messages.data(), (int) messages.size());
    return samples;
}

// Gives the first frame where either channel is not exactly zero, or -1 for silence. As -1 is
// below every block start, a silent render fails the lower bound in the test that uses this.
int firstSoundingFrame (const std::vector<float>& samples)
{
    const auto frames = samples.size() / 2;

    for (size_t i = 0; i < frames; ++i)
        if (samples[i] != 0.0f || samples[frames + i] != 0.0f)
            return (int) i;

    return -1;
}

float peak (const std::vector<float>& samples)
{
    auto loudest = 0.0f;

    for (const auto sample : samples)
        loudest = std::max (loudest, std::abs (sample));

    return loudest;
}
} // namespace

TEST (Synthesizer, ANoteSoundsFromTheFirstBlockAtOrAfterItsFrameAndTheSameNotesGiveTheSameSamples)
{
    for (const auto frame : { 0, 64, 100, 2880, 4801 })
    {
        auto first = makeSynthesizer();
        auto second = makeSynthesizer();
        // For frame 4801 the Note Off falls at 9601, past the 9600 frames rendered, so that note
        // is still held at the end.
        const std::vector<Synthesizer::TimedMessage> notes { noteOn (frame, 1, 72), noteOff (frame + 4800, 1, 72) };
        const auto played = render (*first, 9600, notes);

        // A voice's envelope starts from zero at its block's first frame.
        const auto block = (frame + Synthesizer::blockFrames - 1) / Synthesizer::blockFrames * Synthesizer::blockFrames;
        // Rounding up leaves a frame on a block boundary where it is. With blocks of 64 frames,
        // for instance, 100 would become 128 and 2880 would stay. Two frames of slack follow,
        // because an envelope that starts from zero can make the first sample zero.
        const auto sounding = firstSoundingFrame (played);
        EXPECT_GE (sounding, block) << frame;
        EXPECT_LE (sounding, block + 2) << frame;
        EXPECT_GT (peak (played), 0.01f) << frame;

        // Another synthesizer, rendering in other pieces, gives the same samples.
        std::vector<float> again;

        for (auto start = 0; start < 9600; start += 1000)
        {
            // Pieces of 1000 frames leave a last one of 600, which starts at 9000.
            const auto frames = std::min (1000, 9600 - start);
            std::vector<Synthesizer::TimedMessage> inPiece;

            // Message frames count from the start of the render call, so each note goes into the
            // one piece that covers it, with the start taken off: frame 2880 becomes 880 in the
            // piece from 2000. The half-open range keeps a note on a boundary from being played
            // twice.
            for (const auto& note : notes)
                if (note.frame >= start && note.frame < start + frames)
                    inPiece.push_back ({ note.frame - start, { note.bytes[0], note.bytes[1], note.bytes[2] } });

            const auto piece = render (*second, frames, inPiece);
            // Only the first half of the piece, its left channel, is joined on; the comparison
            // below therefore takes the left half of the whole render too.
            again.insert (again.end(), piece.begin(), piece.begin() + frames);
        }

        std::vector<float> playedLeft (played.begin(), played.begin() + 9600);
        EXPECT_EQ (again, playedLeft) << frame;
    }
}

TEST (Synthesizer, ANoteOffEndsOnlyItsOwnChannelsNoteAndSilenceStopsEveryVoice)
{
    auto synthesizer = makeSynthesizer();
    render (*synthesizer, 4800, { noteOn (0, 1, 60), noteOn (0, 3, 64) });
    // A note may use more than one voice, so the count is remembered and compared instead of being
    // expected to equal the two notes.
    const auto voices = synthesizer->getNumSoundingVoices();
    ASSERT_GT (voices, 0);

    // A Note Off on another channel leaves the note alone; on its own it ends it.
    render (*synthesizer, 48000, { noteOff (0, 2, 60), noteOff (0, 2, 64) });
    EXPECT_EQ (synthesizer->getNumSoundingVoices(), voices);
    // The long render gives the released voices time to fade out; right after a Note Off they may
    // still count as sounding.
    render (*synthesizer, 96000, { noteOff (0, 1, 60), noteOff (0, 3, 64) });
    EXPECT_EQ (synthesizer->getNumSoundingVoices(), 0);

    // In the middle of a block: what the synthesizer rendered of it already is not heard either.
    ASSERT_GT (peak (render (*synthesizer, 480, { noteOn (0, 1, 60), noteOn (0, 10, 38) })), 0.01f);
    ASSERT_GT (synthesizer->getNumSoundingVoices(), 0);
    synthesizer->silence();
    // Exactly zero, not merely quiet: a release tail or a remainder of the block begun before
    // silence() would show here.
    EXPECT_EQ (peak (render (*synthesizer, 256)), 0.0f);
    EXPECT_EQ (synthesizer->getNumSoundingVoices(), 0);
}

TEST (Synthesizer, BadSettingsAndFilesAreRefusedWithOneReasonAndNothingPrinted)
{
    SoundFonts fonts;
    const auto withFont = [] (const juce::File& font)
    {
        Synthesizer::Settings settings;
        settings.soundFont = font;
        return settings;
    };
    const auto withProgram = [] (int program)
    {
        Synthesizer::Settings settings;
        settings.program = program;
        return settings;
    };
    const auto atRate = [] (double rate)
    {
        Synthesizer::Settings settings;
        settings.sampleRate = rate;
        return settings;
    };
    const auto path = [] (const juce::File& file)
    { return file.getFullPathName(); };

    // Each reason is matched as a beginning, since some messages go on with details, such as the
    // counts after "its header counts ". The rates 7999 and 96001 and the programs -1 and 128 lie
    // just outside their ranges, so they pin both ends.
    const std::vector<std::pair<Synthesizer::Settings, juce::String>> cases {
        { withProgram (-1), "program -1 is not 0 to 127" },
        { withProgram (128), "program 128 is not 0 to 127" },
        { atRate (0.0), "a rate of 0 Hz is not 8000 to 96000" },
        { atRate (7999.0), "a rate of 7999 Hz is not 8000 to 96000" },
        { atRate (96001.0), "a rate of 96001 Hz is not 8000 to 96000" },
        { atRate (10.0e6), "a rate of 10000000 Hz is not 8000 to 96000" },
        { withFont (fonts.missing()), path (fonts.missing()) + ": no such file" },
        { withFont (fonts.getFolder()), path (fonts.getFolder()) + ": it is a folder" },
        { withFont (fonts.empty()), path (fonts.empty()) + ": not a SoundFont 2 file" },
        { withFont (fonts.text()), path (fonts.text()) + ": not a SoundFont 2 file" },
        { withFont (fonts.cutShort ("cut.sf2", 1000000)), path (fonts.cutShort ("cut.sf2", 1000000)) + ": cut short or damaged: its header counts " },
        // It looks whole from outside: the synthesizer's own loaders are what refuse it.
        { withFont (fonts.wellSizedGarbage ("garbage.sf2")), path (fonts.wellSizedGarbage ("garbage.sf2")) + ": not a usable sound font" },
    };

    for (const auto& [settings, reason] : cases)
    {
        // Both captures are ended in the same pass by the GetCaptured calls below. GoogleTest
        // allows one capture of a stream at a time, so the checks between are EXPECT: an ASSERT
        // would leave the test with the captures still open.
        testing::internal::CaptureStderr();
        testing::internal::CaptureStdout();
        // Starts as ok, so the error text read below can only have come from create.
        auto loaded = juce::Result::ok();
        EXPECT_EQ (Synthesizer::create (settings, loaded), nullptr) << reason;
        const auto whyNot = loaded.getErrorMessage();
        EXPECT_TRUE (whyNot.startsWith (reason)) << whyNot;
        EXPECT_FALSE (whyNot.containsChar ('\n')) << whyNot;
        EXPECT_EQ (testing::internal::GetCapturedStdout(), "") << reason;
        EXPECT_EQ (testing::internal::GetCapturedStderr(), "") << reason;
    }

    // The system's font is taken, at every program.
    for (const auto program : { 0, 12, 127 })
    {
        auto loaded = juce::Result::ok();
        EXPECT_NE (Synthesizer::create (withProgram (program), loaded), nullptr) << loaded.getErrorMessage();
    }
}

//==============================================================================
TEST (SoundEventQueue, TakesANotesEventsWholeOrNotAtAll)
{
    // Made with 5, the queue takes four events here: two pairs go in and a third is refused. With
    // one event popped, three remain and a pair is still refused, though a single event would fit.
    // The count of 3 afterwards shows that the refused pushes left no half pair behind.
    SoundEventQueue queue (5);
    const SoundEvent note[2] { { 1.0, { 0x90, 60, 100 } }, { 101.0, { 0x80, 60, 0 } } };
    SoundEvent taken[8];

    EXPECT_TRUE (queue.push (note, 2));
    EXPECT_TRUE (queue.push (note, 2));
    EXPECT_FALSE (queue.push (note, 2));
    ASSERT_EQ (queue.pop (taken, 1), 1);
    EXPECT_FALSE (queue.push (note, 2));
    EXPECT_EQ (queue.getNumReady(), 3);
    ASSERT_EQ (queue.pop (taken, 8), 3);
    // The lone pop took the first Note On, so the rest begins with its Note Off, due at 101, and
    // ends with the second pair's.
    EXPECT_EQ (taken[0].dueMs, 101.0);
    EXPECT_EQ (taken[2].bytes[0], 0x80);
    EXPECT_TRUE (queue.push (note, 2));
}

TEST (SoundScheduler, EveryEventSoundsOneBlockAfterItWasDueAtItsFrame)
{
    SoundEventQueue queue (64);
    SoundScheduler scheduler (64);
    // Pushed as the instrument pushes them: a Note Off 100 ms on comes before later Note Ons.
    const std::vector<SoundEvent> events {
        { 1005.0, { 0x90, 60, 100 } },
        { 1105.0, { 0x80, 60, 0 } },
        { 995.0, { 0x90, 61, 100 } },
        { 1005.0, { 0x90, 62, 100 } },
        { 1009.99, { 0x90, 63, 100 } },
        { 1010.0, { 0x90, 64, 100 } },
        { 1012.5, { 0x90, 65, 100 } },
    };
    ASSERT_TRUE (queue.push (events.data(), (int) events.size()));
    scheduler.take (queue);
    EXPECT_EQ (queue.getNumReady(), 0);

    // 480 frames at 48 kHz: a block that ends at 1010 ms stands for 1000 to 1010 ms.
    Synthesizer::TimedMessage due[16];
    const auto count = scheduler.takeDue (1010.0, 480, 48000.0, due, 16);
    // At 48 frames a millisecond, 1005 is 5 ms into the block and gives frame 240, while 1009.99
    // gives 479.52, cut to 479. The event due at 995 is late and is played at frame 0 instead of
    // being lost. Notes 60 and 62 share a time and keep the order they were pushed in.
    const std::vector<std::pair<int, int>> expected { { 61, 0 }, { 60, 240 }, { 62, 240 }, { 63, 479 } };
    ASSERT_EQ (count, (int) expected.size());

    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ (due[i].bytes[1], expected[i].first) << i;
        EXPECT_EQ (due[i].frame, expected[i].second) << i;
    }

    // The end of a block is exclusive: 1010.0 was left out above and opens this block at frame 0.
    // 1012.5 is 2.5 ms in, frame 120.
    ASSERT_EQ (scheduler.takeDue (1020.0, 480, 48000.0, due, 16), 2);
    EXPECT_EQ (due[0].bytes[1], 64);
    EXPECT_EQ (due[0].frame, 0);
    EXPECT_EQ (due[1].bytes[1], 65);
    EXPECT_EQ (due[1].frame, 120);

    // The Note Off waits for its own block.
    EXPECT_EQ (scheduler.takeDue (1100.0, 480, 48000.0, due, 16), 0);
    ASSERT_EQ (scheduler.takeDue (1110.0, 480, 48000.0, due, 16), 1);
    EXPECT_EQ (due[0].bytes[0], 0x80);
    EXPECT_EQ (due[0].frame, 240);
}

TEST (SoundScheduler, AWithdrawalTakesBackTheEventItNamesOnly)
{
    SoundEventQueue queue (16);
    SoundScheduler scheduler (16);
    // The last two entries, marked true, are withdrawals. The first matches the Note Off for note
    // 60 at 1500 and removes it; the second has a time that is waiting but names note 61, so it
    // removes nothing. Neither is counted as waiting itself.
    const std::vector<SoundEvent> events {
        { 1000.0, { 0x90, 60, 100 } },
        { 1500.0, { 0x80, 60, 0 } },
        { 1200.0, { 0x80, 60, 0 } },
        { 1500.0, { 0x80, 60, 0 }, true },
        { 1200.0, { 0x80, 61, 0 }, true },
    };
    ASSERT_TRUE (queue.push (events.data(), (int) events.size()));
    scheduler.take (queue);
    EXPECT_EQ (scheduler.getNumWaiting(), 2);

    Synthesizer::TimedMessage due[16];
    ASSERT_EQ (scheduler.takeDue (2000.0, 48000, 48000.0, due, 16), 2);
    EXPECT_EQ (due[0].bytes[0], 0x90);
    EXPECT_EQ (due[1].bytes[0], 0x80);
    // This one-second block begins at 1000 ms, so the Note Off at 1200 lands on 200 * 48 = 9600.
    // Had the wrong one been withdrawn, the frame would be 24000.
    EXPECT_EQ (due[1].frame, 9600);
}

TEST (SoundScheduler, TakesOnlyWhatItHasRoomForAndLeavesTheRestQueued)
{
    SoundEventQueue queue (16);
    SoundScheduler scheduler (4);
    std::vector<SoundEvent> events;

    for (auto i = 0; i < 10; ++i)
        events.push_back ({ 1000.0 + i, { 0x90, (juce::uint8) (60 + i), 100 } });

    ASSERT_TRUE (queue.push (events.data(), (int) events.size()));
    scheduler.take (queue);
    EXPECT_EQ (scheduler.getNumWaiting(), 4);
    EXPECT_EQ (queue.getNumReady(), 6);

    Synthesizer::TimedMessage due[16];
    // All four waiting events are overdue, but the output has room for three. Note 63 stays in the
    // scheduler, so the next take has three free places and leaves three of the six queued events.
    ASSERT_EQ (scheduler.takeDue (2000.0, 480, 48000.0, due, 3), 3);
    EXPECT_EQ (due[2].bytes[1], 62);
    scheduler.take (queue);
    EXPECT_EQ (scheduler.getNumWaiting(), 4);
    EXPECT_EQ (queue.getNumReady(), 3);
    // Clearing drops the four events the scheduler holds, so even a much later block gets nothing.
    scheduler.clear();
    EXPECT_EQ (scheduler.takeDue (3000.0, 480, 48000.0, due, 16), 0);
}
