// The built LV2 and VST3 plug-ins loaded from their bundles through the framework's own hosting
// classes, as a host loads them: what they declare, what comes out of their blocks, their state.
#include <gtest/gtest.h>
#include <helpers/BlockRun.h>
#include <helpers/ScriptedPlayHead.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <iostream>
#include <map>
#include <optional>
#include <set>

namespace
{
const juce::String lv2Uri = KELVOR_LV2_URI;
// A host's message or automation acts this many ticks after the last tick at or before it.
constexpr juce::int64 inputDelayTicks = 4;

struct Format
{
    const char* name;
    std::function<std::unique_ptr<juce::AudioPluginFormat>()> create;
    juce::String identifier;
    // LV2 has no way to change an instance's rate, so the framework's host, like some others,
    // replaces the instance each time it prepares: the old one cannot send anything after its last
    // block. Every other prepare reaches the same instance.
    bool preparesTheSameInstance;
};

std::vector<Format> formats()
{
    return {
        { "VST3", []
          { return std::make_unique<juce::VST3PluginFormat>(); },
          KELVOR_VST3_BUNDLE, true },
        { "LV2", []
          {
              auto format = std::make_unique<juce::LV2PluginFormat>();
              format->searchPathsForPlugins (juce::FileSearchPath (KELVOR_LV2_FOLDER), true, false);
              return format;
          },
          lv2Uri, false },
    };
}

/** One loaded plug-in; the format outlives the instance, as in a host. */
struct Loaded
{
    std::unique_ptr<juce::AudioPluginFormat> format;
    juce::PluginDescription description;
    std::unique_ptr<juce::AudioPluginInstance> instance;
};

Loaded load (const Format& format, double rate, int maximumBlock)
{
    Loaded loaded { format.create(), {}, nullptr };
    juce::OwnedArray<juce::PluginDescription> found;
    loaded.format->findAllTypesForFile (found, format.identifier);

    if (found.isEmpty())
        return loaded;

    loaded.description = *found[0];
    juce::String error;
    loaded.instance = loaded.format->createInstanceFromDescription (loaded.description, rate, maximumBlock, error);
    EXPECT_TRUE (error.isEmpty()) << error;
    return loaded;
}

/** Plays blocks into a plug-in as a host with this transport does, every block coming out silent;
    beforeBlock (start, numSamples) may act (automate a parameter) before each block. */
std::vector<TimedEvent> playOn (juce::AudioPluginInstance& plugin, ScriptedPlayHead& transport, juce::int64 total, const std::vector<int>& blockSizes, const std::vector<ScheduledMessage>& messages, const std::function<void (juce::int64, int)>& beforeBlock = {})
{
    juce::AudioBuffer<float> audio (2, *std::max_element (blockSizes.begin(), blockSizes.end()));
    plugin.setPlayHead (&transport);

    auto events = runBlocksOn (
        transport,
        [&] (juce::MidiBuffer& midi, int numSamples, juce::int64 start)
        {
            if (beforeBlock)
                beforeBlock (start, numSamples);

            juce::AudioBuffer<float> block (audio.getArrayOfWritePointers(), 2, numSamples);
            plugin.processBlock (block, midi);
            EXPECT_EQ (block.getMagnitude (0, numSamples), 0.0f);
        },
        total,
        blockSizes,
        messages);
    plugin.setPlayHead (nullptr);
    return events;
}

/** Plays blocks as a host whose transport plays from the song's start at 125 beats a minute,
    the tempo at which the plug-in's ticks are the free clock's 60 ms (or is stopped). */
std::vector<TimedEvent> play (juce::AudioPluginInstance& plugin, juce::int64 total, const std::vector<int>& blockSizes, const std::vector<ScheduledMessage>& messages, bool playing = true)
{
    ScriptedPlayHead transport (plugin.getSampleRate());
    transport.playingAt = [playing] (juce::int64)
    { return playing; };
    return playOn (plugin, transport, total, blockSizes, messages);
}

juce::int64 samplesOf (double seconds, double rate)
{
    return (juce::int64) std::llround (seconds * rate);
}

/** Three balls, a ball on a channel nobody listens to, and a spin. */
std::vector<ScheduledMessage> ballsAndASpin (double rate)
{
    return {
        { samplesOf (0.0, rate), juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100) },
        { samplesOf (0.5, rate), juce::MidiMessage::noteOn (1, 67, (juce::uint8) 40) },
        { samplesOf (0.5, rate), juce::MidiMessage::noteOn (4, 50, (juce::uint8) 90) },
        { samplesOf (1.2, rate), juce::MidiMessage::noteOn (1, 72, (juce::uint8) 70) },
        { samplesOf (2.0, rate), juce::MidiMessage::controllerEvent (1, 1, 30) },
    };
}

struct Case
{
    double rate;
    std::vector<int> blockSizes;
    double seconds;
};
} // namespace

TEST (PluginHost, BothFormatsLoadAsAMidiInstrumentNamedKelvorProject)
{
    for (const auto& format : formats())
    {
        SCOPED_TRACE (format.name);
        const auto loaded = load (format, 48000.0, 512);
        ASSERT_NE (loaded.instance, nullptr);
        EXPECT_EQ (loaded.description.name, "Kelvor Project");
        EXPECT_TRUE (loaded.description.isInstrument);
        EXPECT_EQ (loaded.description.numInputChannels, 0);
        EXPECT_EQ (loaded.description.numOutputChannels, 2);
        EXPECT_TRUE (loaded.instance->acceptsMidi());
        EXPECT_TRUE (loaded.instance->producesMidi());
        EXPECT_TRUE (loaded.instance->hasEditor());
    }
}

// Rendered offline, both formats give the same notes at every rate and whatever the blocks: each
// Note On on a tick (every 60 ms of samples), its Note Off 100 ms of samples later, only the notes
// of the balls dropped on the input channel, and nothing left sounding once processing stops.
TEST (PluginHost, NotesComeOnTheTicksWithTheirNoteOffsInEveryFormatRateAndBlockSize)
{
    const std::vector<Case> cases {
        { 44100.0, { 64 }, 30.0 },
        { 48000.0, { 4096, 1, 333, 2048 }, 180.0 },
        { 96000.0, { 1024, 4096 }, 30.0 },
        { 192000.0, { 4096, 17 }, 30.0 },
    };

    for (const auto& testCase : cases)
    {
        std::vector<TimedEvent> firstFormatsEvents;

        for (const auto& format : formats())
        {
            SCOPED_TRACE (testing::Message() << format.name << " at " << testCase.rate << " Hz, first block " << testCase.blockSizes.front());
            auto loaded = load (format, testCase.rate, 4096);
            ASSERT_NE (loaded.instance, nullptr);
            auto& plugin = *loaded.instance;

            // Every instance draws from a generator of its own, from the same seed: both formats drop
            // their balls at the same points.
            plugin.setNonRealtime (true);
            plugin.prepareToPlay (testCase.rate, 4096);
            const auto total = samplesOf (testCase.seconds, testCase.rate);
            auto events = play (plugin, total, testCase.blockSizes, ballsAndASpin (testCase.rate));

            const auto ons = noteOnsOf (events);
            EXPECT_GT (ons.size(), 20u);
            std::cout << format.name << " at " << testCase.rate << " Hz: " << ons.size() << " Note Ons in " << testCase.seconds << " s" << std::endl;
            const auto tickLength = 0.06 * testCase.rate;

            for (const auto& on : ons)
            {
                const auto tick = std::llround ((double) on.sample / tickLength);
                EXPECT_EQ (on.sample, std::llround ((double) tick * tickLength)) << on;
                EXPECT_EQ (on.status, 0x90) << on;
                EXPECT_TRUE (on.note == 60 || on.note == 67 || on.note == 72) << on;
            }

            EXPECT_EQ (countNotesWithoutTheirNoteOff (events, samplesOf (0.1, testCase.rate), total), 0);

            if (firstFormatsEvents.empty())
                firstFormatsEvents = events;
            else
                EXPECT_EQ (events, firstFormatsEvents);

            // Processing stops and starts again: what still sounded ends at the first sample.
            plugin.releaseResources();
            plugin.prepareToPlay (testCase.rate, 4096);
            const auto ending = play (plugin, 64, { 64 }, {}, false);

            for (const auto& event : ending)
                EXPECT_TRUE (event.isNoteOff() && event.sample == 0) << event;

            if (format.preparesTheSameInstance)
            {
                events.insert (events.end(), ending.begin(), ending.end());
                EXPECT_EQ (countSoundingNotes (events), 0);
            }

            plugin.releaseResources();
        }
    }
}

TEST (PluginHost, NothingComesOutWhileNoBallTouchesAnything)
{
    for (const auto& format : formats())
    {
        SCOPED_TRACE (format.name);
        auto loaded = load (format, 48000.0, 512);
        ASSERT_NE (loaded.instance, nullptr);
        loaded.instance->setNonRealtime (true);
        loaded.instance->prepareToPlay (48000.0, 512);
        const std::vector<ScheduledMessage> otherChannel { { 100, juce::MidiMessage::noteOn (2, 60, (juce::uint8) 100) } };
        EXPECT_TRUE (play (*loaded.instance, samplesOf (120.0, 48000.0), { 512 }, otherChannel).empty());
        loaded.instance->releaseResources();
    }
}

// A project saved by the host and loaded into a fresh instance brings the settings back.
TEST (PluginHost, StateRoundTripsThroughTheHostsSaveAndLoad)
{
    for (const auto& format : formats())
    {
        SCOPED_TRACE (format.name);
        auto fresh = load (format, 48000.0, 512);
        auto played = load (format, 48000.0, 512);
        auto restored = load (format, 48000.0, 512);
        ASSERT_NE (restored.instance, nullptr);

        juce::MemoryBlock freshState;
        fresh.instance->getStateInformation (freshState);

        // A controller on the input channel sets the spin of the setup (the transport is
        // stopped), which the project keeps.
        played.instance->setNonRealtime (true);
        played.instance->prepareToPlay (48000.0, 512);
        play (*played.instance, 48000, { 512 }, { { 0, juce::MidiMessage::controllerEvent (1, 7, 90) } }, false);
        played.instance->releaseResources();

        juce::MemoryBlock savedState;
        played.instance->getStateInformation (savedState);
        EXPECT_NE (savedState, freshState);

        restored.instance->setStateInformation (savedState.getData(), (int) savedState.getSize());
        juce::MemoryBlock restoredState;
        restored.instance->getStateInformation (restoredState);
        EXPECT_EQ (restoredState, savedState);
    }
}

// A host lists the settings as parameters, with the names, ranges and texts of its automation lanes.
TEST (PluginHost, BothFormatsListTheParametersAsAHostShowsThem)
{
    struct Expected
    {
        const char* name;
        int steps;
        std::vector<std::pair<float, const char*>> texts;
    };

    const std::vector<Expected> expected {
        { "Spin", 0, { { 0.0f, "0 turn/s" }, { 0.25f, "0.25 turn/s" }, { 0.125f, "0.125 turn/s" }, { 1.0f, "1 turn/s" } } },
        { "Sides", 0, { { 0.0f, "3" }, { 0.5f, "6" }, { 1.0f, "9" } } },
        { "Scale", 12, { { 0.0f, "random" }, { 1.0f / 11.0f, "major" }, { 2.0f / 11.0f, "minor" }, { 3.0f / 11.0f, "major pentatonic" }, { 1.0f, "whole tone" } } },
        { "Key", 12, { { 0.0f, "C" }, { 1.0f, "B" } } },
        { "Output channel", 0, { { 0.0f, "1" }, { 1.0f, "16" } } },
        { "Input channel", 0, { { 0.0f, "1" }, { 1.0f, "16" } } },
        { "Clock", 2, { { 0.0f, "Host tempo" }, { 1.0f, "Free (60 ms)" } } },
        { "Playback", 2, { { 0.0f, "From the setup" }, { 1.0f, "Runs on" } } },
        { "Dynamics", 2, { { 0.0f, "The ball's" }, { 1.0f, "From the impact" } } },
        { "Note length", 11, { { 0.0f, "100 ms" }, { 0.4f, "2 s" }, { 0.5f, "1/32" }, { 1.0f, "1/1" } } },
    };

    for (const auto& format : formats())
    {
        SCOPED_TRACE (format.name);
        const auto loaded = load (format, 48000.0, 512);
        ASSERT_NE (loaded.instance, nullptr);
        // Beside its own, a VST3 shows the framework's bypass, its presets as a "Program" parameter
        // and, hidden, its controller mapping; an LV2 host lists them in an order of its own.
        std::map<juce::String, juce::AudioProcessorParameter*> parameters;

        for (auto* parameter : loaded.instance->getParameters())
            if (parameter->isAutomatable() && parameter != loaded.instance->getBypassParameter() && parameter->getName (100) != "Program")
                parameters[parameter->getName (100)] = parameter;

        EXPECT_EQ (parameters.size(), expected.size());

        for (const auto& [name, steps, texts] : expected)
        {
            SCOPED_TRACE (name);
            ASSERT_EQ (parameters.count (name), 1u);
            auto* parameter = parameters[name];

            if (steps > 0)
            {
                EXPECT_EQ (parameter->getNumSteps(), steps);
            }

            // The framework's LV2 host shows a number without its unit, which the description
            // gives to hosts that show one.
            for (const auto& [normalised, text] : texts)
                EXPECT_EQ (parameter->getText (normalised, 100), juce::String (format.name) == "LV2" ? juce::String (text).upToFirstOccurrenceOf (" turn/s", false, false) : text) << normalised;
        }

        // A new instance shows what it plays with: at rest, a triangle, random notes in C, channel 1, the host's clock.
        EXPECT_EQ (parameters["Spin"]->getValue(), 0.0f);
        EXPECT_EQ (parameters["Sides"]->getCurrentValueAsText(), "3");
        EXPECT_EQ (parameters["Scale"]->getCurrentValueAsText(), "random");
        EXPECT_EQ (parameters["Clock"]->getCurrentValueAsText(), "Host tempo");
        EXPECT_EQ (parameters["Playback"]->getCurrentValueAsText(), "From the setup");
    }
}

// Automation of the sides rebuilds the polygon, and so empties it, at the tick where the block that
// carries it starts, delayed as the host's MIDI is: every note before that tick is as without it,
// none after, in both formats and whatever the blocks.
TEST (PluginHost, AutomationActsOnTheWorldAtItsTick)
{
    constexpr double rate = 48000.0;
    const auto tickLength = (juce::int64) (0.06 * rate);
    const auto total = samplesOf (20.0, rate);
    std::vector<ScheduledMessage> balls;

    for (int i = 0; i < 12; ++i)
        balls.push_back ({ i * 2000, juce::MidiMessage::noteOn (1, 48 + i, (juce::uint8) (30 + 5 * i)) });

    // The host sets the sides (5) before the block that holds automationSample; returns the Note
    // Ons and the first sample of that block.
    const auto run = [&] (const Format& format, const std::vector<int>& blockSizes, std::optional<juce::int64> automationSample)
    {
        auto loaded = load (format, rate, 4096);
        EXPECT_NE (loaded.instance, nullptr);
        auto& plugin = *loaded.instance;
        plugin.setNonRealtime (true);
        plugin.prepareToPlay (rate, 4096);
        ScriptedPlayHead transport (rate);
        std::optional<juce::int64> automatedAt;

        const auto events = playOn (plugin, transport, total, blockSizes, balls, [&] (juce::int64 start, int numSamples)
                                    {
                                        if (automationSample && ! automatedAt && start + numSamples > *automationSample)
                                        {
                                            automatedAt = start;
                                            for (auto* parameter : plugin.getParameters())
                                                if (parameter->getName (100) == "Sides")
                                                    parameter->setValue (2.0f / 6.0f);
                                        } });
        plugin.releaseResources();
        return std::make_pair (noteOnsOf (events), automatedAt.value_or (-1));
    };

    // Ticks counted from 0 at the song's start, a 32nd note (60 ms at 125 bpm) each.
    const auto tickOf = [&] (juce::int64 sample)
    { return sample / tickLength; };

    for (const auto& format : formats())
    {
        SCOPED_TRACE (format.name);
        const auto free = run (format, { 512 }, std::nullopt).first;
        ASSERT_GT (free.size(), 100u);
        std::set<juce::int64> ticksWithNotes;

        for (const auto& on : free)
            ticksWithNotes.insert (tickOf (on.sample));

        // Automated in the middle of a tick whose fourth tick after, and the one before that, have notes.
        juce::int64 automatedTick = 30;

        while (ticksWithNotes.count (automatedTick + inputDelayTicks - 1) == 0 || ticksWithNotes.count (automatedTick + inputDelayTicks) == 0)
            ++automatedTick;

        for (const auto& blockSizes : std::vector<std::vector<int>> { { 512 }, { 4096, 1, 333 }, { 64 } })
        {
            SCOPED_TRACE (blockSizes.front());
            const auto [automated, blockStart] = run (format, blockSizes, automatedTick * tickLength + tickLength / 2);
            ASSERT_GE (blockStart, 0);
            const auto actingTick = tickOf (blockStart) + inputDelayTicks;

            // Acting a tick early or late would show: the world plays at both ticks without it.
            EXPECT_EQ (ticksWithNotes.count (actingTick - 1) + ticksWithNotes.count (actingTick), 2u) << actingTick;

            std::vector<TimedEvent> expectedOns;

            for (const auto& on : free)
                if (tickOf (on.sample) < actingTick)
                    expectedOns.push_back (on);

            EXPECT_EQ (automated, expectedOns);
        }
    }
}

// A full polygon arranged by the host's MIDI while the transport is stopped is the setup: every
// playback from the song's start plays the same notes (a clip's notes and a controller included),
// and so does the project saved and reopened in a new instance.
TEST (PluginHost, EveryPlaybackFromTheSetupPlaysTheSameAndSoDoesTheReopenedProject)
{
    constexpr double rate = 48000.0;
    constexpr int block = 512;
    std::vector<ScheduledMessage> setup;

    for (int i = 0; i < 1000; ++i)
        setup.push_back ({ i * 40, juce::MidiMessage::noteOn (1, 36 + i % 48, (juce::uint8) (1 + i % 126)) });

    const std::vector<ScheduledMessage> clip {
        { samplesOf (0.5, rate), juce::MidiMessage::noteOn (1, 90, (juce::uint8) 100) },
        { samplesOf (1.5, rate), juce::MidiMessage::controllerEvent (1, 1, 40) },
        { samplesOf (2.2, rate), juce::MidiMessage::noteOn (1, 30, (juce::uint8) 60) },
    };

    const auto run = [&] (juce::AudioPluginInstance& plugin, bool playing, juce::int64 length, const std::vector<ScheduledMessage>& messages)
    {
        // 100 beats a minute: not the tempo at which the host's ticks are the free clock's.
        ScriptedPlayHead transport (rate, 100.0);
        transport.playingAt = [playing] (juce::int64)
        { return playing; };
        return playOn (plugin, transport, length, { block }, messages);
    };

    // From the song's start for 4 s, then stopped.
    const auto playback = [&] (juce::AudioPluginInstance& plugin)
    {
        auto events = run (plugin, true, samplesOf (4.0, rate), clip);
        const auto end = run (plugin, false, block, {});
        events.insert (events.end(), end.begin(), end.end());
        return events;
    };

    for (const auto& format : formats())
    {
        SCOPED_TRACE (format.name);
        auto arranged = load (format, rate, block);
        ASSERT_NE (arranged.instance, nullptr);
        auto& plugin = *arranged.instance;
        plugin.setNonRealtime (true);
        plugin.prepareToPlay (rate, block);
        EXPECT_TRUE (run (plugin, false, samplesOf (1.0, rate), setup).empty());

        const auto first = playback (plugin);
        const auto second = playback (plugin);
        EXPECT_GT (noteOnsOf (first).size(), 1000u);
        EXPECT_EQ (countSoundingNotes (first), 0);
        EXPECT_EQ (first, second);

        juce::MemoryBlock project;
        plugin.getStateInformation (project);
        plugin.releaseResources();
        std::cout << format.name << ": " << noteOnsOf (first).size() << " Note Ons a playback, a project of " << project.getSize() << " bytes" << std::endl;

        auto reopened = load (format, rate, block);
        ASSERT_NE (reopened.instance, nullptr);
        reopened.instance->setNonRealtime (true);
        reopened.instance->prepareToPlay (rate, block);
        reopened.instance->setStateInformation (project.getData(), (int) project.getSize());
        EXPECT_EQ (playback (*reopened.instance), first);
        reopened.instance->releaseResources();
    }
}
