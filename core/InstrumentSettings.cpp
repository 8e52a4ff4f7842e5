/*
 * Copies an instrument's choices into a plain value, puts them back, and converts them to and from
 * XML attributes. of() and toXml() lead out to a project; readFrom() and applyTo() lead back.
 * readFrom() changes only this value, starting from what it already holds, so a missing or
 * unreadable attribute keeps the former setting, and the instrument plays on unchanged until
 * applyTo() runs. The attribute names and words written in toXml() must match those looked up in
 * readFrom(), or saved projects lose that setting.
 */
#include "InstrumentSettings.h"

#include "StateRecord.h"
#include "TextNumbers.h"

#include <algorithm>
#include <cmath>
#include <music/MidiChannels.h>

namespace
{
// Takes a whole number from lowest to highest, only when the whole text is one.
bool takeInteger (const juce::String& text, int lowest, int highest, int& value)
{
    const auto parsed = parseInteger (text, lowest, highest);
    // On failure the old value is written back, so the caller's field is unchanged and only the
    // result tells.
    value = parsed ? (int) *parsed : value;
    return parsed.has_value();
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
    // The speed comes from the Box2D body itself, in radians per second, so it includes what keys
    // and controllers have done to it.
    settings.spin = polygon.body->GetAngularVelocity();
    settings.clock = clock;
    settings.dynamics = instrument.getWorld().getDynamics();
    settings.noteLength = instrument.getNoteLength();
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

    if (world.getPolygon().numSides != sides)
        world.createPolygon (sides);

    // Set after any rebuild and through a fresh getPolygon() call, so that the spin lands on the
    // body in use now.
    world.getPolygon().body->SetAngularVelocity (spin);
    world.setDynamics (dynamics);
    instrument.setNoteLength (noteLength);
}

std::unique_ptr<juce::XmlElement> InstrumentSettings::toXml() const
{
    auto element = StateRecord::create();
    // Scale, clock and dynamics go in as words, not enum values, so reordering an enum does not
    // change what an older project means.
    element->setAttribute ("scale", NoteStrategy::nameOf (scale));
    element->setAttribute ("key", juce::String (key));
    element->setAttribute ("inputChannel", inputChannel);
    element->setAttribute ("outputChannel", outputChannel);
    element->setAttribute ("sides", sides);
    // Nine significant digits bring a float back exactly.
    element->setAttribute ("spin", formatNumber (spin));
    element->setAttribute ("clock", ClockNames::of (clock).id);
    // The enum value is the index here, so dynamicsWords must keep the order of Physics::Dynamics.
    element->setAttribute ("dynamics", Physics::dynamicsWords[(size_t) dynamics]);
    element->setAttribute ("noteLength", noteLength.getText());
    return element;
}

juce::StringArray InstrumentSettings::readFrom (const juce::XmlElement& element)
{
    juce::StringArray leftOut;

    // A foreign element gives the same empty list as a complete read, so a caller that must tell
    // them apart checks the tag itself, as InstrumentState::readFrom() does.
    if (! element.hasTagName (StateRecord::tagName))
        return leftOut;

    // A value the element holds but that is not sound is left out, and said so; a missing one is not.
    const auto take = [&element, &leftOut] (const char* name, const char* words, auto&& takeValue)
    {
        // The presence test comes first, so takeValue runs only on text that is there. With a spin
        // of "-0.5" it returns false, the field stays as it was and "the spin" joins the list.
        if (element.hasAttribute (name) && ! takeValue (element.getStringAttribute (name).trim()))
            leftOut.add (words);
    };

    take ("scale", "the scale", [this] (const juce::String& text)
          {
        const auto named = NoteStrategy::scaleNamed (text);
        scale = named.value_or (scale);
        return named.has_value(); });

    take ("key", "the key", [this] (const juce::String& text)
          {
        const auto& noteNames = NoteStrategy::getNoteNames();
        // The match is exact, so the case of the letters counts.
        const auto found = std::find (noteNames.begin(), noteNames.end(), text.toStdString()) != noteNames.end();
        key = found ? text.toStdString() : key;
        return found; });

    take ("inputChannel", "the input channel", [this] (const juce::String& text)
          { return takeInteger (text, MidiChannels::first, MidiChannels::last, inputChannel); });
    take ("outputChannel", "the output channel", [this] (const juce::String& text)
          { return takeInteger (text, MidiChannels::first, MidiChannels::last, outputChannel); });
    take ("sides", "the number of sides", [this] (const juce::String& text)
          { return takeInteger (text, Physics::Polygon::fewestSides, Physics::Polygon::mostSides, sides); });

    // Only a clock a host can drive the world by; the standalone's own clocks are no fault.
    if (const auto named = ClockNames::withId (element.getStringAttribute ("clock")); named && std::count (ClockNames::pluginClocks.begin(), ClockNames::pluginClocks.end(), *named) > 0)
        clock = *named;

    // Any speed that a key or a controller can set: from rest to just under a full turn a second.
    take ("spin", "the spin", [this] (const juce::String& text)
          {
        const auto value = parseNumber<float> (text);
        // NaN fails these comparisons too, so it cannot reach the physics body from a project.
        const auto sound = value && *value >= 0.0f && *value < Physics::Polygon::fullTurn;
        spin = sound ? *value : spin;
        return sound; });

    take ("dynamics", "the dynamics", [this] (const juce::String& text)
          {
        const auto named = Physics::dynamicsWithWord (text.toRawUTF8());
        dynamics = named.value_or (dynamics);
        return named.has_value(); });

    // Any other length becomes the nearest the host's parameter offers, which the host shows.
    take ("noteLength", "the note length", [this] (const juce::String& text)
          {
        const auto length = NoteLength::fromText (text);
        // A length that had to be moved to the nearest offered one still counts as taken, so it is
        // not reported.
        noteLength = length ? length->getNearestOffered (false) : noteLength;
        return length.has_value(); });

    return leftOut;
}

bool InstrumentSettings::operator== (const InstrumentSettings& other) const
{
    // The spin is compared exactly, which works across a save because toXml() writes enough digits
    // to bring the same float back.
    return scale == other.scale && key == other.key && inputChannel == other.inputChannel && outputChannel == other.outputChannel && sides == other.sides && spin == other.spin && clock == other.clock && playback == other.playback && dynamics == other.dynamics && noteLength == other.noteLength;
}
