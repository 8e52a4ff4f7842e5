#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <music/NoteStrategy.h>
#include <physics/KelvorWorld.h>

/** What the instrument does, apart from any window or device: the world, the note strategy and
    the click velocities, and how clicks, keys and incoming MIDI act on them. The editor forwards
    its events here; a renderer or a plug-in drives it the same way without a window. */
class Instrument final
{
public:
    /** The instrument of an editor: its world repaints the editor and ticks on its own timer. */
    explicit Instrument (juce::AudioProcessorEditor* editor);

    /** An instrument with no window: its world ticks when its owner says, and plays to the player. */
    explicit Instrument (Physics::NotePlayer& player);

    /** A release at this point of the 500 x 500 editor, in pixels: inside the polygon, a ball with
        the next note of the key and scale and a random velocity of 0 to 126. */
    void click (juce::Point<float> position);

    /** Digits 3 to 9 rebuild the polygon, R spins it faster, I and D slide its edges. Returns false
        for a key it does not bind (H is the window's), and ignores keys with a modifier held. */
    bool pressKey (const juce::KeyPress& key);

    /** A message arriving from MIDI: on the input channel, a Note On drops a ball with its note and
        velocity, a Control Change sets the rotation speed. */
    void actOn (const juce::MidiMessage& message);

    /** Makes every random draw repeatable: the spawn points, the click notes and velocities. */
    void seed (juce::int64 seedValue);

    Physics::KelvorWorld& getWorld() noexcept { return world; }
    NoteStrategy& getNoteStrategy() noexcept { return noteStrategy; }

    /** The channel (1 to 16) whose incoming notes and controllers are acted on. */
    int getMidiInputChannel() const noexcept { return midiInputChannel; }
    void setMidiInputChannel (int channel) noexcept { midiInputChannel = channel; }

    static constexpr float pixelsPerWorldUnit = 125.0f;

private:
    Physics::KelvorWorld world;
    juce::Random random { 1 };
    NoteStrategy noteStrategy;
    int midiInputChannel = 1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Instrument)
};
