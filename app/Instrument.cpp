/*
 * Turns clicks, key presses and MIDI messages into calls on the physics world. A click asks the
 * note strategy for a note and the generator for a velocity, while a Note On brings both with it;
 * either way the ball comes from spawnBall. Keys and controllers change the polygon instead. Call
 * seed() before the first click if the draws must be repeatable, because both constructors seed
 * the velocities randomly.
 */
#include "Instrument.h"

#include <cstdlib>

namespace
{
int sidesForKey (int keyCode)
{
    for (auto sides = 3; sides <= 9; ++sides)
    {
        const int numberPadKeys[] = { juce::KeyPress::numberPad3, juce::KeyPress::numberPad4, juce::KeyPress::numberPad5, juce::KeyPress::numberPad6,
                                      juce::KeyPress::numberPad7, juce::KeyPress::numberPad8, juce::KeyPress::numberPad9 };

        // The keypad table starts at 3, hence the offset: keypad 7 matches at sides = 7, index 4.
        if (keyCode == '0' + sides || keyCode == numberPadKeys[sides - 3])
            return sides;
    }

    return 0;
}
} // namespace

Instrument::Instrument (juce::AudioProcessorEditor* editor)
    : world (editor)
{
    random.setSeedRandomly();
}

Instrument::Instrument (Physics::NotePlayer& player)
    : world (player)
{
    random.setSeedRandomly();
}

void Instrument::click (juce::Point<float> position)
{
    // The world works in its own units: a release at pixel (250, 125) becomes the point (2, 1).
    const auto point = b2Vec2 (position.x / pixelsPerWorldUnit, position.y / pixelsPerWorldUnit);

    // At the ball limit no note is chosen either: the click makes no ball.
    if (! world.getPolygon().containsPoint (point) || ! world.acceptsNewBall())
        return;

    const auto note = noteStrategy.getRandomNote();
    const auto velocity = (float) random.nextInt (127);
    world.spawnBall (note, velocity);
}

bool Instrument::pressKey (const juce::KeyPress& key)
{
    if (key.getModifiers().isAnyModifierKeyDown())
        return false;

    if (const auto sides = sidesForKey (key.getKeyCode()); sides != 0)
    {
        world.createPolygon (sides);
        return true;
    }

    auto& polygon = world.getPolygon();

    switch (juce::CharacterFunctions::toUpperCase ((juce::juce_wchar) key.getKeyCode()))
    {
        case 'R':
            polygon.stepRotationSpeed();
            return true;
        case 'I':
            polygon.slideEdges (Physics::Polygon::edgeStep);
            return true;
        case 'D':
            polygon.slideEdges (-Physics::Polygon::edgeStep);
            return true;
        default:
            return false;
    }
}

void Instrument::actOn (const juce::MidiMessage& message)
{
    if (message.getChannel() != midiInputChannel)
        return;

    // Passing false makes a Note On with velocity 0 count as a Note Off, so it drops no ball.
    if (message.isNoteOn (false))
        world.spawnBall (message.getNoteNumber(), (float) message.getVelocity());
    else if (message.isController())
        world.getPolygon().setRotationSpeedFromController (message.getControllerValue());
}

void Instrument::seed (juce::int64 seedValue)
{
    // The spawn points come from the C library's generator, as in every run of the window.
    std::srand ((unsigned int) seedValue);
    noteStrategy.setSeed (seedValue);
    // Derived, so that the velocities do not follow the same sequence as the notes.
    random.setSeed (juce::Random (seedValue).nextInt64());
}
