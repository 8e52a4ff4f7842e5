#include "NoteStrategy.h"

#include <algorithm>
#include <iostream>

NoteStrategy::NoteStrategy() = default;

int NoteStrategy::getRandomNote()
{
    const auto numNames = (int) noteNames.size();
    const auto keyIndex = (int) (std::find (noteNames.begin(), noteNames.end(), key) - noteNames.begin());

    if (keyIndex >= numNames)
    {
        std::cerr << "Error: Note index out of range" << std::endl;
        return 32;
    }

    const auto& table = intervals.at (strategy);
    const auto interval = table[(size_t) random.nextInt ((int) table.size())];
    const auto octave = random.nextInt (5) + 2;
    const auto pitch = (keyIndex + interval) % numNames;
    const auto note = pitch + 12 * octave;

    // Flushed at once: a player may be reading these lines through a pipe.
    std::cout << "Note: " << noteNames[(size_t) pitch] << octave << ", " << note << std::endl;
    return note;
}

std::optional<NoteStrategy::Strategy> NoteStrategy::scaleNamed (const juce::String& name)
{
    const auto index = getScaleNameList().indexOf (name);

    if (index < 0)
        return std::nullopt;

    return (Strategy) index;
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
    if (std::find (noteNames.begin(), noteNames.end(), name) != noteNames.end())
        key = name;
    else
        std::cerr << "Error: Key " << name << " is not valid" << std::endl;
}
