#pragma once

#include <juce_core/juce_core.h>

#include <memory>

/** The instrument's built-in sound: a General MIDI synthesizer (FluidSynth) with one sound font,
    playing Note Ons and Note Offs on the sixteen channels into float stereo. The same events give
    the same samples, in any process. One thread at a time plays and renders: the audio thread
    while a device plays it, or the renderer. */
class Synthesizer final
{
public:
    /** Where Debian's General MIDI sound font packages put their font (timgm6mb-soundfont,
        fluid-soundfont-gm), through the system's alternatives. */
    static constexpr auto defaultSoundFont = "/usr/share/sounds/sf2/default-GM.sf2";
    /** Marimba (General MIDI's 13th program, counted from 0): a hit that sounds within a
        millisecond and is down 20 dB a fifth of a second later, so that many bounces a second
        stay apart. */
    static constexpr int defaultProgram = 12;
    static constexpr double defaultSampleRate = 48000.0;
    /** The rates the synthesizer can run at. */
    static constexpr double lowestSampleRate = 8000.0;
    static constexpr double highestSampleRate = 96000.0;
    /** The synthesizer renders in blocks of this many frames: a message takes effect at the start
        of the next one. */
    static constexpr int blockFrames = 64;

    struct Settings
    {
        juce::File soundFont { defaultSoundFont };
        /** The General MIDI program, 0 to 127, given to all sixteen channels. */
        int program = defaultProgram;
        double sampleRate = defaultSampleRate;
    };

    /** A MIDI message the synthesizer plays at a frame of the block being rendered. */
    struct TimedMessage
    {
        int frame;
        juce::uint8 bytes[3];
    };

    /** Loads the settings' sound font and sets every channel to the program; null, with loaded
        failed and saying why in a line, when the font cannot be loaded or a setting is out of
        range. Prints nothing: the synthesizer's own messages are collected. */
    static std::unique_ptr<Synthesizer> create (const Settings& settings, juce::Result& loaded);

    /** Whether a file looks like a whole sound font, read from its header without loading it, or
        why not (missing, unreadable, not a SoundFont 2 file, cut short). */
    static juce::Result checkSoundFont (const juce::File& file);

    ~Synthesizer();

    /** Acts on a Note On, a Note Off, All Notes Off or All Sound Off (any other message is
        ignored); never waits or allocates. */
    void play (const juce::uint8* bytes) noexcept;

    /** Every voice stops at once, in the middle of its sound if need be: the next frame rendered
        is silent. */
    void silence() noexcept;

    /** Writes numFrames of sound into the two channels, playing each message at its frame (0 to
        numFrames - 1, in order); a message sounds from the synthesizer's next block. */
    void render (float* left, float* right, int numFrames, const TimedMessage* messages = nullptr, int numMessages = 0) noexcept;

    /** How many voices sound now, a note's release included. */
    int getNumSoundingVoices() const noexcept;

    const Settings& getSettings() const noexcept { return settings; }

private:
    struct Engine;

    Synthesizer (const Settings& settings, std::unique_ptr<Engine> engine);

    const Settings settings;
    std::unique_ptr<Engine> engine;
    juce::int64 renderedFrames = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Synthesizer)
};
