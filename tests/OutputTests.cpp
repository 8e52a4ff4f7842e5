#include <helpers/EditorFixture.h>
#include <music/NoteMessages.h>
#include <standalone/NoteOutput.h>

namespace
{
using Bytes = std::vector<juce::uint8>;

bool isNoteOn (const LoopbackMidi::WrittenMessage& message)
{
    return (message.bytes[0] & 0xF0) == 0x90;
}

/** Every Note On written to a device is followed, on that device, by a Note Off of its note and channel. */
void expectEveryNoteEnded (const std::vector<LoopbackMidi::WrittenMessage>& messages)
{
    for (size_t i = 0; i < messages.size(); ++i)
    {
        if (! isNoteOn (messages[i]))
            continue;

        const auto& on = messages[i];
        const auto ended = std::any_of (messages.begin() + (long) i + 1, messages.end(), [&] (const auto& later)
                                        { return later.deviceIdentifier == on.deviceIdentifier && later.bytes == Bytes { (juce::uint8) (0x80 | (on.bytes[0] & 0x0F)), on.bytes[1], 0 }; });
        EXPECT_TRUE (ended) << "note " << (int) on.bytes[1] << " on " << on.deviceIdentifier;
    }
}
} // namespace

using Output = EditorFixture;

TEST_F (Output, ContactSendsANoteOnNowAndItsNoteOffAHundredMillisecondsLater)
{
    instrument().setMidiOutput ("synth-id");
    instrument().setOutputChannel (10);
    editor->getWorld().spawnBall (60, 100.0f);
    const auto queued = midi.getNumQueuedMessages();
    const auto beforeTheTicks = juce::Time::getMillisecondCounterHiRes();

    for (auto i = 0; i < 200 && midi.getNumQueuedMessages() == queued; ++i)
        tick();

    const auto afterTheTicks = juce::Time::getMillisecondCounterHiRes();
    ASSERT_NE (midi.getNumQueuedMessages(), queued);
    ASSERT_TRUE (midi.waitForWrittenMessages (2, 10000));
    const auto written = midi.getWrittenMessages ("synth-id");
    ASSERT_GE (written.size(), 2u);
    EXPECT_EQ (written[0].bytes, (Bytes { 0x99, 0x3C, 0x64 }));
    EXPECT_EQ (written[1].bytes, (Bytes { 0x89, 0x3C, 0x00 }));
    // The Note On is sent for the moment of its contact, the Note Off for 100 ms after it: the
    // output's thread holds each message until its time.
    EXPECT_GE (written[0].dueMs, beforeTheTicks);
    EXPECT_LE (written[0].dueMs, afterTheTicks);
    EXPECT_NEAR (written[1].dueMs - written[0].dueMs, 100.0, 1.0e-6);
}

TEST_F (Output, VelocityIsTruncatedAndLimitedToMidiRange)
{
    instrument().setMidiOutput ("synth-id");
    const std::vector<std::pair<float, int>> velocities { { -5.0f, 0 }, { 0.0f, 0 }, { 0.99f, 0 }, { 1.0f, 1 }, { 126.9f, 126 }, { 127.0f, 127 }, { 300.0f, 127 } };

    for (const auto& [velocity, expected] : velocities)
    {
        midi.clearWrittenMessages();
        instrument().sendNoteOnMessage (64, velocity);
        ASSERT_TRUE (midi.waitForWrittenMessages (2, 10000)) << velocity;
        const auto written = midi.getWrittenMessages();
        EXPECT_EQ (written[0].bytes, (Bytes { 0x90, 64, (juce::uint8) expected })) << velocity;
        EXPECT_EQ (written[1].bytes, (Bytes { 0x80, 64, 0 })) << velocity;
    }
}

TEST_F (Output, ChannelIsLimitedToOneToSixteenAndNoteToSevenBits)
{
    instrument().setMidiOutput ("synth-id");
    const std::vector<std::pair<int, juce::uint8>> channels { { 1, 0x00 }, { 16, 0x0F }, { 0, 0x00 }, { -7, 0x00 }, { 17, 0x0F }, { 1000, 0x0F } };

    for (const auto& [channel, low] : channels)
    {
        midi.clearWrittenMessages();
        instrument().setOutputChannel (channel);
        instrument().sendNoteOnMessage (128 + 5, 50.0f);
        ASSERT_TRUE (midi.waitForWrittenMessages (2, 10000)) << channel;
        const auto written = midi.getWrittenMessages();
        EXPECT_EQ (written[0].bytes, (Bytes { (juce::uint8) (0x90 | low), 5, 50 })) << channel;
        EXPECT_EQ (written[1].bytes, (Bytes { (juce::uint8) (0x80 | low), 5, 0 })) << channel;
    }
}

TEST_F (Output, TwoNotesFiftyMillisecondsApartEndInTheOrderTheyStarted)
{
    instrument().setMidiOutput ("synth-id");
    instrument().sendNoteOnMessage (50, 80.0f);
    ASSERT_TRUE (midi.waitForWrittenMessages (1, 10000));

    // At least 50 ms later; a slow machine may make it more, and the order then follows the times.
    const auto first = midi.getWrittenMessages()[0].dueMs;

    while (juce::Time::getMillisecondCounterHiRes() < first + 50.0)
        juce::Thread::yield();

    instrument().sendNoteOnMessage (50, 81.0f);

    ASSERT_TRUE (midi.waitForWrittenMessages (4, 10000));
    const auto written = midi.getWrittenMessages();
    ASSERT_EQ (written.size(), 4u);
    const auto apart = written[written[1].bytes[0] == 0x90 ? 1 : 2].dueMs - written[0].dueMs;
    ASSERT_GE (apart, 50.0);

    // Each Note Off 100 ms after its own Note On; each message out in the order of its time.
    const std::vector<std::pair<double, Bytes>> expected { { 0.0, { 0x90, 50, 80 } }, { apart, { 0x90, 50, 81 } }, { 100.0, { 0x80, 50, 0 } }, { apart + 100.0, { 0x80, 50, 0 } } };
    auto inOrder = expected;
    std::stable_sort (inOrder.begin(), inOrder.end(), [] (const auto& a, const auto& b)
                      { return a.first < b.first; });

    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ (written[i].bytes, inOrder[i].second) << i;
        EXPECT_NEAR (written[i].dueMs - written[0].dueMs, inOrder[i].first, 1.0e-6) << i;
    }
}

// A longer note struck again before its end ends just before its new Note On, and its own Note Off
// due later is taken back: the synth sees each note end before it begins again.
TEST_F (Output, ALongerNoteStruckAgainEndsJustBeforeItAndOnlyThen)
{
    instrument().setMidiOutput ("synth-id");
    instrument().getInstrument().setNoteLength (NoteLength::ofMilliseconds (2000));
    instrument().sendNoteOnMessage (50, 80.0f);
    instrument().sendNoteOnMessage (50, 81.0f);
    instrument().sendNoteOnMessage (52, 82.0f);

    // A Note Off left behind would come before the last two, as the sixth message or earlier.
    ASSERT_TRUE (midi.waitForWrittenMessages (6, 30000));
    const auto written = midi.getWrittenMessages();
    std::vector<Bytes> bytes;

    for (const auto& message : written)
        bytes.push_back (message.bytes);

    EXPECT_EQ (bytes, (std::vector<Bytes> { { 0x90, 50, 80 }, { 0x80, 50, 0 }, { 0x90, 50, 81 }, { 0x90, 52, 82 }, { 0x80, 50, 0 }, { 0x80, 52, 0 } }));
    ASSERT_EQ (written.size(), 6u);
    EXPECT_EQ (written[1].dueMs, written[2].dueMs);
    EXPECT_NEAR (written[4].dueMs - written[2].dueMs, 2000.0, 1.0e-6);
}

// The same across a change of length: a note of 100 ms struck again longer, and a longer one
// struck again at 100 ms, each end just before their new Note On.
TEST_F (Output, ANoteStruckAgainAtAnotherLengthEndsJustBeforeIt)
{
    instrument().setMidiOutput ("synth-id");
    auto& played = instrument().getInstrument();
    played.setNoteLength ({});
    instrument().sendNoteOnMessage (50, 80.0f);
    played.setNoteLength (NoteLength::ofMilliseconds (2000));
    instrument().sendNoteOnMessage (50, 81.0f);
    instrument().sendNoteOnMessage (53, 82.0f);
    played.setNoteLength ({});
    instrument().sendNoteOnMessage (53, 83.0f);

    // A Note Off left behind would come before the last one, as the eighth message or earlier.
    ASSERT_TRUE (midi.waitForWrittenMessages (8, 30000));
    std::vector<Bytes> bytes;

    for (const auto& message : midi.getWrittenMessages())
        bytes.push_back (message.bytes);

    EXPECT_EQ (bytes, (std::vector<Bytes> { { 0x90, 50, 80 }, { 0x80, 50, 0 }, { 0x90, 50, 81 }, { 0x90, 53, 82 }, { 0x80, 53, 0 }, { 0x90, 53, 83 }, { 0x80, 53, 0 }, { 0x80, 50, 0 } }));
}

TEST_F (Output, WithNoOutputOpenNothingIsSentOrPrinted)
{
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    editor->getWorld().spawnBall (60, 100.0f);
    tick (100);
    instrument().sendNoteOnMessage (60, 100.0f);
    EXPECT_EQ (testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ (testing::internal::GetCapturedStderr(), "");

    juce::Thread::sleep (150);
    EXPECT_TRUE (midi.getWrittenMessages().empty());
}

TEST_F (Output, DeviceThatCannotBeOpenedIsReportedAndClosesThePreviousOne)
{
    instrument().setMidiOutput ("synth-id");
    ASSERT_EQ (midi.getNumOpenOutputs(), 1);

    for (const auto* identifier : { "gone-id", "" })
    {
        testing::internal::CaptureStderr();
        instrument().setMidiOutput (identifier);
        EXPECT_EQ (testing::internal::GetCapturedStderr(), "Error opening midioutput device " + std::string (identifier) + "\n");
        EXPECT_EQ (midi.getNumOpenOutputs(), 0);
    }

    instrument().sendNoteOnMessage (60, 100.0f);
    juce::Thread::sleep (150);
    EXPECT_TRUE (midi.getWrittenMessages().empty());
}

TEST_F (Output, ReplacingTheOutputRightAfterANoteEndsTheNoteOnTheOldDevice)
{
    instrument().setMidiOutput ("synth-id");
    instrument().sendNoteOnMessage (60, 100.0f);
    instrument().sendNoteOnMessage (62, 90.0f);
    // Both notes are sounding: their Note Ons have gone out.
    ASSERT_TRUE (midi.waitForWrittenMessages (2, 10000));
    EXPECT_EQ (countNotesLeftSoundingAfter ("synth-id", [this]
                                            { instrument().setMidiOutput ("drums-id"); }),
               0);
    EXPECT_EQ (midi.getNumOpenOutputs(), 1);

    instrument().sendNoteOnMessage (36, 127.0f);
    ASSERT_TRUE (midi.waitForWrittenMessages (6, 10000));

    // Both notes, and their Note Offs (one that went out just before the close may go again).
    const auto onSynth = midi.getWrittenMessages ("synth-id");
    EXPECT_EQ (std::count_if (onSynth.begin(), onSynth.end(), isNoteOn), 2);
    EXPECT_GE (onSynth.size(), 4u);
    expectEveryNoteEnded (midi.getWrittenMessages());
    // The old device's Note Offs went out before the new device played anything.
    EXPECT_LE (onSynth.back().writtenMs, midi.getWrittenMessages ("drums-id").front().writtenMs);
}

TEST_F (Output, ReplacingAnOutputLongAfterItsNotesSendsNothingMore)
{
    instrument().setMidiOutput ("synth-id");
    instrument().sendNoteOnMessage (60, 100.0f);
    ASSERT_TRUE (midi.waitForWrittenMessages (2, 10000));

    // Long after: past the margin within which a Note Off that went out is sent again on closing.
    const auto noteOffDue = midi.getWrittenMessages()[1].dueMs;

    while (juce::Time::getMillisecondCounterHiRes() <= noteOffDue + NoteOutput::lateNoteOffMarginMs)
        juce::Thread::sleep (5);

    instrument().setMidiOutput ("drums-id");
    EXPECT_EQ (midi.getWrittenMessages ("synth-id").size(), 2u);
}

// A device whose sending thread has not come round yet, as on a loaded machine: it writes only
// what is sent at once.
class StalledDevice final : public MidiOutputDevice
{
public:
    explicit StalledDevice (std::vector<juce::MidiMessage>& sentNow)
        : written (sentNow)
    {
    }

    void startBackgroundThread() override {}
    void stopBackgroundThread() override {}
    void sendBlockOfMessages (const juce::MidiBuffer&, double, double) override {}
    void sendMessageNow (const juce::MidiMessage& message) override { written.push_back (message); }
    void withdraw (const juce::MidiMessage&, double) override {}

private:
    std::vector<juce::MidiMessage>& written;
};

TEST (OutputOfAStalledDevice, ClosingSendsANoteOffThatFellDueWhileTheThreadWasLate)
{
    std::vector<juce::MidiMessage> sentNow;
    {
        NoteOutput output (std::make_unique<StalledDevice> (sentNow));
        // Played 200 ms ago: its Note Off fell due 100 ms ago, still within JUCE's 200 ms.
        output.sendBlockOfMessages (NoteMessages::make (1, 60, 100.0f), juce::Time::getMillisecondCounterHiRes() - 200.0, NoteMessages::sampleRate);
    }

    ASSERT_EQ (sentNow.size(), 1u);
    EXPECT_TRUE (sentNow[0].isNoteOff());
    EXPECT_EQ (sentNow[0].getNoteNumber(), 60);
}

TEST_F (Output, DestroyingTheEditorRightAfterAContactLeavesNoNoteSounding)
{
    instrument().setMidiOutput ("synth-id");
    editor->getWorld().spawnBall (60, 100.0f);
    ASSERT_TRUE (tickUntilANoteIsWritten());
    editor.reset();

    EXPECT_EQ (midi.getNumOpenOutputs(), 0);
    const auto written = midi.getWrittenMessages();
    ASSERT_GE (written.size(), 2u);
    expectEveryNoteEnded (written);
}

TEST_F (Output, OutputThatCannotBeOpenedWhileNotesPlayLeavesNoneSoundingAndPlayGoesOn)
{
    instrument().setMidiOutput ("synth-id");

    for (auto i = 0; i < 20; ++i)
        editor->getWorld().spawnBall (40 + i, 100.0f);

    ASSERT_TRUE (tickUntilANoteIsWritten());
    tick (5);

    // The synth was unplugged after the list was made; the user picks it again.
    midi.removeOutput ("synth-id");
    testing::internal::CaptureStderr();
    instrument().setMidiOutput ("synth-id");
    EXPECT_EQ (testing::internal::GetCapturedStderr(), "Error opening midioutput device synth-id\n");
    EXPECT_EQ (midi.getNumOpenOutputs(), 0);

    const auto writtenBefore = midi.getWrittenMessages().size();
    tick (100);
    EXPECT_EQ (editor->getWorld().getBalls().size(), 20u);
    juce::Thread::sleep (150);
    EXPECT_EQ (midi.getWrittenMessages().size(), writtenBefore);
    expectEveryNoteEnded (midi.getWrittenMessages());

    // Another output brings the sound back. The balls may have come to rest by now, so one more
    // is dropped to be heard.
    instrument().setMidiOutput ("drums-id");
    editor->getWorld().spawnBall (60, 100.0f);
    ASSERT_TRUE (tickUntilANoteIsWritten());
}
