/*
 * Exercises the processor through the calls a host makes: asking about layouts and properties,
 * processing blocks, saving and loading state, and opening the editor. The processor is expected
 * to add nothing of its own, so most checks compare what comes back with what went in. Small
 * helpers build the bus layouts and MIDI and turn MIDI buffers into byte lists that can be
 * compared with ==. The state tests take one saved record as the reference and expect the same
 * bytes after every load, whether or not the loaded data was valid.
 */
#include <gtest/gtest.h>
#include <standalone/PluginProcessor.h>
#include <ui/PluginEditor.h>

namespace
{
using ChannelSet = juce::AudioChannelSet;

// One row of the layout table; the name is printed when its row fails.
struct LayoutCase
{
    const char* name;
    juce::Array<ChannelSet> inputs;
    juce::Array<ChannelSet> outputs;
    bool supported;
};

// An empty array means no bus at all, which differs from one bus holding the disabled set. The
// table has rows for both.
juce::AudioProcessor::BusesLayout makeLayout (const LayoutCase& layoutCase)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses = layoutCase.inputs;
    layout.outputBuses = layoutCase.outputs;
    return layout;
}

// Returns equal events at every call, so one result can be processed while a second serves as the
// expected value.
juce::MidiBuffer someMidiEvents()
{
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    midi.addEvent (juce::MidiMessage::controllerEvent (3, 7, 64), 17);
    midi.addEvent (juce::MidiMessage::noteOff (1, 60), 511);
    return midi;
}

// Each event becomes its raw MIDI bytes with a last byte taken from its position: the Note On
// above gives 144, 60, 100, 0.
std::vector<std::vector<juce::uint8>> eventsOf (const juce::MidiBuffer& midi)
{
    std::vector<std::vector<juce::uint8>> events;

    for (const auto metadata : midi)
    {
        std::vector<juce::uint8> bytes (metadata.data, metadata.data + metadata.numBytes);
        bytes.push_back ((juce::uint8) metadata.samplePosition);
        events.push_back (bytes);
    }

    return events;
}
} // namespace

TEST (Processor, AcceptsOnlyMatchingMonoOrStereoLayouts)
{
    const auto mono = ChannelSet::mono();
    const auto stereo = ChannelSet::stereo();
    const auto disabled = ChannelSet::disabled();

    // A layout passes when the first input and first output buses are the same set, and that set
    // is mono or stereo. A further input bus doesn't matter. Sets are compared, not channel
    // counts: two discrete channels are refused although stereo also has two.
    const std::vector<LayoutCase> cases {
        { "mono in, mono out", { mono }, { mono }, true },
        { "stereo in, stereo out", { stereo }, { stereo }, true },
        { "stereo with extra input bus", { stereo, mono }, { stereo }, true },
        { "mono in, stereo out", { mono }, { stereo }, false },
        { "stereo in, mono out", { stereo }, { mono }, false },
        { "no input bus, stereo out", {}, { stereo }, false },
        { "disabled in, mono out", { disabled }, { mono }, false },
        { "stereo in, no output bus", { stereo }, {}, false },
        { "no buses at all", {}, {}, false },
        { "two discrete channels", { ChannelSet::discreteChannels (2) }, { ChannelSet::discreteChannels (2) }, false },
        { "LCR", { ChannelSet::createLCR() }, { ChannelSet::createLCR() }, false },
        { "quadraphonic", { ChannelSet::quadraphonic() }, { ChannelSet::quadraphonic() }, false },
        { "5.1", { ChannelSet::create5point1() }, { ChannelSet::create5point1() }, false },
    };

    KelvorAudioProcessor processor;

    for (const auto& layoutCase : cases)
        EXPECT_EQ (processor.isBusesLayoutSupported (makeLayout (layoutCase)), layoutCase.supported) << layoutCase.name;
}

TEST (Processor, DeclaresASilentShellWithOneUnnamedProgram)
{
    KelvorAudioProcessor processor;

    EXPECT_EQ (processor.getName(), "Kelvor");
    EXPECT_EQ (processor.getBusCount (true), 0);
    EXPECT_EQ (processor.getBusCount (false), 0);
    EXPECT_EQ (processor.getTotalNumInputChannels(), 0);
    EXPECT_EQ (processor.getTotalNumOutputChannels(), 0);
    EXPECT_TRUE (processor.getParameters().isEmpty());
    EXPECT_FALSE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_FALSE (processor.isMidiEffect());
    EXPECT_TRUE (processor.hasEditor());
    EXPECT_EQ (processor.getTailLengthSeconds(), 0.0);

    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    // There is only program 0, so choosing 3 and renaming 0 must both have no effect. The names
    // read below stay empty, also for indices out of range.
    processor.setCurrentProgram (3);
    processor.changeProgramName (0, "renamed");
    EXPECT_EQ (processor.getCurrentProgram(), 0);

    for (const auto index : { 0, 1, -1, 1000 })
        EXPECT_EQ (processor.getProgramName (index), juce::String()) << index;
}

TEST (Processor, ProcessBlockLeavesAnyBufferAndItsMidiUnchanged)
{
    KelvorAudioProcessor processor;
    processor.prepareToPlay (44100.0, 512);

    // Sizes run from nothing to 4096 samples, well past the 512 announced to prepareToPlay. With
    // no channels, only the MIDI check has anything to compare. The first element spells out
    // std::pair so that the list's type can be deduced.
    for (const auto& [channels, samples] : { std::pair { 0, 0 }, { 1, 1 }, { 2, 512 }, { 8, 37 }, { 3, 4096 } })
    {
        juce::AudioBuffer<float> buffer (channels, samples);
        // Seeded from the size, 2512 for 2 channels of 512 samples, so a failure repeats with the
        // same noise.
        juce::Random random (channels * 1000 + samples);

        for (auto channel = 0; channel < channels; ++channel)
            for (auto sample = 0; sample < samples; ++sample)
                buffer.setSample (channel, sample, random.nextFloat() * 2.0f - 1.0f);

        // A deep copy, needed because processBlock works in place on the buffer.
        const juce::AudioBuffer<float> original (buffer);
        auto midi = someMidiEvents();

        processor.processBlock (buffer, midi);

        // ASSERT ends the test at the first differing sample instead of reporting thousands.
        for (auto channel = 0; channel < channels; ++channel)
            for (auto sample = 0; sample < samples; ++sample)
                ASSERT_EQ (buffer.getSample (channel, sample), original.getSample (channel, sample))
                    << channels << " channels, " << samples << " samples";

        EXPECT_EQ (eventsOf (midi), eventsOf (someMidiEvents()));
    }

    processor.releaseResources();
}

TEST (ProcessorState, EverySaveWritesARecordNamingTheApplicationAndVersion)
{
    KelvorAudioProcessor processor;

    juce::MemoryBlock empty;
    processor.getStateInformation (empty);
    ASSERT_GT (empty.getSize(), 0u);

    // The state is plain XML text, so it parses straight from the block's bytes.
    const auto xml = juce::parseXML (empty.toString());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getStringAttribute ("application"), "Kelvor Project");
    EXPECT_EQ (xml->getStringAttribute ("version"), KELVOR_PROJECT_VERSION);

    // The host may hand in a block that already holds data; the record is appended after it.
    juce::MemoryBlock prefilled ("abc", 3);
    processor.getStateInformation (prefilled);
    EXPECT_EQ (prefilled.getSize(), 3 + empty.getSize());
    // Skips the three bytes already there. The rest must equal the first save, so the record may
    // hold nothing that varies between saves.
    EXPECT_EQ (juce::MemoryBlock (static_cast<const char*> (prefilled.getData()) + 3, empty.getSize()), empty);
}

TEST (ProcessorState, ASavedFileLoadsBackAndBytesThatAreNoStateChangeNothing)
{
    KelvorAudioProcessor processor;
    const juce::TemporaryFile savedFile (".state");

    // What the host does on "Save current state...": the file is replaced by the state's bytes.
    juce::MemoryBlock saved;
    processor.getStateInformation (saved);
    ASSERT_TRUE (savedFile.getFile().replaceWithData (saved.getData(), saved.getSize()));
    ASSERT_TRUE (savedFile.getFile().existsAsFile());
    EXPECT_EQ (savedFile.getFile().getSize(), (juce::int64) saved.getSize());

    juce::MemoryBlock random (4096);
    // A fixed seed gives the same random bytes on every run.
    juce::Random generator (7);
    generator.fillBitsRandomly (random.getData(), random.getSize());

    const std::vector<juce::MemoryBlock> loads {
        {}, saved, juce::MemoryBlock ("garbage", 7), random, juce::MemoryBlock ("\0", 1)
    };

    // One processor takes all the loads in turn, so anything a bad load left behind would also
    // show in the later rounds.
    for (const auto& bytes : loads)
    {
        processor.setStateInformation (bytes.getData(), (int) bytes.getSize());

        juce::MemoryBlock after;
        processor.getStateInformation (after);
        EXPECT_EQ (after, saved);
        EXPECT_EQ (processor.getCurrentProgram(), 0);
        EXPECT_EQ (processor.getNumPrograms(), 1);
    }

    processor.setStateInformation (nullptr, 0);
    juce::MemoryBlock afterNothing;
    processor.getStateInformation (afterNothing);
    EXPECT_EQ (afterNothing, saved);
}

TEST (ProcessorState, ResetToDefaultStateMakesAFreshEditor)
{
    // What "Reset to default state" does: the editor goes, then the processor, then both are made anew.
    auto processor = std::make_unique<KelvorAudioProcessor>();
    // The caller owns the returned editor. Declared after the processor, it is destroyed first
    // even if an ASSERT leaves early, which matters because an editor refers to its processor.
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    auto* firstEditor = editor.get();
    EXPECT_EQ (processor->getActiveEditor(), firstEditor);

    editor.reset();
    // Deleting the editor must also clear the processor's pointer to it; otherwise
    // createEditorIfNeeded would hand out the old one.
    EXPECT_EQ (processor->getActiveEditor(), nullptr);
    processor.reset();

    processor = std::make_unique<KelvorAudioProcessor>();
    editor.reset (processor->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    EXPECT_NE (dynamic_cast<KelvorAudioProcessorEditor*> (editor.get()), nullptr);
    EXPECT_EQ (processor->getActiveEditor(), editor.get());
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (0, 0, 500, 500));
    EXPECT_FALSE (editor->isResizable());

    editor.reset();
}
