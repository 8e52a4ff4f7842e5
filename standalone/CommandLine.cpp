/*
 * Turns the argument list into one CommandLine value for the caller to act on. The arguments are
 * read from left to right, and the first help, version or faulty one ends the reading, so what
 * follows it is not looked at. If none of these turns up, the default action, run, stands. Nothing
 * is printed here: the texts go back in the result.
 */
#include "CommandLine.h"

#include <core/KeyCommands.h>
#include <files/WholeFile.h>
#include <sound/Synthesizer.h>

namespace
{
juce::String help()
{
    return juce::String ("Usage: kelvor-project [--record FILE.mid]\n"
                         "A generative MIDI instrument: balls fall in a turning polygon and play their notes on MIDI.\n"
                         "\n"
                         "The \"Midi out\" box offers the system's MIDI outputs and \"Built-in sound\": a General MIDI\n"
                         "synthesizer (Marimba) playing the notes on the audio device chosen in Options, Audio/MIDI\n"
                         "Settings, with the sound font ") +
           Synthesizer::defaultSoundFont + "\n(a General MIDI sound font package such as timgm6mb-soundfont provides it).\n"
                                           "\n"
                                           "  --record FILE.mid  record every note played into a Standard MIDI File, kept up to date\n"
                                           "                     every few seconds and when the application quits\n"
                                           "  --help             print this help and exit\n"
                                           "  --version          print the version and exit\n"
                                           "\n"
                                           "Click inside the polygon to drop a ball. Keys:\n" +
           KeyCommand::describeWindowKeys ("  ");
}

CommandLine failure (const juce::String& text)
{
    CommandLine commandLine;
    commandLine.action = CommandLine::Action::fail;
    commandLine.text = "kelvor-project: " + text;
    return commandLine;
}
} // namespace

CommandLine CommandLine::parse (const juce::StringArray& arguments)
{
    CommandLine commandLine;

    for (auto i = 0; i < arguments.size(); ++i)
    {
        const auto& argument = arguments[i];

        // The result is built afresh, so a file from an earlier --record is not carried into it.
        if (argument == "--help" || argument == "-h")
            return { Action::printHelp, {}, help() };

        if (argument == "--version")
            return { Action::printVersion, {}, juce::String (KELVOR_PRODUCT_NAME " " KELVOR_VERSION_STRING "\n") };

        if (argument != "--record")
            return failure ("unknown argument '" + argument + "' (see --help)");

        // Tested before the index moves, so a trailing --record never reads past the end. An empty
        // path would name the working directory itself.
        if (i + 1 >= arguments.size() || arguments[i + 1].isEmpty())
            return failure ("--record needs the file to record into, as in --record FILE.mid");

        // Stepping the index here keeps the loop from reading the path as an option: in "--record
        // --help" the file is named --help.
        const auto path = arguments[++i];
        // A relative path counts from the working directory; an absolute one is taken as it is.
        const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (path);

        if (const auto writable = WholeFile::checkTarget (file); writable.failed())
            return failure ("cannot record to " + file.getFullPathName() + ": " + writable.getErrorMessage());

        // When --record is given twice, both files are checked and the last is kept.
        commandLine.recordTo = file;
    }

    return commandLine;
}
