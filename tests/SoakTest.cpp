// One hour of play, simulated without waiting on the clock: 60,000 ticks of the world with balls
// from clicks and MIDI notes, edges slid open so balls escape, polygons rebuilt and the rotation
// changed. Memory must stay flat, the ball count bounded, and every Note On must get its Note Off.

#include <fstream>
#include <helpers/EditorFixture.h>
#include <helpers/ProcessStatus.h>
#include <map>
#include <random>

namespace
{
/** Follows every sounding note, per device, channel and note number, across the written messages. */
class NoteLedger
{
public:
    void add (const std::vector<LoopbackMidi::WrittenMessage>& messages)
    {
        for (const auto& message : messages)
        {
            const auto kind = message.bytes[0] & 0xF0;
            const auto key = std::make_tuple (message.deviceIdentifier, message.bytes[0] & 0x0F, message.bytes[1]);

            if (kind == 0x90)
            {
                ++sounding[key];
                ++noteOns;
            }
            else if (kind == 0x80)
            {
                // A Note Off for a silent note is harmless: an output closing may repeat one.
                if (sounding[key] > 0)
                    --sounding[key];

                ++noteOffs;
            }
        }
    }

    int stillSounding() const
    {
        auto count = 0;

        for (const auto& entry : sounding)
            count += entry.second;

        return count;
    }

    long noteOns = 0, noteOffs = 0;

private:
    std::map<std::tuple<juce::String, int, int>, int> sounding;
};
} // namespace

using Soak = EditorFixture;

TEST_F (Soak, AnHourOfPlayKeepsMemoryFlatBallsBoundedAndNoNoteSounding)
{
    constexpr auto ticks = 60000;
    std::mt19937 random (2026);
    NoteLedger ledger;
    std::vector<std::pair<int, long>> residentKilobytes;
    size_t mostBalls = 0;
    double ballTicks = 0.0;

    // Every message counts here, however late a stalled thread (a sanitizer's) comes to it.
    midi.setDropsLateMessages (false);
    instrument().setMidiOutput ("synth-id");
    instrument().setMidiInput ("keys-id");
    testing::internal::CaptureStdout();

    for (auto tick = 0; tick < ticks; ++tick)
    {
        const auto phase = tick % 1000;

        if (phase == 0)
            press (juce::KeyPress ('3' + (int) (random() % 7)));
        else if (phase == 200)
            for (auto i = 0; i < 12; ++i)
                press (juce::KeyPress ('i'));
        else if (phase == 600)
            for (auto i = 0; i < 24; ++i)
                press (juce::KeyPress ('d'));

        if (tick % 300 == 150)
            press (juce::KeyPress ('r'));

        if (tick % 7 == 0)
            releaseMouseAt (240.0f + (float) (random() % 20), 240.0f + (float) (random() % 20));

        if (tick % 5 == 0)
            midi.sendFromInput ("keys-id", juce::MidiMessage::noteOn (1, 36 + (int) (random() % 60), (juce::uint8) (1 + random() % 127)));

        if (tick % 50 == 25)
            midi.sendFromInput ("keys-id", juce::MidiMessage::controllerEvent (1, 1, (int) (random() % 128)));

        if (tick % 5 == 0 || tick % 50 == 25)
        {
            ASSERT_TRUE (midi.waitUntilInputIsDelivered (5000));
            instrument().handleAsyncUpdate();
        }

        instrument().tick();

        const auto balls = editor->getWorld().getBalls().size();
        mostBalls = std::max (mostBalls, balls);
        ballTicks += (double) balls;

        if (tick % 1000 == 999)
            ledger.add (midi.takeWrittenMessages());

        if (tick % 5000 == 4999)
            residentKilobytes.emplace_back (tick + 1, processStatusKilobytes ("VmRSS"));
    }

    testing::internal::GetCapturedStdout();

    // Closing the output ends whatever still sounds; then nothing may be left sounding.
    editor.reset();
    juce::Thread::sleep (300);
    ledger.add (midi.takeWrittenMessages());

    std::ofstream report ("soak-report.txt");
    report << "ticks " << ticks << ", most balls " << mostBalls << ", mean balls " << ballTicks / ticks
           << ", Note On " << ledger.noteOns << ", Note Off " << ledger.noteOffs
           << ", peak RSS " << processStatusKilobytes ("VmHWM") << " kB\n";

    for (const auto& [tick, kilobytes] : residentKilobytes)
        report << "RSS after " << tick << " ticks: " << kilobytes << " kB\n";

    EXPECT_GT (ledger.noteOns, 10000);
    EXPECT_EQ (ledger.stillSounding(), 0);
    EXPECT_LT (mostBalls, 500u);

#if ! defined(__SANITIZE_ADDRESS__)
    // Flat: after the first ten thousand ticks the process grows by no more than a few megabytes.
    // (AddressSanitizer holds freed memory back on purpose; there, its leak check speaks instead.)
    const auto settled = residentKilobytes[1].second;
    EXPECT_LT (residentKilobytes.back().second - settled, 8 * 1024) << "RSS grew from " << settled << " kB";
#endif
}
