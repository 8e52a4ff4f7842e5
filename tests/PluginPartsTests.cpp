// The parts of the plug-in's instrument on their own: the queues between its threads, the writer of
// notes into the host's blocks, the transport's changes and the setup a playback starts from.
#include <gtest/gtest.h>
#include <helpers/WorldFixture.h>
#include <map>
#include <plugin/HandOverQueue.h>
#include <plugin/NoteWriter.h>
#include <plugin/PlaybackSetup.h>
#include <plugin/TransportChanges.h>

namespace
{
/** Each event of a buffer as "on 60 @ 12" or "off 60 @ 40". */
std::vector<std::string> eventsOf (const juce::MidiBuffer& midi)
{
    std::vector<std::string> events;

    for (const auto metadata : midi)
    {
        const auto message = metadata.getMessage();
        events.push_back ((message.isNoteOn() ? "on " : "off ") + std::to_string (message.getNoteNumber()) + " @ " + std::to_string (metadata.samplePosition));
    }

    return events;
}

using Events = std::vector<std::string>;
} // namespace

TEST (HandOverQueue, HoldsOneLessThanItsCapacityInOrder)
{
    HandOverQueue<int, 4> queue;
    EXPECT_EQ (queue.front(), nullptr);

    for (auto i = 1; i <= 3; ++i)
        EXPECT_TRUE (queue.push (i)) << i;

    EXPECT_FALSE (queue.push (4));
    EXPECT_EQ (queue.size(), 3);

    for (auto i = 1; i <= 3; ++i)
    {
        ASSERT_NE (queue.front(), nullptr);
        EXPECT_EQ (*queue.front(), i);
        queue.pop();
    }

    EXPECT_EQ (queue.front(), nullptr);
    EXPECT_TRUE (queue.push (5));
    queue.clear();
    EXPECT_EQ (queue.size(), 0);
}

// At 48 kHz a note lasts 4,800 samples: its Note Off comes in whichever block holds that sample.
TEST (NoteWriter, EachNoteOffComesANoteLengthLaterInTheBlockThatHoldsIt)
{
    // One writer in blocks of 512, one in a block of 8192.
    NoteWriter writer, inALongBlock;
    writer.setSampleRate (48000.0);
    inALongBlock.setSampleRate (48000.0);
    ASSERT_EQ (NoteWriter::noteLength (48000.0), 4800);

    juce::MidiBuffer first, longBlock;
    EXPECT_TRUE (writer.write (1, 60, 100.0f, 100, 0));
    EXPECT_TRUE (inALongBlock.write (1, 62, 100.0f, 10, 0));
    writer.finishBlock (first, 0, 512);
    inALongBlock.finishBlock (longBlock, 0, 8192);
    first.addEvents (longBlock, 0, -1, 0);
    EXPECT_EQ (eventsOf (first), (Events { "on 62 @ 10", "on 60 @ 100", "off 62 @ 4810" }));

    juce::MidiBuffer before, holding;
    writer.finishBlock (before, 512, 4608);
    writer.finishBlock (holding, 4608, 5120);
    EXPECT_EQ (eventsOf (before), Events {});
    EXPECT_EQ (eventsOf (holding), (Events { "off 60 @ 292" }));
}

// A longer note struck again before its end ends first: its Note Off just before the new Note On,
// in the same block or a later one; at the default length both Note Ons come before the Note Offs.
TEST (NoteWriter, ANoteStruckAgainBeforeItsEndEndsFirstUnlessItHasTheDefaultLength)
{
    const auto halfSecond = NoteLength::ofMilliseconds (500);
    const auto thirtySecond = NoteLength::ofNoteValue (32); // 360 samples at 999 beats a minute

    NoteWriter writer;
    writer.setSampleRate (48000.0);
    juce::MidiBuffer first, second, last;
    writer.write (1, 60, 100.0f, 100, 0, halfSecond);
    writer.finishBlock (first, 0, 512);
    writer.write (1, 60, 90.0f, 10, 512, halfSecond);
    writer.finishBlock (second, 512, 1024);
    EXPECT_EQ (eventsOf (first), (Events { "on 60 @ 100" }));
    EXPECT_EQ (eventsOf (second), (Events { "off 60 @ 10", "on 60 @ 10" }));
    writer.finishBlock (last, 24000, 25000);
    EXPECT_EQ (eventsOf (last), (Events { "off 60 @ 522" }));

    juce::MidiBuffer block, next;
    writer.write (1, 62, 100.0f, 10, 0, thirtySecond, 999.0);
    writer.write (1, 62, 100.0f, 300, 0, thirtySecond, 999.0);
    writer.finishBlock (block, 0, 512);
    writer.finishBlock (next, 512, 1024);
    EXPECT_EQ (eventsOf (block), (Events { "on 62 @ 10", "off 62 @ 300", "on 62 @ 300" }));
    EXPECT_EQ (eventsOf (next), (Events { "off 62 @ 148" }));

    // Two balls of the same note at the same sample: the first ends just before the second.
    juce::MidiBuffer together;
    writer.write (1, 63, 100.0f, 10, 1024, halfSecond);
    writer.write (1, 63, 90.0f, 10, 1024, halfSecond);
    writer.finishBlock (together, 1024, 1536);
    EXPECT_EQ (eventsOf (together), (Events { "on 63 @ 10", "off 63 @ 10", "on 63 @ 10" }));

    juce::MidiBuffer atDefault;
    writer.write (1, 64, 100.0f, 10, 0);
    writer.write (1, 64, 100.0f, 2410, 0);
    writer.finishBlock (atDefault, 0, 8192);
    EXPECT_EQ (eventsOf (atDefault), (Events { "on 64 @ 10", "on 64 @ 2410", "off 64 @ 4810", "off 64 @ 7210" }));
}

// A host that changes the length at every block, at the fastest tempo, with the same notes struck
// again and again, 100 ms among the lengths: every note ends, and none starts while it sounds
// but a note of 100 ms struck again while only notes of 100 ms sound.
TEST (NoteWriter, ALengthChangedAtEveryBlockLeavesNoNoteSoundingOrStruckTwice)
{
    NoteWriter writer;
    writer.setSampleRate (44100.0);
    const auto& choices = NoteLength::getChoices();
    struct Sounding
    {
        int count = 0;
        bool anyLonger = false;
    };
    std::map<int, Sounding> sounding;
    auto ons = 0, offs = 0;
    const auto hear = [&] (const juce::MidiBuffer& midi, bool atTheDefault)
    {
        for (const auto metadata : midi)
        {
            const auto message = metadata.getMessage();
            auto& note = sounding[message.getNoteNumber()];

            if (message.isNoteOn())
            {
                ASSERT_FALSE (note.count > 0 && (note.anyLonger || ! atTheDefault)) << "note " << message.getNoteNumber() << " struck while it sounds";
                ++note.count;
                note.anyLonger = note.anyLonger || ! atTheDefault;
                ++ons;
            }
            else
            {
                ASSERT_GT (note.count, 0) << "a Note Off of note " << message.getNoteNumber() << ", not sounding";
                note.anyLonger = --note.count > 0 && note.anyLonger;
                ++offs;
            }
        }
    };

    for (juce::int64 block = 0; block < 2000; ++block)
    {
        const auto start = block * 256, end = start + 256;
        const auto& length = choices[(size_t) block % choices.size()];
        juce::MidiBuffer midi;

        if (block < 1000)
            for (auto offset = 0; offset < 256; offset += 83)
                writer.write (1, 60 + (int) (block + offset) % 3, 100.0f, offset, start, length, 999.0);

        writer.finishBlock (midi, start, end);
        hear (midi, ! length.endsWhenStruckAgain());
    }

    EXPECT_EQ (ons, 4000);
    EXPECT_EQ (offs, ons);
}

// A note that ended before it is struck again keeps its own end, in the same block or after a stop.
TEST (NoteWriter, ANoteThatEndedBeforeItIsStruckAgainKeepsItsEnd)
{
    NoteWriter writer;
    writer.setSampleRate (48000.0);
    juce::MidiBuffer first, second;
    // 1/32 at 999 beats a minute: 360 samples.
    writer.write (1, 60, 100.0f, 0, 0, NoteLength::ofNoteValue (32), 999.0);
    writer.write (1, 60, 100.0f, 400, 0, NoteLength::ofNoteValue (32), 999.0);
    writer.finishBlock (first, 0, 1024);
    EXPECT_EQ (eventsOf (first), (Events { "on 60 @ 0", "off 60 @ 360", "on 60 @ 400", "off 60 @ 760" }));

    writer.write (1, 62, 100.0f, 0, 1024, NoteLength::ofMilliseconds (500));
    writer.endAllBy (1024);
    writer.write (1, 62, 100.0f, 500, 1024, NoteLength::ofMilliseconds (500));
    writer.finishBlock (second, 1024, 2048);
    EXPECT_EQ (eventsOf (second), (Events { "off 62 @ 0", "on 62 @ 0", "on 62 @ 500" }));

    // A block of no samples still ends the note its strike starts again.
    juce::MidiBuffer before, none, after;
    writer.write (1, 64, 100.0f, 0, 4096, NoteLength::ofMilliseconds (500));
    writer.finishBlock (before, 4096, 4608);
    writer.write (1, 64, 90.0f, 0, 4608, NoteLength::ofMilliseconds (500));
    writer.finishBlock (none, 4608, 4608);
    writer.finishBlock (after, 4608, 5120);
    EXPECT_EQ (eventsOf (none), (Events { "off 64 @ 0", "on 64 @ 0" }));
    EXPECT_EQ (eventsOf (after), Events {});
}

TEST (NoteWriter, EndsEveryNoteWhereAskedAndLeavesOutWhatFindsNoRoom)
{
    NoteWriter writer;
    writer.setSampleRate (48000.0);
    juce::MidiBuffer midi;

    for (size_t i = 0; i < NoteWriter::maxSoundingNotes; ++i)
        ASSERT_TRUE (writer.write (1, (int) (i % 128), 100.0f, 0, 0));

    writer.finishBlock (midi, 0, 512);

    juce::MidiBuffer full;
    EXPECT_FALSE (writer.write (1, 60, 100.0f, 0, 512));
    writer.finishBlock (full, 512, 512);
    EXPECT_TRUE (full.isEmpty());

    // A stop at the next block: every Note Off at its first sample.
    writer.endAllBy (512);
    juce::MidiBuffer stopped;
    writer.finishBlock (stopped, 512, 1024);
    EXPECT_EQ (stopped.getNumEvents(), (int) NoteWriter::maxSoundingNotes);
    EXPECT_EQ (stopped.getFirstEventTime(), 0);
    EXPECT_EQ (stopped.getLastEventTime(), 0);

    // Bypassed: what still sounds ends at once.
    writer.write (2, 64, 100.0f, 0, 1024);
    writer.finishBlock (midi, 1024, 1536);
    juce::MidiBuffer bypassed;
    writer.endAllNow (bypassed);
    EXPECT_EQ (eventsOf (bypassed), (Events { "off 64 @ 0" }));
    juce::MidiBuffer later;
    writer.finishBlock (later, 1536, 100000);
    EXPECT_TRUE (later.isEmpty());
}

TEST (TransportChanges, TheTickingThreadTakesUpTheLatestChangeOnly)
{
    using Event = TransportChanges::Event;
    TransportChanges changes;
    EXPECT_FALSE (changes.next().has_value());

    // The same event again is no change.
    changes.follow (Event::stop, 0);
    EXPECT_FALSE (changes.next().has_value());

    changes.follow (Event::play, 3);
    changes.follow (Event::stop, 7);
    changes.follow (Event::stop, 9);
    const auto change = changes.next();
    ASSERT_TRUE (change.has_value());
    EXPECT_EQ (change->event, Event::stop);
    EXPECT_EQ (change->tick, 7);
    EXPECT_EQ (change->number, 2);
    EXPECT_EQ (changes.lastPublished(), 2);
    EXPECT_FALSE (changes.allTakenUp());

    changes.takeUp (change->number);
    EXPECT_TRUE (changes.allTakenUp());
    EXPECT_FALSE (changes.next().has_value());

    // Following no setup, nothing is published; following one again, what the transport does is.
    changes.ignore();
    changes.follow (Event::stop, 12);
    EXPECT_EQ (changes.lastPublished(), 3);
}

// Held, the world is the setup run ahead; an edit changes the setup, begins a new generation of
// notes and puts the ticks back to where the setup is held.
TEST (PlaybackSetup, AnEditWhileHeldEditsTheSetupAndBeginsANewGeneration)
{
    RecordingNotePlayer player;
    Instrument instrument (player, std::make_unique<Physics::SeededRandom>());
    TickCount ticks;
    PlaybackSetup setup (instrument, ticks);

    instrument.getWorld().spawnBall (60, 100.0f);
    setup.holdAt (5);
    const auto firstGeneration = setup.getNoteGeneration();
    EXPECT_TRUE (setup.isHeld());
    EXPECT_EQ (ticks.done.load(), 5);

    // Run ahead, then edited: a second ball, in the setup as it was held, not as it ran.
    for (auto i = 0; i < 20; ++i)
        instrument.tick();

    ticks.restartAt (25);
    const auto heldBall = setup.getScene().scene.balls.at (0);
    setup.beginEdit();
    EXPECT_EQ (instrument.getWorld().capture().balls.at (0).position, heldBall.position);
    instrument.getWorld().spawnBall (64, 100.0f);
    setup.endEdit();

    EXPECT_EQ (setup.getScene().scene.balls.size(), 2u);
    EXPECT_GT (setup.getNoteGeneration(), firstGeneration);
    EXPECT_EQ (ticks.done.load(), 5);

    // Playing, the project still keeps the setup; running on, the world as it is.
    setup.play (5);
    EXPECT_FALSE (setup.isHeld());
    instrument.getWorld().spawnBall (67, 100.0f);
    EXPECT_EQ (setup.getScene().scene.balls.size(), 2u);
    setup.runOn();
    EXPECT_EQ (setup.getScene().scene.balls.size(), 3u);
}
