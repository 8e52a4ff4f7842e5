#include "Renderer.h"

#include <cmath>

Renderer::Renderer (int channel, juce::int64 seed, double beatsPerMinute)
    : performance (beatsPerMinute)
    , outputChannel (channel)
{
    instrument.seed (seed);
}

int Renderer::firstTickAtOrAfter (double seconds, double beatsPerMinute) noexcept
{
    // The first tick comes a 32nd note after the start, as the window's first tick comes one
    // interval after it opens; a hair of tolerance keeps a tick's own time on that tick despite
    // its binary rounding.
    const auto ticks = std::ceil (seconds / TempoMap::secondsPerTick (beatsPerMinute) - 1.0e-9);
    return juce::jmax (1, (int) ticks);
}

void Renderer::render (const RenderScript& script, double seconds)
{
    auto next = script.actions.begin();

    for (auto tick = numTicks + 1;; ++tick)
    {
        const auto beat = (double) tick / TempoMap::ticksPerBeat;
        const auto time = performance.getTempoMap().secondsAt (beat);

        if (time > seconds + 1.0e-9)
            break;

        // Whatever arrived since the last tick is handled before this one, as the message loop
        // would; a tempo takes effect at this tick, so that the notes stay on the grid.
        for (; next != script.actions.end() && next->seconds <= time + 1.0e-9; ++next)
            apply (*next, beat);

        numTicks = tick;
        currentBeat = beat;
        instrument.tick();
    }
}

void Renderer::apply (const RenderScript::Action& action, double beat)
{
    using Kind = RenderScript::Kind;
    const auto inputChannel = instrument.getMidiInputChannel();

    switch (action.kind)
    {
        case Kind::click:
            instrument.click (Physics::pointAtPixel (action.x, action.y));
            break;
        case Kind::note:
            instrument.actOn (juce::MidiMessage::noteOn (inputChannel, action.number, (juce::uint8) action.velocity));
            break;
        case Kind::controller:
            instrument.actOn (juce::MidiMessage::controllerEvent (inputChannel, 1, action.number));
            break;
        case Kind::key:
            if (const auto command = KeyCommand::forCharacter (action.name[0]))
                instrument.perform (*command);

            break;
        case Kind::scale:
            if (const auto scale = NoteStrategy::scaleWrittenAs (action.name))
                instrument.getNoteStrategy().setStrategy (*scale);

            break;
        case Kind::root:
            instrument.getNoteStrategy().setKey (action.name.toStdString());
            break;
        case Kind::tempo:
            performance.setTempo (beat, action.beatsPerMinute);
            break;
        case Kind::dynamics:
            instrument.getWorld().setDynamics (Physics::dynamicsWithWord (action.name.toRawUTF8()).value_or (Physics::Dynamics::ball));
            break;
        case Kind::length:
            instrument.setNoteLength (NoteLength::ofMilliseconds (action.number));
            break;
    }
}

void Renderer::sendNoteOnMessage (int noteNumber, float velocity)
{
    // The notes of a tick sound at its place on the grid, as the live instrument sends them when it ticks.
    performance.addNote (currentBeat, outputChannel, noteNumber, velocity, instrument.getNoteLength());
    ++numNotes;
}
