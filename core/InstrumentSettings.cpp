/*
 * Carries settings between a running instrument and the XML element a project stores. of() takes a
 * snapshot, which toXml() writes out as text. On loading, readFrom() lays the valid values of an
 * element over those the struct already holds, and applyTo() then sets them on an instrument. None
 * of these methods takes a lock, so the caller must hold the one that guards the instrument.
 */
#include "InstrumentSettings.h"

#include "StateRecord.h"
#include "TextNumbers.h"

#include <algorithm>
#include <cmath>
#include <music/MidiChannels.h>

namespace
{
// An attribute's value as a whole number from lowest to highest, only when its whole text is one.
std::optional<int> integerAttribute (const juce::XmlElement& element, const char* name, int lowest, int highest)
{
    // A number outside the bounds is refused rather than clamped, so the caller keeps its earlier
    // value. The cast loses nothing, since both bounds are ints.
    if (const auto value = parseInteger (element.getStringAttribute (name).trim(), lowest, highest))
        return (int) *value;

    return std::nullopt;
}
} // namespace

InstrumentSettings InstrumentSettings::of (Instrument& instrument, int outputChannel, Clock clock)
{
    auto& polygon = instrument.getWorld().getPolygon();

    InstrumentSettings settings;
    settings.scale = instrument.getNoteStrategy().getStrategy();
    settings.key = instrument.getNoteStrategy().getKey();
    settings.inputChannel = instrument.getMidiInputChannel();
    settings.outputChannel = outputChannel;
    settings.sides = polygon.numSides;
    // Read from the physics body itself, in radians a second, so it is the speed of this moment.
    settings.spin = polygon.body->GetAngularVelocity();
    settings.clock = clock;
    settings.dynamics = instrument.getWorld().getDynamics();
    settings.noteLength = instrument.getNoteLength();
    return settings;
}

void InstrumentSettings::applyTo (Instrument& instrument) const
{
    auto& strategy = instrument.getNoteStrategy();

    // The scale and the key are set only when they differ, so applying the same settings twice
    // leaves the strategy undisturbed.
    if (strategy.getStrategy() != scale)
        strategy.setStrategy (scale);

    if (strategy.getKey() != key)
        strategy.setKey (key);

    instrument.setMidiInputChannel (inputChannel);

    auto& world = instrument.getWorld();

    if (world.getPolygon().numSides != sides)
        world.createPolygon (sides);

    // Must follow createPolygon(): set earlier, the speed would go to the polygon being replaced.
    // For the same reason the polygon is asked for again here and no reference to it is kept from
    // above.
    world.getPolygon().body->SetAngularVelocity (spin);
    world.setDynamics (dynamics);
    instrument.setNoteLength (noteLength);
}

std::unique_ptr<juce::XmlElement> InstrumentSettings::toXml() const
{
    auto element = StateRecord::create();
    element->setAttribute ("scale", NoteStrategy::nameOf (scale));
    element->setAttribute ("key", juce::String (key));
    element->setAttribute ("inputChannel", inputChannel);
    element->setAttribute ("outputChannel", outputChannel);
    element->setAttribute ("sides", sides);
    // Nine significant digits bring a float back exactly.
    element->setAttribute ("spin", formatNumber (spin));
    element->setAttribute ("clock", ClockNames::of (clock).id);
    // The enum's value is the index, so the words must stay in the order of Dynamics.
    element->setAttribute ("dynamics", Physics::dynamicsWords[(size_t) dynamics]);
    element->setAttribute ("noteLength", noteLength.getText());
    return element;
}

void InstrumentSettings::readFrom (const juce::XmlElement& element)
{
    // An element with another tag changes nothing at all.
    if (! element.hasTagName (StateRecord::tagName))
        return;

    if (const auto named = NoteStrategy::scaleNamed (element.getStringAttribute ("scale")))
        scale = *named;

    const auto keyName = element.getStringAttribute ("key").toStdString();
    const auto& noteNames = NoteStrategy::getNoteNames();

    // The name must match exactly, with no trimming or change of case, so that setKey() is given
    // only a key from the list.
    if (std::find (noteNames.begin(), noteNames.end(), keyName) != noteNames.end())
        key = keyName;

    if (const auto channel = integerAttribute (element, "inputChannel", MidiChannels::first, MidiChannels::last))
        inputChannel = *channel;

    if (const auto channel = integerAttribute (element, "outputChannel", MidiChannels::first, MidiChannels::last))
        outputChannel = *channel;

    // With limits of 3 and 9, "12" leaves the earlier number of sides in place and does not become
    // 9.
    if (const auto count = integerAttribute (element, "sides", Physics::Polygon::fewestSides, Physics::Polygon::mostSides))
        sides = *count;

    // Only a clock a host can drive the world by.
    if (const auto named = ClockNames::withId (element.getStringAttribute ("clock")); named && std::count (ClockNames::pluginClocks.begin(), ClockNames::pluginClocks.end(), *named) > 0)
        clock = *named;

    // Any speed that a key or a controller can set: from rest to just under a full turn a second.
    if (const auto value = parseNumber<float> (element.getStringAttribute ("spin").trim()); value && *value >= 0.0f && *value < Physics::Polygon::fullTurn)
        spin = *value;

    if (const auto named = Physics::dynamicsWithWord (element.getStringAttribute ("dynamics").toRawUTF8()))
        dynamics = *named;

    // Any other length becomes the nearest the host's parameter offers, which the host shows.
    if (const auto length = NoteLength::fromText (element.getStringAttribute ("noteLength")))
        noteLength = length->getNearestOffered (false);
}
