/*
 * Turns clicks, key commands and MIDI messages into new balls or changes to the polygon, and keeps
 * the random draws repeatable. A click and a Note On both end in spawnBall() on the world; the
 * other input reaches the polygon. Three generators are in play: for spawn points, notes and
 * velocities. seed(), getDraws() and setDraws() treat them as one set, so a generator added to one
 * belongs in the others too.
 */
#include "Instrument.h"

Instrument::Instrument (Physics::NotePlayer& player, std::unique_ptr<Physics::SpawnRandom> spawnRandomToUse)
    : spawnRandom (std::move (spawnRandomToUse))
    , world (player, *spawnRandom)
{
    // Replaces the header's fixed seed of 1, so the velocities differ from run to run until seed()
    // or setDraws() is called.
    random.setSeedRandomly();
    // A notice, not an error: the front-ends' logger says it, on standard error by default.
    world.onBallLimitReached = [] (size_t limit)
    { juce::Logger::writeToLog ("Ball limit reached (" + juce::String ((int) limit) + "): new balls are ignored until some leave"); };
}

void Instrument::click (b2Vec2 point)
{
    // At the ball limit no note is chosen either: the click makes no ball.
    if (! world.getPolygon().containsPoint (point) || ! world.acceptsNewBall())
        return;

    const auto note = noteStrategy.getRandomNote();
    const auto velocity = (float) random.nextInt (127);
    world.spawnBall (note, velocity);
}

bool Instrument::perform (const KeyCommand& command)
{
    using Action = KeyCommand::Action;
    auto& polygon = world.getPolygon();

    switch (command.action)
    {
        case Action::buildPolygon:
            world.createPolygon (command.sides);
            break;
        case Action::spinFaster:
            polygon.stepRotationSpeed();
            break;
        case Action::openGaps:
            polygon.slideEdges (Physics::Polygon::edgeStep);
            break;
        case Action::closeGaps:
            polygon.slideEdges (-Physics::Polygon::edgeStep);
            break;
        case Action::showHelp:
            return false;
    }

    return true;
}

void Instrument::actOn (const juce::MidiMessage& message)
{
    if (message.getChannel() != midiInputChannel)
        return;

    // With false, a Note On of velocity 0, which MIDI uses as a Note Off, drops no ball.
    if (message.isNoteOn (false))
        world.spawnBall (message.getNoteNumber(), (float) message.getVelocity());
    else if (message.isController())
        world.getPolygon().setRotationSpeedFromController (message.getControllerValue());
}

void Instrument::seed (juce::int64 seedValue)
{
    // The cast keeps the low 32 bits, so 1 and 4294967297 seed the spawn points alike, while the
    // notes get the whole number.
    spawnRandom->seed ((unsigned int) seedValue);
    noteStrategy.setSeed (seedValue);
    // Derived, so that the velocities do not follow the same sequence as the notes.
    random.setSeed (juce::Random (seedValue).nextInt64());
}

Instrument::Draws Instrument::getDraws() const
{
    return { spawnRandom->getState(), noteStrategy.getRandomState(), random.getSeed() };
}

bool Instrument::setDraws (const Draws& draws)
{
    // The spawn state goes first because it alone can be refused, and at that point nothing else
    // has changed.
    if (! spawnRandom->setState (draws.spawns))
        return false;

    noteStrategy.setSeed (draws.notes);
    random.setSeed (draws.velocities);
    return true;
}
