#pragma once

#include <gtest/gtest.h>
#include <helpers/LoopbackMidi.h>
#include <helpers/MessageLoop.h>
#include <standalone/NoteOutput.h>
#include <standalone/PluginProcessor.h>
#include <ui/PluginEditor.h>

#include <map>

/** Releases the mouse button at a point of a component, in pixels, as the window would report it. */
inline void mouseUpAt (juce::Component& component, juce::Point<float> position)
{
    const auto source = juce::Desktop::getInstance().getMainMouseSource();
    const auto now = juce::Time::getCurrentTime();
    component.mouseUp (juce::MouseEvent (source, position, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &component, &component, now, position, now, 1, false));
}

/** The texts of a box's items, in order. */
inline std::vector<juce::String> itemTexts (const juce::ComboBox& box)
{
    std::vector<juce::String> texts;

    for (auto i = 0; i < box.getNumItems(); ++i)
        texts.push_back (box.getItemText (i));

    return texts;
}

/** The standalone's processor and its window on loopback MIDI devices, with no display. */
class EditorFixture : public testing::Test
{
protected:
    void SetUp() override
    {
        // The standalone places its balls from the start of the process's sequence: as in a new process.
        Physics::ProcessRandom().seed (1);
        midi.addInput ("Keyboard", "keys-id");
        midi.addInput ("Sequencer", "sequencer-id");
        midi.addOutput ("Synth", "synth-id");
        midi.addOutput ("Drum machine", "drums-id");
        processor = std::make_unique<KelvorAudioProcessor> (midi);
        editor.reset (dynamic_cast<KelvorAudioProcessorEditor*> (processor->createEditorIfNeeded()));
    }

    void TearDown() override
    {
        // The host always destroys the editor before the processor.
        editor.reset();
        processor.reset();
    }

    /** The instrument that the window shows. */
    StandaloneInstrument& instrument() { return *processor->getInstrument(); }

    /** Sends messages from an input and lets the instrument act on them, as the message loop would. */
    void receive (const juce::String& input, const std::vector<juce::MidiMessage>& messages)
    {
        for (const auto& message : messages)
            midi.sendFromInput (input, message);

        ASSERT_TRUE (midi.waitUntilInputIsDelivered (10000));
        instrument().handleAsyncUpdate();
    }

    /** Runs a number of world ticks, as the window's clock would. */
    void tick (int count = 1)
    {
        for (auto i = 0; i < count; ++i)
            instrument().tick();
    }

    /** Ticks until a contact has played a note, then waits until its Note On has been written. */
    bool tickUntilANoteIsWritten (int maxTicks = 200)
    {
        const auto written = midi.getWrittenMessages().size();
        const auto queued = midi.getNumQueuedMessages();

        for (auto i = 0; i < maxTicks && midi.getNumQueuedMessages() == queued; ++i)
            tick();

        // The output's thread writes the Note On a moment after the tick queued it.
        return midi.getNumQueuedMessages() != queued && midi.waitForWrittenMessages (written + 1, 5000);
    }

    /** Runs act () with the outputs' threads held (what they would write on time waits, as on a
        stalled machine) and returns how many of the notes sounding on the device act left
        sounding: only a Note Off that act sent at once can end one. A note whose Note Off fell
        due more than the output's margin before act returned is left out: an output need not
        send again what its thread was meant to have sent by then. */
    template <typename Act>
    int countNotesLeftSoundingAfter (const juce::String& device, Act&& act)
    {
        midi.setOutputsHeld (true);
        act();
        const auto actedBy = juce::Time::getMillisecondCounterHiRes();
        const auto written = midi.getWrittenMessages (device);
        midi.setOutputsHeld (false);

        // When each note still sounding was due to end, in the order the notes started.
        std::map<std::pair<int, int>, std::vector<double>> sounding;

        for (const auto& message : written)
        {
            auto& dueTimes = sounding[{ message.bytes[0] & 0x0F, message.bytes[1] }];

            if ((message.bytes[0] & 0xF0) == 0x90 && message.bytes[2] > 0)
                dueTimes.push_back (message.dueMs + 100.0);
            else if (! dueTimes.empty())
                dueTimes.erase (dueTimes.begin());
        }

        auto left = 0;

        for (const auto& [note, dueTimes] : sounding)
            left += (int) std::count_if (dueTimes.begin(), dueTimes.end(), [actedBy] (double due)
                                         { return due > actedBy - NoteOutput::lateNoteOffMarginMs; });

        return left;
    }

    /** Releases the mouse button at a point of the editor, in pixels. */
    void releaseMouseAt (float x, float y) { mouseUpAt (*editor, { x, y }); }

    /** Presses a key as it reaches the editor from the window. */
    bool press (const juce::KeyPress& key)
    {
        return editor->keyPressed (key, editor.get());
    }

    /** Lets the message loop run, so that asynchronous notifications and updates are delivered. */
    static void runMessageLoop (int milliseconds = 20)
    {
        runMessageLoopFor (milliseconds);
    }

    float angularVelocity() { return editor->getWorld().getPolygon().body->GetAngularVelocity(); }

    /** Paints the editor into an image, as the window would. */
    juce::Image paintEditor()
    {
        juce::Image image (juce::Image::RGB, editor->getWidth(), editor->getHeight(), true);
        juce::Graphics g (image);
        editor->paintEntireComponent (g, false);
        return image;
    }

    LoopbackMidi midi;
    std::unique_ptr<KelvorAudioProcessor> processor;
    std::unique_ptr<KelvorAudioProcessorEditor> editor;
};
