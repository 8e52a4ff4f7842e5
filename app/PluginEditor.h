#pragma once

#include "MidiDevices.h"
#include "NoteOutput.h"
#include "PluginProcessor.h"

#include <physics/KelvorWorld.h>

/** The instrument's window content: it owns everything that makes the instrument run. */
class KelvorAudioProcessorEditor final : public juce::AudioProcessorEditor
    , public juce::KeyListener
    , public Physics::NotePlayer
{
public:
    /** Builds the editor on the machine's real MIDI devices. */
    explicit KelvorAudioProcessorEditor (KelvorAudioProcessor& processor);
    /** Builds the editor on the given MIDI devices. */
    KelvorAudioProcessorEditor (KelvorAudioProcessor& processor, MidiDevices& midiDevices);
    ~KelvorAudioProcessorEditor() override;

    /** Draws the background, the ball count and the world. */
    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void resized() override;

    /** Forwards key presses that bubble up from child controls to keyPressed(). */
    bool keyPressed (const juce::KeyPress& key, juce::Component* originatingComponent) override;

    /** Opens the MIDI output with this identifier in place of the current one. */
    void setMidiOutput (const juce::String& identifier);

    /** Sends a Note On now and its Note Off 100 ms later on the open output, if there is one. */
    void sendNoteOnMessage (int noteNumber, float velocity) override;

    /** Sets the channel (1 to 16) of the notes sent. */
    void setMidiOutputChannel (int channel) noexcept { midiOutputChannel = channel; }

    Physics::KelvorWorld& getWorld() noexcept { return world; }

    static constexpr int editorSize = 500;
    static constexpr float pixelsPerWorldUnit = 125.0f;

private:
    Physics::KelvorWorld world { this };
    MidiDevices& midiDevices;
    std::unique_ptr<NoteOutput> midiOutput;
    int midiOutputChannel = 1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KelvorAudioProcessorEditor)
};
