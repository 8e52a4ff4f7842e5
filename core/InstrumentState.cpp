/*
 * Joins the settings with the scene, meaning the world's contents and its random draws, into one
 * state that can be captured, stored as XML and put back. Reading and applying are separate steps:
 * readFrom() fills this object and reports in a Reading, then applyTo() changes the instrument and
 * returns what it could not place. Neither gives up at the first bad value: both go on and collect
 * in words what was left out.
 */
#include "InstrumentState.h"

#include "StateRecord.h"

InstrumentState InstrumentState::of (Instrument& instrument, int outputChannel, Clock clock)
{
    // The default seed is only a fallback here: applyTo() uses it if the captured draws are
    // refused.
    return { InstrumentSettings::of (instrument, outputChannel, clock), { instrument.getWorld().capture(), Instrument::defaultSeed, instrument.getDraws() } };
}

InstrumentState InstrumentState::saveFrom (Instrument& instrument, int outputChannel, Clock clock)
{
    auto state = of (instrument, outputChannel, clock);
    // What the world takes of its own scene is all of it; should it ever leave something out, the
    // file holds what plays on.
    state.scene.scene = instrument.getWorld().restore (state.scene.scene);
    return state;
}

std::unique_ptr<juce::XmlElement> InstrumentState::toXml() const
{
    auto element = settings.toXml();
    element->setAttribute ("format", StateRecord::format);
    // The parent element takes ownership of the child, hence release().
    element->addChildElement (scene.toXml().release());
    return element;
}

InstrumentState::Reading InstrumentState::readFrom (const juce::XmlElement& element, size_t maxBalls)
{
    Reading reading;

    if (! element.hasTagName (StateRecord::tagName))
        return reading;

    reading.wasState = true;
    reading.newer = StateRecord::isNewer (element);
    reading.leftOut = settings.readFrom (element);

    if (const auto* sceneElement = element.getChildByName (SceneRecord::tagName))
    {
        // Without a readable record, scene keeps its earlier content and hadScene stays false,
        // which is how a caller can tell.
        if (auto record = SceneRecord::read (*sceneElement, maxBalls, &reading.leftOut))
        {
            scene = std::move (*record);
            reading.hadScene = true;
        }
    }

    return reading;
}

juce::StringArray InstrumentState::applyTo (Instrument& instrument) const
{
    juce::StringArray leftOut;
    // The settings come first: a change in the number of sides rebuilds the polygon and removes
    // its balls, which would wipe out a scene restored earlier.
    settings.applyTo (instrument);
    auto& world = instrument.getWorld();
    const auto taken = world.restore (scene.scene);

    // With 12 balls recorded and 10 taken, 2 are reported.
    if (const auto unsound = scene.scene.balls.size() - taken.balls.size(); unsound > 0)
        leftOut.add (SceneRecord::ballCount (unsound) + " outside the polygon or out of range");

    if (scene.draws && instrument.setDraws (*scene.draws))
        return leftOut;

    if (scene.draws)
        leftOut.add ("where the random draws stood");

    // Reached when the record holds no draws or setDraws() refused them.
    instrument.seed (scene.seed);
    return leftOut;
}

juce::String InstrumentState::Reading::describe() const
{
    if (! wasState)
        return "Not a saved state: nothing was changed.";

    if (! hadScene && newer)
        return "A newer version saved this state, and it holds no scene this version reads: the world stays as it was.";

    if (! hadScene)
        return leftOut.isEmpty() ? "This state holds no scene (an earlier version saved it): the world stays as it was."
                                 : "This state holds no scene, and " + leftOut.joinIntoString (", ") + " could not be read: the rest stays as it was.";

    const auto without = leftOut.isEmpty() ? juce::String() : ", without " + leftOut.joinIntoString (", ");

    if (newer)
        return "A newer version saved this state: loaded what this version knows" + without + ".";

    // An empty text means there is nothing to tell; with the key and the spin left out it reads
    // "Loaded, without the key, the spin."
    return leftOut.isEmpty() ? juce::String() : "Loaded" + without + ".";
}

bool InstrumentState::operator== (const InstrumentState& other) const
{
    return settings == other.settings && scene.scene == other.scene.scene && scene.seed == other.scene.seed && scene.draws == other.scene.draws;
}
