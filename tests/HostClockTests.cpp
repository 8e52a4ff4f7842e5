#include <gtest/gtest.h>
#include <plugin/HostClock.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace
{
constexpr int ticksPerBeat = 8;

/** What a host says at one block's start. */
struct Report
{
    juce::int64 sample = 0;
    bool playing = true;
};

struct Case
{
    const char* name;
    double rate;
    double beatsPerMinute;
    int blockSize;
    /** The host gives its song position in beats (a VST3 host does), or only its sample (Ardour's LV2 host). */
    bool reportsBeat;
    /** One report a block, in the order the host gives them. */
    std::vector<Report> reports;
    /** The last grid point the song passes. */
    juce::int64 lastTick;
};

// Names a case in the test's name by its name, not by its bytes.
void PrintTo (const Case& c, std::ostream* out)
{
    *out << c.name;
}

juce::AudioPlayHead::PositionInfo positionOf (const Case& c, const Report& report)
{
    juce::AudioPlayHead::PositionInfo info;
    info.setIsPlaying (report.playing);
    info.setBpm (c.beatsPerMinute);
    info.setTimeInSamples (report.sample);

    if (c.reportsBeat)
        info.setPpqPosition ((double) report.sample / c.rate * c.beatsPerMinute / 60.0);

    return info;
}

/** Blocks rolling from the song's start, then what the host reports after them. */
std::vector<Report> rollThen (int blocks, int blockSize, std::vector<Report> then)
{
    std::vector<Report> reports;

    for (auto i = 0; i < blocks; ++i)
        reports.push_back ({ (juce::int64) i * blockSize, true });

    reports.insert (reports.end(), then.begin(), then.end());
    return reports;
}

// Blocks of 1,024 samples. At 140 bpm and 44.1 kHz a 32nd note is 2,362.5 samples: grid point 94
// lies at sample 222,075, in block 216, the last block of the roll; point 95 at 224,437.5. At 300
// bpm a 32nd note is 1,102.5 samples: point 37 lies at 40,792.5, in block 39.
const std::vector<Case> cases {
    // Ardour's LV2 host, stopping, gave the block after the last rolling one that block's start
    // again, still playing, before it said the transport had stopped.
    { "StartOfTheLastBlockReportedAgainAtAStop", 44100.0, 140.0, 1024, false,
      rollThen (217, 1024, { { 216 * 1024, true }, { 217 * 1024, false }, { 217 * 1024, false } }), 94 },
    // The same from a host that gives the beat too, at a tempo where a block is more than half a
    // 32nd note.
    { "StartOfTheLastBlockReportedAgainWithTheBeat", 44100.0, 300.0, 1024, true,
      rollThen (40, 1024, { { 39 * 1024, true }, { 40 * 1024, false } }), 37 },
    // Reported again and rolling on from there: nothing played twice, nothing left out.
    { "StartOfABlockReportedAgainWhileRolling", 44100.0, 140.0, 1024, false,
      rollThen (217, 1024, { { 216 * 1024, true }, { 217 * 1024, true }, { 218 * 1024, true }, { 219 * 1024, true }, { 220 * 1024, false } }), 95 },
};

class HostClockReports : public ::testing::TestWithParam<Case>
{
};

TEST_P (HostClockReports, EachGridPointComesOnceWhereTheSongHasIt)
{
    const auto& c = GetParam();
    HostClock clock;
    clock.prepare (c.rate);
    const auto samplesPerTick = c.rate * 60.0 / (c.beatsPerMinute * ticksPerBeat);
    // The grid points that come, in order, and how far each comes from its sample in the song.
    std::string came;
    auto farthest = 0.0;

    for (const auto& report : c.reports)
    {
        const auto block = clock.advance (positionOf (c, report), c.blockSize);

        for (auto tick = block.first; tick < block.first + block.count; ++tick)
        {
            came += std::to_string (tick) + " ";
            farthest = std::max (farthest, std::abs ((double) (report.sample + block.offsetOf (tick)) - (double) tick * samplesPerTick));
        }
    }

    std::string expected;

    for (juce::int64 tick = 0; tick <= c.lastTick; ++tick)
        expected += std::to_string (tick) + " ";

    EXPECT_EQ (came, expected);
    // Each on its sample, rounded.
    EXPECT_LE (farthest, 0.5 + 1.0e-6);
}

INSTANTIATE_TEST_SUITE_P (HostClock, HostClockReports, ::testing::ValuesIn (cases), [] (const auto& instance)
                          { return std::string (instance.param.name); });

TEST (HostClock, AJumpBackPlaysTheGridOfTheNewPlaceAgain)
{
    HostClock clock;
    clock.prepare (44100.0);
    std::vector<juce::int64> came;
    const auto play = [&] (juce::int64 sample)
    {
        juce::AudioPlayHead::PositionInfo info;
        info.setIsPlaying (true);
        info.setBpm (140.0);
        info.setTimeInSamples (sample);
        const auto block = clock.advance (info, 1024);

        for (juce::int64 k = 0; k < block.count; ++k)
            came.push_back (block.first + k);
    };

    for (juce::int64 b = 0; b < 10; ++b)
        play (b * 1024);

    // Back by two blocks: from 8,192 again, where grid point 4 lies at 9,450.
    play (8 * 1024);
    play (9 * 1024);

    EXPECT_EQ (came, (std::vector<juce::int64> { 0, 1, 2, 3, 4, 4 }));
}
} // namespace
