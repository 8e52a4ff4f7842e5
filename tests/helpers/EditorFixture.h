#pragma once

#include <app/PluginEditor.h>
#include <app/PluginProcessor.h>
#include <gtest/gtest.h>

/** A processor and its editor, built as the host builds them, with no window and no display. */
class EditorFixture : public testing::Test
{
protected:
    void SetUp() override
    {
        processor = std::make_unique<KelvorAudioProcessor>();
        editor.reset (dynamic_cast<KelvorAudioProcessorEditor*> (processor->createEditorIfNeeded()));
        ASSERT_NE (editor, nullptr);
    }

    void TearDown() override
    {
        // The host always destroys the editor before the processor.
        editor.reset();
        processor.reset();
    }

    std::unique_ptr<KelvorAudioProcessor> processor;
    std::unique_ptr<KelvorAudioProcessorEditor> editor;
};
