// The parts of the plug-in's instrument on their own: the queues between its threads, the writer of
// notes into the host's blocks, the transport's changes and the setup a playback starts from.
#include <gtest/gtest.h>
#include <helpers/WorldFixture.h>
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
    NoteWriter writer;
    writer.setSampleRate (48000.0);
    ASSERT_EQ (NoteWriter::noteLength (48000.0), 4800);

    juce::MidiBuffer first;
    EXPECT_TRUE (writer.write (first, 1, 60, 100.0f, 100, 0, 512));
    EXPECT_TRUE (writer.write (first, 1, 62, 100.0f, 10, 0, 8192));
    EXPECT_EQ (eventsOf (first), (Events { "on 62 @ 10", "on 60 @ 100", "off 62 @ 4810" }));

    juce::MidiBuffer before, holding;
    writer.writeNoteOffsDue (before, 512, 4608);
    writer.writeNoteOffsDue (holding, 4608, 5120);
    EXPECT_EQ (eventsOf (before), Events {});
    EXPECT_EQ (eventsOf (holding), (Events { "off 60 @ 292" }));
}

TEST (NoteWriter, EndsEveryNoteWhereAskedAndLeavesOutWhatFindsNoRoom)
{
    NoteWriter writer;
    writer.setSampleRate (48000.0);
    juce::MidiBuffer midi;

    for (size_t i = 0; i < NoteWriter::maxSoundingNotes; ++i)
        ASSERT_TRUE (writer.write (midi, 1, (int) (i % 128), 100.0f, 0, 0, 512));

    juce::MidiBuffer full;
    EXPECT_FALSE (writer.write (full, 1, 60, 100.0f, 0, 0, 512));
    EXPECT_TRUE (full.isEmpty());

    // A stop at the next block: every Note Off at its first sample.
    writer.endAllBy (512);
    juce::MidiBuffer stopped;
    writer.writeNoteOffsDue (stopped, 512, 1024);
    EXPECT_EQ (stopped.getNumEvents(), (int) NoteWriter::maxSoundingNotes);
    EXPECT_EQ (stopped.getFirstEventTime(), 0);
    EXPECT_EQ (stopped.getLastEventTime(), 0);

    // Bypassed: what still sounds ends at once.
    writer.write (midi, 2, 64, 100.0f, 0, 1024, 1536);
    juce::MidiBuffer bypassed;
    writer.endAllNow (bypassed);
    EXPECT_EQ (eventsOf (bypassed), (Events { "off 64 @ 0" }));
    juce::MidiBuffer later;
    writer.writeNoteOffsDue (later, 1536, 100000);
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
