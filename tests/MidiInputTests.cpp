#include <helpers/EditorFixture.h>
#include <thread>

namespace
{
juce::MidiMessage bytes (int status, int data1, int data2)
{
    return juce::MidiMessage (status, data1, data2);
}
} // namespace

class MidiInput : public EditorFixture
{
protected:
    std::vector<std::pair<int, float>> balls()
    {
        std::vector<std::pair<int, float>> notes;

        for (const auto& ball : editor->getWorld().getBalls())
            notes.emplace_back (ball->note, ball->velocity);

        return notes;
    }
};

TEST_F (MidiInput, NoteOnOnTheChosenChannelSpawnsABallWithItsNoteAndVelocity)
{
    struct Case
    {
        const char* name;
        juce::MidiMessage message;
        int inputChannel;
        size_t balls;
    };

    const std::vector<Case> cases {
        { "note on, channel 1", bytes (0x90, 0x3C, 0x64), 1, 1 },
        { "note on, other channel", bytes (0x90, 0x3C, 0x64), 2, 0 },
        { "note on, channel 16", bytes (0x9F, 0x3C, 0x64), 16, 1 },
        { "note on, velocity 0", bytes (0x90, 0x3C, 0x00), 1, 0 },
        { "note off", bytes (0x80, 0x3C, 0x40), 1, 0 },
        { "aftertouch", bytes (0xA0, 0x3C, 0x40), 1, 0 },
        { "program change", juce::MidiMessage::programChange (1, 5), 1, 0 },
        { "pitch bend", bytes (0xE0, 0x00, 0x40), 1, 0 },
        { "system message", juce::MidiMessage::midiClock(), 1, 0 },
    };

    instrument().setMidiInput ("keys-id");

    for (const auto& row : cases)
    {
        editor->getWorld().createPolygon (3);
        instrument().setInputChannel (row.inputChannel);
        receive ("keys-id", { row.message });

        EXPECT_EQ (editor->getWorld().getBalls().size(), row.balls) << row.name;

        if (row.balls == 1)
        {
            EXPECT_EQ (balls()[0], std::make_pair (60, 100.0f)) << row.name;
        }
    }
}

TEST_F (MidiInput, BallFromMidiKeepsANoteOutsideTheStrategysRange)
{
    instrument().setMidiInput ("keys-id");
    receive ("keys-id", { bytes (0x90, 0, 1), bytes (0x90, 127, 127) });
    EXPECT_EQ (balls(), (std::vector<std::pair<int, float>> { { 0, 1.0f }, { 127, 127.0f } }));
}

TEST_F (MidiInput, ControlChangeSetsTheRotationSpeed)
{
    const std::vector<std::pair<int, float>> table { { 0, 0.0f }, { 1, 0.049473900f }, { 32, 1.5831648f }, { 64, 3.1663296f }, { 96, 4.7494941f }, { 126, 6.2337112f }, { 127, 0.0f } };
    instrument().setMidiInput ("keys-id");

    for (const auto& [value, speed] : table)
    {
        // The controller number plays no part; the value replaces the speed the polygon had.
        press (juce::KeyPress ('r'));
        receive ("keys-id", { bytes (0xB0, value % 120, value) });
        EXPECT_EQ (angularVelocity(), speed) << value;
    }

    receive ("keys-id", { bytes (0xB0, 0x07, 0x40) });
    EXPECT_EQ (angularVelocity(), 3.1663296f);
    EXPECT_TRUE (editor->getWorld().getPolygon().body->IsAwake());

    // R steps on from a speed a controller set; a controller on another channel is ignored.
    press (juce::KeyPress ('r'));
    EXPECT_FLOAT_EQ (angularVelocity(), 3.1663296f + 0.7853982f);
    receive ("keys-id", { bytes (0xB1, 0x07, 0x00) });
    EXPECT_FLOAT_EQ (angularVelocity(), 3.1663296f + 0.7853982f);
}

TEST_F (MidiInput, MessagesQueuedBetweenTwoUpdatesAreHandledInOneInArrivalOrder)
{
    instrument().setMidiInput ("keys-id");
    std::vector<juce::MidiMessage> messages;

    for (auto i = 0; i < 10; ++i)
        messages.push_back (bytes (0x90, 40 + i, 10 + i));

    receive ("keys-id", messages);

    const auto spawned = balls();
    ASSERT_EQ (spawned.size(), 10u);

    for (auto i = 0; i < 10; ++i)
        EXPECT_EQ (spawned[(size_t) i], std::make_pair (40 + i, (float) (10 + i)));

    // The update that the queue asked for finds nothing left.
    runMessageLoop();
    EXPECT_EQ (balls().size(), 10u);
}

TEST_F (MidiInput, EveryInputChosenKeepsFeedingTheEditor)
{
    instrument().setMidiInput ("keys-id");
    instrument().setMidiInput ("sequencer-id");
    receive ("keys-id", { bytes (0x90, 50, 60) });
    receive ("sequencer-id", { bytes (0x90, 51, 61) });
    EXPECT_EQ (balls(), (std::vector<std::pair<int, float>> { { 50, 60.0f }, { 51, 61.0f } }));

    // Choosing an input again registers it once, not twice.
    instrument().setMidiInput ("keys-id");
    receive ("keys-id", { bytes (0x90, 52, 62) });
    EXPECT_EQ (balls().size(), 3u);
}

TEST_F (MidiInput, EmptyIdentifierEnablesNothingAndDoublesNothing)
{
    instrument().setMidiInput ("keys-id");
    instrument().setMidiInput ("");
    receive ("keys-id", { bytes (0x90, 60, 100) });
    EXPECT_EQ (balls().size(), 1u);

    // An input never chosen still feeds nothing.
    receive ("sequencer-id", { bytes (0x90, 61, 100) });
    EXPECT_EQ (balls().size(), 1u);
}

TEST_F (MidiInput, InputThatCannotBeOpenedFeedsNothingAndReportsNothing)
{
    testing::internal::CaptureStderr();
    instrument().setMidiInput ("unplugged-id");
    EXPECT_EQ (testing::internal::GetCapturedStderr(), "");

    receive ("unplugged-id", { bytes (0x90, 60, 100) });
    EXPECT_TRUE (balls().empty());
}

TEST_F (MidiInput, MessagesStillQueuedWhenTheEditorGoesAreDiscarded)
{
    instrument().setMidiInput ("keys-id");

    for (auto i = 0; i < 100; ++i)
        midi.sendFromInput ("keys-id", bytes (0x90, 60, 100));

    ASSERT_TRUE (midi.waitUntilInputIsDelivered (10000));
    EXPECT_EQ (midi.getNumReceiverCalls(), 100);
    editor.reset();

    // The update the queue asked for was cancelled with the editor: a new window's instrument,
    // which the message loop then serves, never sees the old queue; the old inputs call nobody.
    editor.reset (dynamic_cast<KelvorAudioProcessorEditor*> (processor->createEditorIfNeeded()));
    runMessageLoop();
    EXPECT_TRUE (editor->getWorld().getBalls().empty());
    midi.sendFromInput ("keys-id", bytes (0x90, 60, 100));
    ASSERT_TRUE (midi.waitUntilInputIsDelivered (10000));
    EXPECT_EQ (midi.getNumReceiverCalls(), 100);
    runMessageLoop();
    EXPECT_TRUE (editor->getWorld().getBalls().empty());
}

TEST_F (MidiInput, FloodFromTheInputThreadWhileUpdatesRunAndTheEditorGoes)
{
    instrument().setMidiInput ("keys-id");
    instrument().setMidiInput ("sequencer-id");

    // A player's gear that never stops sending: mostly controller changes and notes on another
    // channel, with now and then a note that drops a ball.
    std::atomic<bool> stop { false }, paused { false }, idle { false };
    std::atomic<int> sent { 0 }, notesOnChannelOne { 0 };
    std::thread sender ([&]
                        {
        for (auto i = 0; ! stop; ++i)
        {
            idle = paused.load();

            if (idle || midi.getInputBacklog() > 2000)
            {
                std::this_thread::yield();
                continue;
            }

            const auto* input = i % 2 == 0 ? "keys-id" : "sequencer-id";

            if (i % 2000 == 0)
            {
                ++notesOnChannelOne;
                midi.sendFromInput (input, bytes (0x90, 36 + i % 48, 1 + i % 126));
            }
            else if (i % 3 == 0)
                midi.sendFromInput (input, bytes (0xB0, 7, i % 128));
            else
                midi.sendFromInput (input, bytes (0x91, 60, 100));

            ++sent;
        } });

    // The message thread handles updates and ticks the world while the flood goes on, until it is
    // a flood however slowly the sender's thread gets to run (a minute at most).
    for (auto i = 0; i < 10 || (sent <= 1000 && i < 6000); ++i)
    {
        runMessageLoop (10);
        tick();
    }

    // Held for a moment, the flood has left out nothing: each note on the input channel has dropped
    // its ball.
    paused = true;

    while (! idle)
        std::this_thread::yield();

    ASSERT_TRUE (midi.waitUntilInputIsDelivered (10000));
    runMessageLoopUntil ([&]
                         { return editor->getWorld().getBalls().size() >= (size_t) notesOnChannelOne; },
                         10000);
    EXPECT_EQ (editor->getWorld().getBalls().size(), (size_t) notesOnChannelOne);

    // Gone in the middle of the flood again: from then on the inputs call nobody.
    const auto sentBefore = sent.load();
    paused = false;
    runMessageLoopUntil ([&]
                         { return sent > sentBefore + 100; },
                         60000);
    editor.reset();
    const auto callsWhenGone = midi.getNumReceiverCalls();
    runMessageLoop (20);
    stop = true;
    sender.join();
    EXPECT_TRUE (midi.waitUntilInputIsDelivered (5000));
    EXPECT_GT (sent, 1000);
    EXPECT_GT (callsWhenGone, 0);
    EXPECT_EQ (midi.getNumReceiverCalls(), callsWhenGone);
}
