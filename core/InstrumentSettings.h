#pragma once

#include "Clock.h"
#include "Instrument.h"

#include <array>

/** What a host's project keeps of a plug-in's instrument: the scale, the key, the two channels,
    the number of sides, the spin, the clock, the dynamics and the note length. Balls are not kept. */
struct InstrumentSettings
{
    /** What drives the world's ticks in a host: one of ClockNames::pluginClocks. */
    using Clock = ::Clock;

    /** What a playback of a host's transport starts from: the setup arranged while it was stopped,
        or the world as it is. */
    enum class Playback
    {
        fromSetup,
        runsOn
    };

    /** The choices' names, in the order of Playback. */
    static constexpr std::array<const char*, 2> playbackNames { "From the setup", "Runs on" };

    NoteStrategy::Strategy scale = NoteStrategy::defaultScale;
    std::string key = "C";
    int inputChannel = 1;
    int outputChannel = 1;
    int sides = 3;
    float spin = 0.0f;
    Clock clock = Clock::host;
    Playback playback = Playback::fromSetup;
    Physics::Dynamics dynamics = Physics::Dynamics::ball;
    NoteLength noteLength;

    /** The settings an instrument plays with now, with the output channel and clock its owner keeps. */
    static InstrumentSettings of (Instrument& instrument, int outputChannel, Clock clock);

    /** Plays with these settings from now on (the output channel and the clock are the caller's). The polygon is
        rebuilt, and its balls removed, only when its number of sides changes. */
    void applyTo (Instrument& instrument) const;

    /** The element a project stores: the saved state's record with the settings added. */
    std::unique_ptr<juce::XmlElement> toXml() const;

    /** Takes each value that the element holds and that is valid; the others stay as they are, so
        a project written by another version, or damaged, still loads what it can. Returns, in
        words, what the element held but could not take, one item a value. */
    juce::StringArray readFrom (const juce::XmlElement& element);

    bool operator== (const InstrumentSettings& other) const;
};
