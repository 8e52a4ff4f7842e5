// Fuzz target: arbitrary bytes become a project's state for the plug-in, and a saved file's for the
// instrument a standalone window plays. An input whose first byte is 0 is handed over as it is (the
// framework's binary form, or anything); any other input is the XML text of a state in that form.
// Every input checks what loading promises: never more balls than the limit, every ball inside the
// polygon with finite numbers, sound settings, and a state saved after loading that loads back to
// the same bytes; the file's instrument ticks a second with its contacts as the file had them made.
//
// Built with libFuzzer under clang (scripts/fuzz.sh state); the same function also replays the seed
// corpus in every ordinary test build (ReplayCorpus.cpp).

#include "Promise.h"

#include <cmath>
#include <core/InstrumentState.h>
#include <core/StateBytes.h>
#include <plugin/HostedProcessor.h>

namespace
{
juce::ScopedJuceInitialiser_GUI* framework = nullptr;

struct SilentPlayer final : Physics::NotePlayer
{
    void sendNoteOnMessage (int noteNumber, float velocity) override
    {
        check (noteNumber >= 0 && noteNumber <= 127 && velocity >= 0.0f && velocity <= 127.0f, "the file's notes are MIDI notes");
    }
};

/** The bytes as a standalone window loads a file: what is sound taken, the world ticked a while. */
void loadAsAFile (const void* data, size_t size)
{
    const auto element = StateBytes::read (data, size);

    if (element == nullptr)
        return;

    SilentPlayer player;
    Instrument instrument (player, std::make_unique<Physics::SeededRandom>());
    InstrumentState state;
    state.readFrom (*element, Physics::KelvorWorld::maxBalls);
    state.applyTo (instrument);
    // New balls are placed by the file's draws.
    instrument.actOn (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100));
    instrument.click ({ 2.0f, 2.0f });

    for (auto tick = 0; tick < 50; ++tick)
        instrument.tick();

    check (instrument.getWorld().getBalls().size() <= Physics::KelvorWorld::maxBalls, "no more balls than the limit in the file's world");
    const auto again = InstrumentState::of (instrument, 1, Clock::free).toXml()->toString();
    check (StateBytes::read (again.toRawUTF8(), again.getNumBytesAsUTF8()) != nullptr, "the file's world saves as a readable state");
}

juce::MemoryBlock stateOf (HostedProcessor& processor)
{
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    return state;
}
} // namespace

extern "C" void kelvorFuzzTargetShutdown()
{
    delete framework;
    framework = nullptr;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (framework == nullptr)
        framework = new juce::ScopedJuceInitialiser_GUI();

    juce::MemoryBlock state;

    if (size > 0 && data[0] == 0)
    {
        state.append (data + 1, size - 1);
    }
    else
    {
        // As the framework writes a state: its mark, the text's length, the text.
        juce::MemoryOutputStream stream (state, false);
        stream.writeInt (0x21324356);
        stream.writeInt ((int) size);
        stream.write (data, size);
    }

    loadAsAFile (state.getData(), state.getSize());
    HostedProcessor processor;
    processor.setStateInformation (state.getData(), (int) state.getSize());

    {
        auto& hosted = processor.getHostedInstrument();
        const juce::ScopedLock lock (hosted.getLock());
        auto& world = hosted.getInstrument().getWorld();
        const auto& polygon = world.getPolygon();
        check (world.getBalls().size() <= Physics::KelvorWorld::maxBalls, "no more balls than the limit");
        check (std::isfinite (polygon.body->GetAngle()) && polygon.body->GetAngularVelocity() >= 0.0f && polygon.body->GetAngularVelocity() <= Physics::Polygon::fullTurn, "a sound polygon");

        for (const auto& ball : world.getBalls())
        {
            const auto position = ball->body->GetPosition();
            const auto velocity = ball->body->GetLinearVelocity();
            check (position.IsValid() && velocity.IsValid() && polygon.containsPoint (position), "every ball inside the polygon, with finite numbers");
            check (ball->note >= 0 && ball->note <= 127 && ball->velocity >= 0.0f && ball->velocity <= 127.0f, "notes and velocities of MIDI");
        }
    }

    const auto settings = processor.getHostedInstrument().getSettings();
    check (settings.sides >= 3 && settings.sides <= 9 && settings.inputChannel >= 1 && settings.inputChannel <= 16 && settings.outputChannel >= 1 && settings.outputChannel <= 16, "sound settings");

    // What is saved after loading loads back as it was.
    const auto saved = stateOf (processor);
    HostedProcessor reloaded;
    reloaded.setStateInformation (saved.getData(), (int) saved.getSize());
    check (stateOf (reloaded) == saved, "a saved state loads back to the same bytes");
    return 0;
}
