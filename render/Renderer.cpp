#include "Renderer.h"

#include <cmath>
#include <music/NoteMessages.h>

Renderer::Renderer (int channel, juce::int64 seed)
    : outputChannel (channel)
{
    instrument.seed (seed);
}

int Renderer::firstTickAtOrAfter (double seconds) noexcept
{
    // The first tick comes one interval after the start, as the window's timer's does; a hair of
    // tolerance keeps 0.06 s on tick 1 despite its binary rounding.
    const auto ticks = std::ceil (seconds * 1000.0 / Instrument::tickIntervalMs - 1.0e-9);
    return juce::jmax (1, (int) ticks);
}

void Renderer::render (const RenderScript& script, double seconds)
{
    const auto lastTick = (int) std::floor (seconds * 1000.0 / Instrument::tickIntervalMs + 1.0e-9);
    auto next = script.actions.begin();

    for (auto tick = 1; tick <= lastTick; ++tick)
    {
        // Whatever arrived since the last tick is handled before this one, as the message loop would.
        for (; next != script.actions.end() && firstTickAtOrAfter (next->seconds) <= tick; ++next)
            apply (*next);

        numTicks = tick;
        instrument.tick();
    }
}

void Renderer::apply (const RenderScript::Action& action)
{
    using Kind = RenderScript::Kind;
    const auto inputChannel = instrument.getMidiInputChannel();

    switch (action.kind)
    {
        case Kind::click:
            instrument.click ({ action.x, action.y });
            break;
        case Kind::note:
            instrument.actOn (juce::MidiMessage::noteOn (inputChannel, action.number, (juce::uint8) action.velocity));
            break;
        case Kind::controller:
            instrument.actOn (juce::MidiMessage::controllerEvent (inputChannel, 1, action.number));
            break;
        case Kind::key:
            instrument.pressKey (juce::KeyPress (action.name[0]));
            break;
        case Kind::scale:
            if (const auto scale = NoteStrategy::scaleNamed (action.name))
                instrument.getNoteStrategy().setStrategy (*scale);
            break;
        case Kind::root:
            instrument.getNoteStrategy().setKey (action.name.toStdString());
            break;
    }
}

void Renderer::sendNoteOnMessage (int noteNumber, float velocity)
{
    // The notes of a tick sound at its time, as the live instrument sends them when it ticks.
    const auto tickMs = (double) numTicks * Instrument::tickIntervalMs;
    performance.add (NoteMessages::make (outputChannel, noteNumber, velocity), tickMs, NoteMessages::sampleRate);
    ++numNotes;
}
