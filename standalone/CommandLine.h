#pragma once

#include <core/ExitStatus.h>
#include <juce_core/juce_core.h>

/** What the application's command line asks for: to run (and maybe record), or to print its help
    or version, or a usage error, all decided before any window opens. */
struct CommandLine
{
    enum class Action
    {
        run,
        printHelp,
        printVersion,
        fail
    };

    Action action = Action::run;
    /** The file to record into, when --record was given. */
    juce::File recordTo;
    /** For printHelp and printVersion, what to print; for fail, the one line that says what is wrong. */
    juce::String text;

    /** Reads the arguments after the program's name. */
    static CommandLine parse (const juce::StringArray& arguments);
};
