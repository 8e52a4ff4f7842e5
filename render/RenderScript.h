#pragma once

#include <juce_core/juce_core.h>
#include <vector>

/** A scripted performance: one action a line, each at a time in seconds, read from text.

        # comment          (a word starting with '#' starts a comment; blank lines are ignored)
        0.0  click 250 250 (a mouse release at this pixel of the 500 x 500 editor)
        0.5  note 60 100   (a Note On with this note and velocity, on the input channel)
        1.0  cc 64         (a Control Change with this value, on the input channel)
        2.0  key 4         (a key press: 3 to 9, R, I or D)
        3.0  scale major   (random, major, minor, major-pentatonic, ..., whole-tone)
        3.0  root F#       (C, C#, D, D#, E, F, F#, G, G#, A, A# or B)
        4.0  tempo 90      (beats a minute, 10 to 999, from the first tick at or after this time)
        5.0  dynamics impact (impact: each note as hard as it struck; ball: the ball's own velocity)
        5.0  length 500    (each note's length in milliseconds, 100 to 2000)

    Times never go backwards. */
struct RenderScript
{
    enum class Kind
    {
        click,
        note,
        controller,
        key,
        scale,
        root,
        tempo,
        dynamics,
        length
    };

    struct Action
    {
        double seconds;
        Kind kind;
        float x = 0.0f, y = 0.0f;    // click
        int number = 0;              // note number, controller value or length
        int velocity = 0;            // note velocity
        juce::String name;           // key, scale, root or dynamics
        double beatsPerMinute = 0.0; // tempo
        int line = 0;
    };

    std::vector<Action> actions;
    /** Whether the text was read whole; otherwise "line N: what is wrong", for the first fault. */
    juce::Result outcome = juce::Result::ok();

    /** Reads a script's text. */
    static RenderScript parse (const juce::String& text);
};
