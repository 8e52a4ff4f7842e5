/*
 * Carries the scale, key, channels, side count and spin between a running instrument and XML.
 * Saving takes a snapshot with of() and writes it with toXml(); loading overlays an element on
 * existing values with readFrom() and then pushes the result into an instrument with applyTo().
 * The output channel only travels along: the instrument has no such setting, so of() is given it
 * and applyTo() leaves it to the caller.
 */
#include "InstrumentSettings.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace
{
bool isChannel (int value)
{
    return value >= 1 && value <= 16;
}

// An attribute's value as an integer, only when the whole text is one.
std::optional<int> integerAttribute (const juce::XmlElement& element, const char* name)
{
    const auto text = element.getStringAttribute (name).trim();

    // Nine digits at most keep the value within an int: 999999999 fits, while a longer number
    // could overflow. A sign, a decimal point or inner spaces also fail, so "-3" and "4.0" give no
    // value.
    if (text.isEmpty() || text.length() > 9 || ! text.containsOnly ("0123456789"))
        return std::nullopt;

    return text.getIntValue();
}
} // namespace

InstrumentSettings InstrumentSettings::of (Instrument& instrument, int outputChannel)
{
    auto& polygon = instrument.getWorld().getPolygon();

    InstrumentSettings settings;
    settings.scale = instrument.getNoteStrategy().getStrategy();
    settings.key = instrument.getNoteStrategy().getKey();
    settings.inputChannel = instrument.getMidiInputChannel();
    settings.outputChannel = outputChannel;
    settings.sides = polygon.numSides;
    settings.spin = polygon.body->GetAngularVelocity();
    return settings;
}

void InstrumentSettings::applyTo (Instrument& instrument) const
{
    auto& strategy = instrument.getNoteStrategy();

    if (strategy.getStrategy() != scale)
        strategy.setStrategy (scale);

    if (strategy.getKey() != key)
        strategy.setKey (key);

    instrument.setMidiInputChannel (inputChannel);

    auto& world = instrument.getWorld();

    // An equal side count keeps the polygon that is there instead of building a new one.
    if (world.getPolygon().numSides != sides)
        world.createPolygon (sides);

    // Must come after createPolygon, and asks for the polygon again, so that the spin goes to the
    // body now in use.
    world.getPolygon().body->SetAngularVelocity (spin);
}

std::unique_ptr<juce::XmlElement> InstrumentSettings::toXml() const
{
    auto element = std::make_unique<juce::XmlElement> (tagName);
    element->setAttribute ("application", JucePlugin_Name);
    element->setAttribute ("version", JucePlugin_VersionString);
    // Stored by name; readFrom() turns the name back into its position in the same array, which is
    // the enum value.
    element->setAttribute ("scale", NoteStrategy::scaleNames[(size_t) scale]);
    element->setAttribute ("key", juce::String (key));
    element->setAttribute ("inputChannel", inputChannel);
    element->setAttribute ("outputChannel", outputChannel);
    element->setAttribute ("sides", sides);
    // Nine significant digits bring a float back exactly.
    element->setAttribute ("spin", juce::String (spin, 9));
    return element;
}

// Each attribute is judged on its own: a missing or unacceptable one leaves that member as it was,
// and the others are still read.
void InstrumentSettings::readFrom (const juce::XmlElement& element)
{
    if (! element.hasTagName (tagName))
        return;

    const auto scaleName = element.getStringAttribute ("scale");
    const auto scaleFound = std::find_if (NoteStrategy::scaleNames.begin(), NoteStrategy::scaleNames.end(), [&] (const char* name)
                                          { return scaleName == name; });

    if (scaleFound != NoteStrategy::scaleNames.end())
        scale = (NoteStrategy::Strategy) std::distance (NoteStrategy::scaleNames.begin(), scaleFound);

    const auto keyName = element.getStringAttribute ("key").toStdString();
    const auto& noteNames = NoteStrategy::getNoteNames();

    if (std::find (noteNames.begin(), noteNames.end(), keyName) != noteNames.end())
        key = keyName;

    if (const auto channel = integerAttribute (element, "inputChannel"); channel && isChannel (*channel))
        inputChannel = *channel;

    if (const auto channel = integerAttribute (element, "outputChannel"); channel && isChannel (*channel))
        outputChannel = *channel;

    if (const auto count = integerAttribute (element, "sides"); count && *count >= 3 && *count <= 9)
        sides = *count;

    // Any speed that a key or a controller can set: from rest to just under a full turn a second.
    const auto spinText = element.getStringAttribute ("spin").trim();
    const auto spinValue = spinText.getFloatValue();

    // The character test rules out signs and exponents, so "-1" and "1e3" are refused before the
    // range is looked at.
    if (spinText.containsOnly ("0123456789.") && spinText.isNotEmpty() && std::isfinite (spinValue) && spinValue >= 0.0f && spinValue < Physics::Polygon::fullTurn)
        spin = spinValue;
}
