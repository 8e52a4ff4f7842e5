#pragma once

#include <app/PluginEditor.h>
#include <app/PluginProcessor.h>
#include <gtest/gtest.h>
#include <helpers/LoopbackMidi.h>

/** A processor and its editor on loopback MIDI devices, with no window and no display. */
class EditorFixture : public testing::Test
{
protected:
    void SetUp() override
    {
        midi.addOutput ("Synth", "synth-id");
        midi.addOutput ("Drum machine", "drums-id");
        processor = std::make_unique<KelvorAudioProcessor>();
        editor = std::make_unique<KelvorAudioProcessorEditor> (*processor, midi);
    }

    void TearDown() override
    {
        // The host always destroys the editor before the processor.
        editor.reset();
        processor.reset();
    }

    /** Runs a number of world ticks, as the timer would. */
    void tick (int count = 1)
    {
        for (auto i = 0; i < count; ++i)
            editor->getWorld().timerCallback();
    }

    /** Ticks until a contact has played a note and its Note On has been written. */
    bool tickUntilANoteIsWritten (int maxTicks = 200)
    {
        const auto before = midi.getWrittenMessages().size();

        for (auto i = 0; i < maxTicks; ++i)
        {
            tick();

            // The output's thread writes the Note On a moment after the tick queued it.
            if (midi.waitForWrittenMessages (before + 1, 5))
                return true;
        }

        return false;
    }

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
