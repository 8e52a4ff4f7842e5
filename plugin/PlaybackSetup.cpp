#include "PlaybackSetup.h"

namespace
{
// Every contact of a setup counts as made, whatever the scene says: a playback begins with no note
// of its own, the first coming from the first tick's contacts.
Physics::Scene withContactsMade (Physics::Scene scene)
{
    scene.touching.reset();
    return scene;
}
} // namespace

PlaybackSetup::PlaybackSetup (Instrument& instrumentToSet, TickCount& tickCount)
    : instrument (instrumentToSet)
    , ticks (tickCount)
{
}

void PlaybackSetup::holdAt (juce::int64 tick)
{
    auto& world = instrument.getWorld();

    if (! setup)
        setup = SceneRecord { world.capture(), Instrument::defaultSeed, std::nullopt };

    // In an engine world of its own, so that every playback from it is alike.
    setup->scene = world.restore (withContactsMade (setup->scene));
    held = true;
    playing = false;
    holdTick = tick;
    ticks.restartAt (tick);
    noteGeneration.fetch_add (1, std::memory_order_acq_rel);
}

void PlaybackSetup::play (juce::int64 tick)
{
    if (! held)
        holdAt (tick);

    // The world is the setup, run ahead by the first ticks: each playback draws from here on as
    // the last one did.
    instrument.seed (setup->seed);
    held = false;
    playing = true;
}

void PlaybackSetup::runOn() noexcept
{
    held = playing = false;
}

void PlaybackSetup::beginEdit()
{
    // The world is the setup again, without the ticks run ahead.
    if (held)
        instrument.getWorld().restore (withContactsMade (setup->scene));
}

void PlaybackSetup::endEdit()
{
    if (! held)
        return;

    setup->scene = instrument.getWorld().capture();
    holdAt (holdTick);
}

SceneRecord PlaybackSetup::getScene()
{
    // Holding or playing from the setup, the project keeps the setup, not the ticks run from it.
    if (setup && (held || playing))
        return *setup;

    return { withContactsMade (instrument.getWorld().capture()), setup ? setup->seed : Instrument::defaultSeed, std::nullopt };
}

size_t PlaybackSetup::setScene (const SceneRecord& record)
{
    // What is kept is what was sound.
    setup = SceneRecord { instrument.getWorld().restore (withContactsMade (record.scene)), record.seed, std::nullopt };
    const auto leftOut = record.scene.balls.size() - setup->scene.balls.size();
    instrument.seed (record.seed);

    if (held)
        holdAt (holdTick);

    return leftOut;
}
