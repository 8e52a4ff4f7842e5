#include <helpers/EditorFixture.h>

namespace
{
using Event = MidiClockFollower::Event;

juce::MidiMessage clockMessage()
{
    return juce::MidiMessage::midiClock();
}
} // namespace

// 24 clocks a quarter note, a tick every 3; Start from the song's start, Continue from where it
// stopped, Stop holds, Song Position Pointer places the count; no clock, no ticks.
TEST (MidiClockFollower, TicksEveryThirdClockFromWhereStartContinueAndTheSongPositionSay)
{
    MidiClockFollower follower;
    const auto ticksOf = [&follower] (int clocks)
    {
        auto ticks = 0;

        for (auto i = 0; i < clocks; ++i)
            ticks += follower.handle (clockMessage()) == Event::tick ? 1 : 0;

        return ticks;
    };

    EXPECT_EQ (ticksOf (24), 0) << "clock before Start";
    EXPECT_EQ (follower.handle (juce::MidiMessage::midiStart()), Event::none);
    EXPECT_EQ (ticksOf (1), 1) << "the first clock after Start is the song's start";
    EXPECT_EQ (ticksOf (23), 7) << "a quarter note is eight ticks";
    EXPECT_EQ (follower.handle (juce::MidiMessage::midiStop()), Event::stop);
    EXPECT_EQ (follower.handle (juce::MidiMessage::midiStop()), Event::none) << "Stop without a Start";
    EXPECT_EQ (ticksOf (9), 0) << "clock while stopped";

    // A quarter note so far: Continue goes on with the next clock, which starts a 32nd note.
    EXPECT_EQ (follower.handle (juce::MidiMessage::midiContinue()), Event::none);
    EXPECT_EQ (ticksOf (1), 1);
    EXPECT_EQ (ticksOf (2), 0);

    // The song placed at its second 16th note (clock 6); Start would go back to the beginning.
    follower.handle (juce::MidiMessage::songPositionPointer (1));
    EXPECT_EQ (ticksOf (1), 1);
    EXPECT_EQ (ticksOf (1), 0);
    follower.handle (juce::MidiMessage::midiStart());
    EXPECT_EQ (ticksOf (1), 1);

    // A position past any song, and messages that are not the clock's: no harm, no tick.
    follower.handle (juce::MidiMessage::songPositionPointer (16383));
    EXPECT_EQ (ticksOf (3), 1);
    EXPECT_EQ (follower.handle (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100)), Event::none);
    EXPECT_EQ (follower.handle (juce::MidiMessage::controllerEvent (1, 1, 64)), Event::none);
}

class MidiClock : public EditorFixture
{
protected:
    void SetUp() override
    {
        EditorFixture::SetUp();
        instrument().setClock (Clock::midi);
        instrument().setMidiInput ("keys-id");
        // Turning a radian a second, each tick turns the polygon by 0.02 rad: the angle counts the ticks.
        editor->getWorld().getPolygon().body->SetAngularVelocity (1.0f);
    }

    int ticks() { return juce::roundToInt (editor->getWorld().getPolygon().body->GetAngle() / Physics::KelvorWorld::timeStep); }

    void receive (const std::vector<juce::MidiMessage>& messages) { EditorFixture::receive ("keys-id", messages); }

    static std::vector<juce::MidiMessage> clocks (int count) { return std::vector<juce::MidiMessage> ((size_t) count, clockMessage()); }
};

TEST_F (MidiClock, ClockFromTheChosenInputTicksTheWorldWhateverTheChannel)
{
    // The window's timer no longer ticks: only the clock does.
    EXPECT_FALSE (instrument().getTimer().isTimerRunning());
    instrument().setInputChannel (9);

    receive (clocks (12));
    EXPECT_EQ (ticks(), 0);
    receive ({ juce::MidiMessage::midiStart() });
    receive (clocks (12));
    EXPECT_EQ (ticks(), 4);

    receive ({ juce::MidiMessage::midiStop() });
    receive (clocks (30));
    EXPECT_EQ (ticks(), 4);

    receive ({ juce::MidiMessage::midiContinue() });
    receive (clocks (6));
    EXPECT_EQ (ticks(), 6);

    receive ({ juce::MidiMessage::midiStop(), juce::MidiMessage::songPositionPointer (4), juce::MidiMessage::midiContinue() });
    receive (clocks (1));
    EXPECT_EQ (ticks(), 7);

    // The free clock again: the timer ticks and the clock means nothing.
    instrument().setClock (Clock::free);
    receive ({ juce::MidiMessage::midiStart() });
    receive (clocks (9));
    EXPECT_EQ (ticks(), 7);
    EXPECT_TRUE (instrument().getTimer().isTimerRunning());
}

TEST_F (MidiClock, StopEndsTheSoundingNotesAtOnce)
{
    instrument().setMidiOutput ("synth-id");
    receive ({ juce::MidiMessage::midiStart() });

    for (auto i = 0; i < 20; ++i)
        editor->getWorld().spawnBall (40 + i, 100.0f);

    // Clock until a note sounds, then Stop: its Note Off is written before the Stop returns.
    const auto queued = midi.getNumQueuedMessages();

    for (auto i = 0; i < 300 && midi.getNumQueuedMessages() == queued; ++i)
        receive (clocks (3));

    ASSERT_NE (midi.getNumQueuedMessages(), queued);
    ASSERT_TRUE (midi.waitForWrittenMessages (1, 10000));
    const auto ticksAtStop = ticks();
    EXPECT_EQ (countNotesLeftSoundingAfter ("synth-id", [this]
                                            { receive ({ juce::MidiMessage::midiStop() }); }),
               0);
    receive (clocks (30));
    EXPECT_EQ (ticks(), ticksAtStop);
}

// A flood of clock (10,000 messages, a thousand balls in the polygon): the update comes back, the
// ticks it had no time for are left out, and no note is left sounding when the clock stops.
TEST_F (MidiClock, AFloodOfClockNeitherHangsTheWindowNorLeavesNotesSounding)
{
    instrument().setMidiOutput ("synth-id");

    for (auto i = 0; i < 1000; ++i)
        editor->getWorld().spawnBall (36 + i % 48, (float) (i % 127));

    receive ({ juce::MidiMessage::midiStart() });
    testing::internal::CaptureStdout();
    receive (clocks (10000));
    testing::internal::GetCapturedStdout();

    EXPECT_EQ (ticks() + instrument().getLeftOutClockTicks(), 3334);
    EXPECT_GT (ticks(), 0);

    receive ({ juce::MidiMessage::midiStop() });
    instrument().setMidiOutput ("drums-id");
    std::map<std::pair<int, int>, int> sounding;

    for (const auto& message : midi.getWrittenMessages ("synth-id"))
        sounding[{ message.bytes[0] & 0x0F, message.bytes[1] }] += (message.bytes[0] & 0xF0) == 0x90 ? 1 : -1;

    for (const auto& [note, count] : sounding)
        EXPECT_LE (count, 0) << note.second;
}
