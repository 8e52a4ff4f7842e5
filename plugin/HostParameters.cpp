/*
 * Translates between an InstrumentSettings and the plain numbers a host keeps for its parameters.
 * The Index value ties the parts together: it picks the identifier, the entry in the layout and
 * the case in both switches. createLayout takes its starting values from a default
 * InstrumentSettings, mostly through casts and list lookups like those in valueOf, while apply
 * goes the other way and limits what it is given. Lists are passed as positions, so the names
 * shown and the arrays that apply indexes must keep the same order.
 */
#include "HostParameters.h"

#include <music/MidiChannels.h>

namespace HostParameters
{
namespace
{
    // Indexed by Index, so the order here must be the enum's. An entry too few would still compile
    // and leave a null pointer at the end.
    constexpr std::array<const char*, count> ids { "spin", "sides", "scale", "key", "outputChannel", "inputChannel", "clock", "playback", "dynamics", "noteLength" };

    template <size_t size>
    juce::StringArray listOf (const std::array<const char*, size>& names)
    {
        return { names.data(), (int) size };
    }

    // The names stand in the order of getChoices(), because apply uses the chosen position as an
    // index into that same list.
    juce::StringArray noteLengthNames()
    {
        juce::StringArray names;

        for (const auto& length : NoteLength::getChoices())
            names.add (length.getText());

        return names;
    }

    // The 1 is JUCE's version hint for the parameter, which goes with the identifier.
    juce::ParameterID idFor (int index)
    {
        return { idOf (index), 1 };
    }
} // namespace

// The index must lie from 0 to count - 1; nothing checks it here, and count itself is already past
// the end.
const char* idOf (int index)
{
    return ids[(size_t) index];
}

juce::String spinText (float turnsPerSecond)
{
    // Three decimals show every step of the R key (an eighth of a turn) and of a controller exactly enough.
    auto text = juce::String (turnsPerSecond, 3);

    // Trailing zeros go first, then a point left bare: 0.25 goes from "0.250" to "0.25", and 1
    // from "1.000" through "1." to "1". Without a point, trimming would eat the zeros of a whole
    // number.
    if (text.containsChar ('.'))
        text = text.trimCharactersAtEnd ("0").trimCharactersAtEnd (".");

    return text + " turn/s";
}

// The spin's text is read back by taking what stands before "turn", in any case, so "0.25 turn/s"
// and a bare "0.25" both give 0.25.
juce::AudioProcessorValueTreeState::ParameterLayout createLayout()
{
    const InstrumentSettings initial;
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    // From rest to a full turn a second: what a controller and the R key set.
    layout.add (std::make_unique<juce::AudioParameterFloat> (idFor (spin), "Spin", juce::NormalisableRange<float> (0.0f, 1.0f), valueOf (initial, spin),
                                                             juce::AudioParameterFloatAttributes()
                                                                 .withStringFromValueFunction ([] (float value, int)
                                                                                               { return spinText (value); })
                                                                 .withValueFromStringFunction ([] (const juce::String& text)
                                                                                               { return text.upToFirstOccurrenceOf ("turn", false, true).trim().getFloatValue(); })));
    layout.add (std::make_unique<juce::AudioParameterInt> (idFor (sides), "Sides", Physics::Polygon::fewestSides, Physics::Polygon::mostSides, initial.sides));
    layout.add (std::make_unique<juce::AudioParameterChoice> (idFor (scale), "Scale", NoteStrategy::getScaleNameList(), (int) initial.scale));
    // The settings hold the key as a name, the parameter its position in the list; indexOf would
    // give -1 for a name not in it.
    layout.add (std::make_unique<juce::AudioParameterChoice> (idFor (key), "Key", NoteStrategy::getNoteNameList(), NoteStrategy::getNoteNameList().indexOf (initial.key)));
    layout.add (std::make_unique<juce::AudioParameterInt> (idFor (outputChannel), "Output channel", MidiChannels::first, MidiChannels::last, initial.outputChannel));
    layout.add (std::make_unique<juce::AudioParameterInt> (idFor (inputChannel), "Input channel", MidiChannels::first, MidiChannels::last, initial.inputChannel));
    layout.add (std::make_unique<juce::AudioParameterChoice> (idFor (clock), "Clock", ClockNames::pluginBoxNames(), (int) initial.clock));
    layout.add (std::make_unique<juce::AudioParameterChoice> (idFor (playback), "Playback", listOf (InstrumentSettings::playbackNames), (int) initial.playback));
    layout.add (std::make_unique<juce::AudioParameterChoice> (idFor (dynamics), "Dynamics", listOf (Physics::dynamicsNames), (int) initial.dynamics));
    layout.add (std::make_unique<juce::AudioParameterChoice> (idFor (noteLength), "Note length", noteLengthNames(), initial.noteLength.getNearestChoice (false)));
    return layout;
}

// For a parameter that is a list, the value is the position in it. The spin is divided by a full
// turn, so a quarter of fullTurn gives 0.25.
float valueOf (const InstrumentSettings& settings, int index)
{
    switch (index)
    {
        case spin:
            return settings.spin / Physics::Polygon::fullTurn;
        case sides:
            return (float) settings.sides;
        case scale:
            return (float) settings.scale;
        case key:
            return (float) NoteStrategy::getNoteNameList().indexOf (settings.key);
        case outputChannel:
            return (float) settings.outputChannel;
        case inputChannel:
            return (float) settings.inputChannel;
        case clock:
            return (float) settings.clock;
        case playback:
            return (float) settings.playback;
        case dynamics:
            return (float) settings.dynamics;
        case noteLength:
            return (float) settings.noteLength.getNearestChoice (false);
        default:
            return 0.0f;
    }
}

void apply (InstrumentSettings& settings, int index, float value)
{
    // A NaN would pass through jlimit unchanged, as its comparisons all fail, and then be rounded
    // into an array index.
    if (! std::isfinite (value))
        return;

    // Limits first, then rounds to the nearest whole number: within 0 to 9, 3.6 gives 4, 12 gives
    // 9 and -2 gives 0.
    const auto whole = [value] (int lowest, int highest)
    { return juce::roundToInt (juce::jlimit ((float) lowest, (float) highest, value)); };

    switch (index)
    {
        case spin:
            settings.spin = juce::jlimit (0.0f, 1.0f, value) * Physics::Polygon::fullTurn;
            break;
        case sides:
            settings.sides = whole (Physics::Polygon::fewestSides, Physics::Polygon::mostSides);
            break;
        case scale:
            settings.scale = (NoteStrategy::Strategy) whole (0, (int) NoteStrategy::scaleNames.size() - 1);
            break;
        case key:
            settings.key = NoteStrategy::getNoteNames()[(size_t) whole (0, (int) NoteStrategy::getNoteNames().size() - 1)];
            break;
        case outputChannel:
            settings.outputChannel = whole (MidiChannels::first, MidiChannels::last);
            break;
        case inputChannel:
            settings.inputChannel = whole (MidiChannels::first, MidiChannels::last);
            break;
        case clock:
            // valueOf casts the clock straight to a number, so each entry of pluginClocks must sit
            // at its own enum value for the two to agree.
            settings.clock = ClockNames::pluginClocks[(size_t) whole (0, (int) ClockNames::pluginClocks.size() - 1)];
            break;
        case playback:
            settings.playback = (InstrumentSettings::Playback) whole (0, (int) InstrumentSettings::playbackNames.size() - 1);
            break;
        case dynamics:
            settings.dynamics = (Physics::Dynamics) whole (0, (int) Physics::dynamicsNames.size() - 1);
            break;
        case noteLength:
            // The result is one of the listed choices, whatever length the settings held before.
            settings.noteLength = NoteLength::getChoices()[(size_t) whole (0, (int) NoteLength::getChoices().size() - 1)];
            break;
        // An unknown index leaves the settings as they were.
        default:
            break;
    }
}
} // namespace HostParameters
