#include "InstrumentState.h"

#include "StateRecord.h"

InstrumentState InstrumentState::of (Instrument& instrument, int outputChannel, Clock clock)
{
    return { InstrumentSettings::of (instrument, outputChannel, clock), { instrument.getWorld().capture(), Instrument::defaultSeed, instrument.getDraws() } };
}

std::unique_ptr<juce::XmlElement> InstrumentState::toXml() const
{
    auto element = settings.toXml();
    element->setAttribute ("format", StateRecord::format);
    element->addChildElement (scene.toXml().release());
    return element;
}

InstrumentState::Reading InstrumentState::readFrom (const juce::XmlElement& element, size_t maxBalls)
{
    Reading reading;

    if (! element.hasTagName (StateRecord::tagName))
        return reading;

    reading.newer = StateRecord::isNewer (element);
    reading.leftOut = settings.readFrom (element);

    if (const auto* sceneElement = element.getChildByName (SceneRecord::tagName))
    {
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
    settings.applyTo (instrument);
    auto& world = instrument.getWorld();
    const auto taken = world.restore (scene.scene);

    if (const auto unsound = scene.scene.balls.size() - taken.balls.size(); unsound > 0)
        leftOut.add (SceneRecord::ballCount (unsound) + " outside the polygon or out of range");

    if (scene.draws && instrument.setDraws (*scene.draws))
        return leftOut;

    if (scene.draws)
        leftOut.add ("where the random draws stood");

    instrument.seed (scene.seed);
    return leftOut;
}

bool InstrumentState::operator== (const InstrumentState& other) const
{
    return settings == other.settings && scene.scene == other.scene.scene && scene.seed == other.scene.seed && scene.draws == other.scene.draws;
}
