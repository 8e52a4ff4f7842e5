#pragma once

#include <juce_core/juce_core.h>
#include <sound/Synthesizer.h>

/** Sound font files for tests: the system's General MIDI font, and broken ones made from it in a
    folder of their own that goes with the object. */
class SoundFonts final
{
public:
    SoundFonts() { folder.createDirectory(); }
    ~SoundFonts() { folder.deleteRecursively(); }

    static juce::File system() { return juce::File (Synthesizer::defaultSoundFont); }

    /** A file with this content. */
    juce::File make (const juce::String& name, const juce::MemoryBlock& content) const
    {
        const auto file = folder.getChildFile (name);
        file.deleteFile();
        // The framework deletes a file that it is asked to fill with nothing: an empty one is created.
        file.create();
        file.appendData (content.getData(), content.getSize());
        return file;
    }

    /** The system's font cut short after this many bytes. */
    juce::File cutShort (const juce::String& name, size_t bytes) const
    {
        juce::MemoryBlock whole;
        system().loadFileAsData (whole);
        return make (name, juce::MemoryBlock (whole.getData(), juce::jmin (bytes, whole.getSize())));
    }

    /** A RIFF "sfbk" header that counts its whole file, over bytes that are no sound font. */
    juce::File wellSizedGarbage (const juce::String& name) const
    {
        juce::MemoryOutputStream bytes;
        bytes.write ("RIFF", 4);
        bytes.writeInt (4 + 4096);
        bytes.write ("sfbk", 4);
        juce::Random random (7);

        for (auto i = 0; i < 4096; ++i)
            bytes.writeByte ((char) random.nextInt (256));

        return make (name, bytes.getMemoryBlock());
    }

    juce::File missing() const { return folder.getChildFile ("missing.sf2"); }
    juce::File text() const { return make ("text.sf2", juce::MemoryBlock ("a sound font this is not\n", 25)); }
    juce::File empty() const { return make ("empty.sf2", {}); }
    const juce::File& getFolder() const noexcept { return folder; }

private:
    const juce::File folder = juce::File::createTempFile ("sound-fonts");

    JUCE_DECLARE_NON_COPYABLE (SoundFonts)
};
