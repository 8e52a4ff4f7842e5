/*
 * Builds the scene list from the embedded table on the first call of all(), sorted by displayed
 * name, and hands that same list to later callers.
 */
#include "ExampleScenes.h"

namespace ExampleScenes
{
// Made at build time from the renderer's scenes (cmake/EmbedScenes.cmake).
struct EmbeddedFile
{
    const char* fileName;
    const char* text;
};

extern const EmbeddedFile embeddedFiles[];
extern const size_t numEmbeddedFiles;

namespace
{
    juce::String nameOf (const juce::String& fileName)
    {
        // Only the last dot ends the name: "two-part.v2.txt" becomes "Two part.v2".
        const auto words = fileName.upToLastOccurrenceOf (".", false, false).replaceCharacter ('-', ' ');
        return words.substring (0, 1).toUpperCase() + words.substring (1);
    }

    std::vector<Scene> findScenes()
    {
        std::vector<Scene> scenes;

        // A scene points at the embedded text without copying it, and its size leaves out the
        // closing null.
        for (size_t i = 0; i < numEmbeddedFiles; ++i)
            scenes.push_back ({ nameOf (embeddedFiles[i].fileName), embeddedFiles[i].text, std::strlen (embeddedFiles[i].text) });

        std::sort (scenes.begin(), scenes.end(), [] (const Scene& a, const Scene& b)
                   { return a.name < b.name; });
        return scenes;
    }
} // namespace

const std::vector<Scene>& all()
{
    // Initialised once even if threads race here, then constant, so callers may keep the
    // reference.
    static const auto scenes = findScenes();
    return scenes;
}
} // namespace ExampleScenes
