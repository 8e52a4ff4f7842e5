// The plug-in's settings as host parameters: what the window, the keys and the controllers change
// reaches the host, what the host changes reaches the world and the window, and the project keeps them.
#include <gtest/gtest.h>
#include <helpers/MessageLoop.h>
#include <helpers/PluginState.h>
#include <plugin/ClockControls.h>
#include <plugin/HostedProcessor.h>
#include <ui/PluginEditor.h>

#include <mutex>

namespace
{
/** What a host hears from the processor: each change and each gesture, from any thread. */
struct HostRecord final : public juce::AudioProcessorListener
{
    struct Event
    {
        char kind; // 'b'egin, 'c'hange, 'e'nd
        int index;
        float value;
    };

    std::mutex mutex;
    std::vector<Event> events;

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override { add ({ 'c', index, value }); }
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { add ({ 'b', index, 0.0f }); }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { add ({ 'e', index, 0.0f }); }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    void add (const Event& event)
    {
        const std::scoped_lock lock (mutex);
        events.push_back (event);
    }

    /** The events so far, which are forgotten. */
    std::vector<Event> take()
    {
        const std::scoped_lock lock (mutex);
        return std::exchange (events, {});
    }
};

juce::RangedAudioParameter& parameter (HostedProcessor& processor, int index)
{
    return *processor.getParameterTree().getParameter (HostParameters::idOf (index));
}

/** The value a host reads from a parameter, in the parameter's own range. */
float hostValue (HostedProcessor& processor, int index)
{
    auto& p = parameter (processor, index);
    return p.convertFrom0to1 (p.getValue());
}

/** The host sets a parameter as a host does: the value, then the processor's listeners told. */
void setFromHost (HostedProcessor& processor, int index, float value)
{
    auto& p = parameter (processor, index);
    p.setValue (p.convertTo0to1 (value));
    p.sendValueChangedMessageToListeners (p.getValue());
}

/** Blocks offline with no playhead (the free clock): long enough for any change to act. */
void processBlocks (HostedProcessor& processor, int count, juce::MidiBuffer incoming = {})
{
    juce::AudioBuffer<float> audio (2, 512);

    for (int i = 0; i < count; ++i)
    {
        juce::MidiBuffer midi;

        if (i == 0)
            midi = incoming;

        processor.processBlock (audio, midi);
    }
}
} // namespace

TEST (HostParameters, WhatTheWindowTheKeysAndAControllerChangeReachesTheHost)
{
    HostedProcessor processor;
    HostRecord host;
    processor.addListener (&host);
    KelvorAudioProcessorEditor editor (processor, processor.getHostedInstrument(), std::make_unique<ClockControls> (processor.getHostedInstrument()));
    runMessageLoopFor (0);
    host.take();

    struct Case
    {
        const char* what;
        std::function<void()> act;
        int index;
        float value;
    };

    const std::vector<Case> cases {
        { "the scale box", [&]
          { editor.getBoxes()[4]->comboBox.setSelectedItemIndex (2, juce::sendNotificationSync); },
          HostParameters::scale, 2.0f },
        { "the key box", [&]
          { editor.getBoxes()[5]->comboBox.setSelectedItemIndex (7, juce::sendNotificationSync); },
          HostParameters::key, 7.0f },
        { "the output channel box", [&]
          { editor.getBoxes()[3]->comboBox.setSelectedId (5, juce::sendNotificationSync); },
          HostParameters::outputChannel, 5.0f },
        { "the input channel box", [&]
          { editor.getBoxes()[1]->comboBox.setSelectedId (9, juce::sendNotificationSync); },
          HostParameters::inputChannel, 9.0f },
        { "the clock box", [&]
          { editor.getBoxes()[0]->comboBox.setSelectedItemIndex (1, juce::sendNotificationSync); },
          HostParameters::clock, 1.0f },
        { "the 5 key", [&]
          { editor.keyPressed (juce::KeyPress ('5')); },
          HostParameters::sides, 5.0f },
        { "the R key", [&]
          { editor.keyPressed (juce::KeyPress ('r')); },
          HostParameters::spin, 0.125f },
    };

    for (const auto& testCase : cases)
    {
        SCOPED_TRACE (testCase.what);
        testCase.act();
        const auto events = host.take();

        // One gesture, around one change to the new value, and nothing else.
        ASSERT_EQ (events.size(), 3u);
        EXPECT_EQ (events[0].kind, 'b');
        EXPECT_EQ (events[1].kind, 'c');
        EXPECT_EQ (events[2].kind, 'e');

        for (const auto& event : events)
            EXPECT_EQ (event.index, testCase.index);

        EXPECT_FLOAT_EQ (hostValue (processor, testCase.index), testCase.value);
    }

    // A controller on the input channel (now 9) sets the spin while the world plays: the host
    // hears of it as a change, not a gesture, once it has acted.
    processor.setNonRealtime (true);
    processor.prepareToPlay (48000.0, 512);
    juce::MidiBuffer controller;
    controller.addEvent (juce::MidiMessage::controllerEvent (9, 1, 64), 0);
    processBlocks (processor, 40, controller);
    processor.releaseResources();
    const auto events = host.take();
    ASSERT_EQ (events.size(), 1u);
    EXPECT_EQ (events[0].kind, 'c');
    EXPECT_EQ (events[0].index, HostParameters::spin);
    EXPECT_NEAR (hostValue (processor, HostParameters::spin), 64.0f / 127.0f, 1.0e-6f);
    processor.removeListener (&host);
}

TEST (HostParameters, TheHostsChangesReachTheWorldAndTheWindowAndAreNotSentBack)
{
    HostedProcessor processor;
    auto& hosted = processor.getHostedInstrument();
    KelvorAudioProcessorEditor editor (processor, hosted, std::make_unique<ClockControls> (hosted));
    runMessageLoopFor (0);
    processor.setNonRealtime (true);
    processor.prepareToPlay (48000.0, 512);

    setFromHost (processor, HostParameters::sides, 7.0f);
    setFromHost (processor, HostParameters::scale, 2.0f);
    setFromHost (processor, HostParameters::key, 3.0f);
    setFromHost (processor, HostParameters::spin, 0.5f);
    setFromHost (processor, HostParameters::inputChannel, 4.0f);
    setFromHost (processor, HostParameters::outputChannel, 12.0f);
    setFromHost (processor, HostParameters::clock, 1.0f);

    HostRecord host;
    processor.addListener (&host);
    processBlocks (processor, 40);
    processor.releaseResources();

    const auto settings = hosted.getSettings();
    EXPECT_EQ (settings.sides, 7);
    EXPECT_EQ (settings.scale, NoteStrategy::Strategy::minor);
    EXPECT_EQ (settings.key, "D#");
    EXPECT_FLOAT_EQ (settings.spin, juce::MathConstants<float>::pi);
    EXPECT_EQ (settings.inputChannel, 4);
    EXPECT_EQ (settings.outputChannel, 12);
    EXPECT_EQ (settings.clock, InstrumentSettings::Clock::free);

    // The world took them without reporting them back as changes of its own.
    EXPECT_TRUE (host.take().empty());
    processor.removeListener (&host);

    // The window shows them as soon as it is told, with no polling.
    EXPECT_TRUE (runMessageLoopUntil ([&]
                                      { return editor.getBoxes()[4]->comboBox.getText() == "minor"; },
                                      5000));
    EXPECT_EQ (editor.getBoxes()[5]->comboBox.getText(), "D#");
    EXPECT_EQ (editor.getBoxes()[1]->comboBox.getSelectedId(), 4);
    EXPECT_EQ (editor.getBoxes()[3]->comboBox.getSelectedId(), 12);
    EXPECT_EQ (editor.getBoxes()[0]->comboBox.getSelectedItemIndex(), 1);
}

// The project keeps the parameters; a damaged or hostile one loads what is sound, and the host's
// parameters show what was loaded.
TEST (HostParameters, TheProjectKeepsThemAndLoadsWhatIsSound)
{
    HostedProcessor saved;
    setFromHost (saved, HostParameters::sides, 6.0f);
    setFromHost (saved, HostParameters::spin, 0.25f);
    setFromHost (saved, HostParameters::key, 11.0f);
    saved.setNonRealtime (true);
    saved.prepareToPlay (48000.0, 512);
    processBlocks (saved, 40);
    saved.releaseResources();

    juce::MemoryBlock state;
    saved.getStateInformation (state);
    HostedProcessor loaded;
    loaded.setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_EQ (loaded.getHostedInstrument().getSettings().sides, 6);
    EXPECT_EQ (loaded.getHostedInstrument().getSettings().key, "B");
    EXPECT_FLOAT_EQ (hostValue (loaded, HostParameters::spin), 0.25f);
    EXPECT_FLOAT_EQ (hostValue (loaded, HostParameters::sides), 6.0f);

    struct Hostile
    {
        const char* what;
        juce::MemoryBlock bytes;
        int sides;
        float spinTurns;
    };

    const std::vector<Hostile> states {
        { "no numbers", projectWith (R"(<PARAM id="sides" value="nan"/><PARAM id="spin" value="inf"/><PARAM id="key" value="x"/>)"), 6, 0.25f },
        { "enormous numbers", projectWith (R"(<PARAM id="sides" value="1e38"/><PARAM id="spin" value="-1e38"/>)"), 9, 0.0f },
        { "unknown and repeated", projectWith (R"(<PARAM id="what" value="3"/><PARAM id="sides" value="4"/><PARAM id="sides" value="5"/>)"), 5, 0.25f },
        { "no value", projectWith (R"(<PARAM id="sides"/><PARAM/>)"), 6, 0.25f },
    };

    for (const auto& hostile : states)
    {
        SCOPED_TRACE (hostile.what);
        HostedProcessor processor;
        processor.setStateInformation (state.getData(), (int) state.getSize());
        processor.setStateInformation (hostile.bytes.getData(), (int) hostile.bytes.getSize());
        EXPECT_EQ (processor.getHostedInstrument().getSettings().sides, hostile.sides);
        EXPECT_FLOAT_EQ (hostValue (processor, HostParameters::sides), (float) hostile.sides);
        EXPECT_FLOAT_EQ (hostValue (processor, HostParameters::spin), hostile.spinTurns);
        EXPECT_EQ (processor.getHostedInstrument().getSettings().key, "B");
    }
}
