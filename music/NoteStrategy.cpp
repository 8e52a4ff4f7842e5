/*
 * Draws random notes from a scale in a key, and turns scales into names or hyphenated words and
 * back. A scale's enum value is its index in the interval tables, the names and the words alike,
 * so all three must keep one order. The setters only store the key and the scale, which the next
 * draw reads.
 */
#include "NoteStrategy.h"

#include <algorithm>
#include <iostream>

namespace
{
// The scale at an index of one of the scales' lists, or none for -1.
std::optional<NoteStrategy::Strategy> scaleAt (int index)
{
    if (index < 0)
        return std::nullopt;

    return (NoteStrategy::Strategy) index;
}
} // namespace

NoteStrategy::NoteStrategy() = default;

int NoteStrategy::getRandomNote()
{
    const auto numNames = (int) noteNames.size();
    const auto keyIndex = (int) (std::find (noteNames.begin(), noteNames.end(), key) - noteNames.begin());

    // A key that is not found gives the end of the list, index 12.
    if (keyIndex >= numNames)
    {
        std::cerr << "Error: Note index out of range" << std::endl;
        return 32;
    }

    const auto& table = intervalsOf (strategy);
    // The interval is drawn before the octave; swapping the two draws would change the notes a
    // seed gives.
    const auto interval = table[(size_t) random.nextInt ((int) table.size())];
    const auto octave = random.nextInt (5) + 2;
    // Wrapping keeps the pitch in the drawn octave: key A (9) plus 4 is 13, so pitch 1, and in
    // octave 4 note 49, a C# below that octave's A (57).
    const auto pitch = (keyIndex + interval) % numNames;
    const auto note = pitch + 12 * octave;

    // Flushed at once: a player may be reading these lines through a pipe.
    std::cout << "Note: " << noteNames[(size_t) pitch] << octave << ", " << note << std::endl;
    return note;
}

const std::vector<int>& NoteStrategy::intervalsOf (Strategy scale)
{
    // The size comes from scaleNames, so a scale named there without a row here would have an
    // empty table.
    static const std::array<std::vector<int>, scaleNames.size()> tables { {
        { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11 },
        { 0, 2, 4, 5, 7, 9, 11 },
        { 0, 2, 3, 5, 7, 8, 10 },
        { 0, 2, 4, 7, 9 },
        { 0, 3, 5, 7, 10 },
        { 0, 3, 5, 6, 7, 10 },
        { 0, 2, 3, 5, 7, 9, 10 },
        { 0, 1, 3, 5, 7, 8, 10 },
        { 0, 2, 4, 6, 7, 9, 11 },
        { 0, 2, 4, 5, 7, 9, 10 },
        { 0, 2, 3, 5, 7, 8, 11 },
        { 0, 2, 4, 6, 8, 10 },
    } };

    return tables[(size_t) scale];
}

juce::String NoteStrategy::wordOf (Strategy scale)
{
    return juce::String (nameOf (scale)).replaceCharacter (' ', '-');
}

std::optional<NoteStrategy::Strategy> NoteStrategy::scaleWrittenAs (const juce::String& word)
{
    // The match is exact, case included: "harmonic-minor" is found, "harmonic minor" is not.
    return scaleAt (getScaleWordList().indexOf (word));
}

juce::StringArray NoteStrategy::getScaleWordList()
{
    juce::StringArray words;

    for (size_t i = 0; i < scaleNames.size(); ++i)
        words.add (wordOf ((Strategy) i));

    return words;
}

std::optional<NoteStrategy::Strategy> NoteStrategy::scaleNamed (const juce::String& name)
{
    return scaleAt (getScaleNameList().indexOf (name));
}

juce::StringArray NoteStrategy::getScaleNameList()
{
    return { scaleNames.data(), (int) scaleNames.size() };
}

juce::StringArray NoteStrategy::getNoteNameList()
{
    juce::StringArray names;

    for (const auto& name : noteNames)
        names.add (name);

    return names;
}

void NoteStrategy::setStrategy (Strategy newStrategy)
{
    strategy = newStrategy;
}

void NoteStrategy::setKey (const std::string& name)
{
    // Flats such as "Db" are refused, so getRandomNote can find whatever key is stored.
    if (std::find (noteNames.begin(), noteNames.end(), name) != noteNames.end())
        key = name;
    else
        std::cerr << "Error: Key " << name << " is not valid" << std::endl;
}
