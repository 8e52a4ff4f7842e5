// kelvor-render: plays a scripted performance on the instrument without a window, in simulated
// time, and writes the notes to a Standard MIDI File, or plays them through the built-in sound
// into a WAV or FLAC file.

#include "Renderer.h"

#include <cerrno>
#include <chrono>
#include <core/ExitStatus.h>
#include <core/InstrumentState.h>
#include <core/KeyCommands.h>
#include <core/TextNumbers.h>
#include <cstring>
#include <files/WholeFile.h>
#include <iostream>
#include <limits>
#include <map>
#include <music/MidiChannels.h>
#include <sound/SoundFile.h>

namespace
{
// Printed ahead of the long help for --help and -h. The options named here have to agree with the
// list in readOptions, which decides what is accepted.
constexpr auto usage = "Usage: kelvor-render --script FILE --seconds S --out FILE.mid [--channel 1-16] [--seed N] [--bpm N] [--scene FILE]\n"
                       "       kelvor-render --script FILE --seconds S --out FILE.wav|FILE.flac [those options]\n"
                       "                     [--rate HZ] [--soundfont FILE.sf2] [--program 0-127]\n"
                       "       kelvor-render --help | --version\n";

// The scales' words, in lines no wider than the help's others.
juce::String scaleWords (const juce::String& indent)
{
    // text collects the finished lines and line is the one being filled.
    juce::String text, line;

    for (const auto& word : NoteStrategy::getScaleWordList())
    {
        // The 2 is for the ", " before the word; the indent and a closing comma are not counted. A
        // line of 50 characters still takes a word of 6 (50 + 6 + 2 = 58), while a word of 7
        // starts a new line. An empty line is never broken, so a word too long for the limit gets
        // a line to itself instead of leaving a blank one.
        if (line.isNotEmpty() && line.length() + word.length() + 2 > 58)
        {
            // The indent goes after the break, so the first line has none: the caller has already
            // written the label it follows.
            text << line << ",\n"
                 << indent;
            line.clear();
        }

        line << (line.isEmpty() ? "" : ", ") << word;
    }

    // The loop moves a line to text only when the next word does not fit, so the last one is still
    // waiting here.
    return text + line;
}

// The keys, the scales, the default sound font and the default program are taken from the code
// that uses them, so they follow its changes; the ranges are written out by hand and have to be
// kept in step. The 37 spaces handed to scaleWords are the column where the actions' descriptions
// begin: 21 of margin and 16 for the action.
juce::String help()
{
    return juce::String ("Plays a scripted performance on the Kelvor Project instrument without a window, as fast as\n"
                         "the machine allows, and writes the MIDI file the live instrument would have played for the\n"
                         "same actions (one world tick every 32nd note of the tempo: every 60 ms at 125 beats a minute).\n"
                         "\n"
                         "  --script FILE    the performance: one action a line, a time in seconds then the action:\n"
                         "                     click X Y       a mouse release at pixel X Y of the 500 x 500 editor\n"
                         "                     note N V        a Note On (note N, velocity V) on the input channel\n"
                         "                     cc V            a Control Change of value V: the rotation speed\n"
                         "                     key K           a key press: ") +
           KeyCommand::scriptKeysPhrase() + "\n" + "                     scale S         " + scaleWords (juce::String::repeatedString (" ", 37)) + "\n" + "                     dynamics D      ball (each ball's own velocity) or impact (softer for\n"
                                                                                                                                                          "                                     a gentler contact)\n"
                                                                                                                                                          "                     length MS       how long each note sounds, 100 to 2000 milliseconds\n"
                                                                                                                                                          "                     root R          C, C#, D, D#, E, F, F#, G, G#, A, A# or B\n"
                                                                                                                                                          "                     tempo N         N beats a minute (10 to 999) from then on\n"
                                                                                                                                                          "                   '#' starts a comment; times never go backwards\n"
                                                                                                                                                          "  --seconds S      how much music to render\n"
                                                                                                                                                          "  --out FILE       the file to write (replaced only once the render is complete): a\n"
                                                                                                                                                          "                   Standard MIDI File, or with a name ending in .wav or .flac the\n"
                                                                                                                                                          "                   sound of that MIDI file in the built-in General MIDI synthesizer,\n"
                                                                                                                                                          "                   24-bit stereo, lasting S seconds and on until the last note fades\n"
                                                                                                                                                          "  --scene FILE     also writes the scene as the render leaves it (every ball, the\n"
                                                                                                                                                          "                   polygon, the choices and the random draws): a saved state that the\n"
                                                                                                                                                          "                   instrument's \"Load a saved state...\" and the plug-ins take\n"
                                                                                                                                                          "  --channel 1-16   the MIDI channel of the notes (1)\n"
                                                                                                                                                          "  --seed N         the seed of every random draw: spawn points, click notes and\n"
                                                                                                                                                          "                   velocities (1); the same script and seed give the same file\n"
                                                                                                                                                          "  --bpm N          the tempo to start at and to write in the file, 10 to 999 (125); every\n"
                                                                                                                                                          "                   note lies on the file's 32nd-note grid\n"
                                                                                                                                                          "  --rate HZ        for audio: the sample rate, 8000 to 96000 (48000)\n"
                                                                                                                                                          "  --soundfont FILE for audio: the General MIDI sound font (" +
           Synthesizer::defaultSoundFont + ",\n"
                                           "                   which Debian's GM sound font packages provide, timgm6mb-soundfont for one)\n"
                                           "  --program N      for audio: the General MIDI program of every channel, 0 to 127 (" +
           juce::String (Synthesizer::defaultProgram) + ", Marimba);\n"
                                                        "                   channel 10 keeps its drum kit\n"
                                                        "The same script and options give the same bytes, MIDI or audio.\n";
}

// Returns the status so that main can print and leave in one statement. All of main's failures go
// through here, so a failed write ends with the same status as a bad option.
int usageError (const juce::String& message)
{
    std::cerr << "kelvor-render: " << message << std::endl;
    return usageErrorStatus;
}

/** Reads the options and their values into values, or says in one line what is wrong. */
juce::Result readOptions (const juce::StringArray& arguments, std::map<juce::String, juce::String>& values)
{
    // Serves two checks: which arguments are accepted, and whether the word after an option is
    // really the next option.
    const juce::StringArray options { "--script", "--seconds", "--out", "--scene", "--channel", "--seed", "--bpm", "--rate", "--soundfont", "--program" };

    for (auto i = 0; i < arguments.size(); ++i)
    {
        const auto& option = arguments[i];

        if (! options.contains (option))
            return juce::Result::fail ("unknown argument '" + option + "' (see --help)");

        // An option's name is not taken as a value: "--script --seconds 5" fails on --script
        // instead of looking for a file called "--seconds". Empty values are refused too, which
        // lets main read an empty string as "not given".
        if (i + 1 >= arguments.size() || arguments[i + 1].isEmpty() || options.contains (arguments[i + 1]))
            return juce::Result::fail (option + " needs a value (see --help)");

        // Checked before storing, since the assignment below would silently replace the first
        // value.
        if (values.count (option) != 0)
            return juce::Result::fail (option + " is given twice");

        // Steps onto the value, so that the loop's own increment lands on the next option.
        values[option] = arguments[++i];
    }

    // Looked for only once all arguments are read, so an unknown or repeated option is reported
    // before a missing one.
    for (const auto* required : { "--script", "--seconds", "--out" })
        if (values.count (required) == 0)
            return juce::Result::fail (juce::String (required) + " is missing: --script, --seconds and --out are needed (see --help)");

    return juce::Result::ok();
}

/** The built-in sound's settings from the options, or one line saying which is wrong. */
juce::Result readSoundSettings (std::map<juce::String, juce::String>& values, const juce::File& out, Synthesizer::Settings& settings)
{
    // For a MIDI file the sound options are refused instead of ignored: "--out a.mid --rate 44100"
    // is an error. The settings then keep their defaults, and main makes no synthesizer.
    if (! SoundFile::isAudioFile (out))
    {
        for (const auto* audioOption : { "--rate", "--soundfont", "--program" })
            if (values.count (audioOption) != 0)
                return juce::Result::fail (juce::String (audioOption) + " is for audio files: --out must end in .wav or .flac (see --help)");

        return juce::Result::ok();
    }

    // Asked with count because operator[] on a std::map adds an empty entry for a missing key.
    // That would make count answer 1 from then on, and main still asks it about --soundfont after
    // this.
    if (values.count ("--rate") != 0)
    {
        // The limits are Synthesizer's own, also used in the message below; the help text has them
        // as plain numbers.
        const auto rate = parseInteger (values["--rate"], (juce::int64) Synthesizer::lowestSampleRate, (juce::int64) Synthesizer::highestSampleRate);

        if (! rate)
            return juce::Result::fail ("--rate " + values["--rate"] + " is not a sample rate from " + juce::String ((int) Synthesizer::lowestSampleRate) + " to " + juce::String ((int) Synthesizer::highestSampleRate) + " Hz");

        settings.sampleRate = (double) *rate;
    }

    if (values.count ("--program") != 0)
    {
        const auto program = parseInteger (values["--program"], 0, 127);

        if (! program)
            return juce::Result::fail ("--program " + values["--program"] + " is not a General MIDI program from 0 to 127");

        settings.program = (int) *program;
    }

    // A relative path starts from the working directory and an absolute one is taken as it is.
    // Whether the font can be loaded shows only when main creates the synthesizer.
    if (values.count ("--soundfont") != 0)
        settings.soundFont = juce::File::getCurrentWorkingDirectory().getChildFile (values["--soundfont"]);

    return juce::Result::ok();
}

// Reads the script's text; if it cannot, says why, as the system says it.
juce::Result readScript (const juce::File& file, juce::String& text)
{
    juce::FileInputStream stream (file);

    // A directory is asked about separately because POSIX systems let one be opened for reading.
    // The stream's status carries the system's error only as text, so a missing file is recognised
    // by comparing that text with the one for ENOENT.
    if (file.isDirectory() || (! stream.openedOk() && stream.getStatus().getErrorMessage() == std::strerror (ENOENT)))
        return juce::Result::fail ("no such script file");

    // What remains is a file that is there but does not open, for instance for lack of permission;
    // the system's own words say which.
    if (! stream.openedOk())
        return juce::Result::fail ("cannot be read (" + stream.getStatus().getErrorMessage() + ")");

    text = stream.readEntireStreamAsString();
    return juce::Result::ok();
}
} // namespace

// Whatever can be refused is checked before the render starts: options, values, script, output
// targets, then the sound font. Only then does it render, write the output and, if asked, the
// scene. A step that can fail on the user's input belongs before the render, which may be long.
int main (int argc, char* argv[])
{
    const juce::StringArray arguments (argv + 1, argc - 1);

    // Looked for anywhere on the line and before the options are read, so help comes even beside
    // arguments that would be refused. -h is known only here.
    if (arguments.contains ("--help") || arguments.contains ("-h"))
    {
        std::cout << usage << "\n"
                  << help();
        return 0;
    }

    if (arguments.contains ("--version"))
    {
        // The product name is joined to its neighbours by the preprocessor, so that macro has to
        // be a string literal.
        std::cout << "kelvor-render (" KELVOR_PRODUCT_NAME ") " << KELVOR_VERSION_STRING << std::endl;
        return 0;
    }

    std::map<juce::String, juce::String> values;

    if (const auto read = readOptions (arguments, values); read.failed())
        return usageError (read.getErrorMessage());

    const auto scriptPath = values["--script"];
    const auto secondsText = values["--seconds"];
    const auto outPath = values["--out"];
    // For an option not given, operator[] yields an empty string, which readOptions never stores,
    // so empty means "use the default" below. It also adds the key: from here on count no longer
    // tells whether these three were given.
    const auto channelText = values["--channel"];
    const auto seedText = values["--seed"];
    const auto bpmText = values["--bpm"];

    // Text that is no number becomes 0, which the next check refuses, so one message covers both
    // cases.
    const auto seconds = parseDecimal (secondsText).value_or (0.0);

    // The upper limit is a day, 24 x 3600 = 86400 seconds, itself allowed; zero is not.
    if (seconds <= 0.0 || seconds > 24.0 * 3600.0)
        return usageError ("--seconds " + secondsText + " is not a number of seconds from 0 to 86400");

    // The default is wrapped in an optional to match what parseInteger returns, so an empty result
    // means only that a given value was refused.
    const auto channel = channelText.isEmpty() ? std::optional<juce::int64> (MidiChannels::first) : parseInteger (channelText, MidiChannels::first, MidiChannels::last);

    if (! channel)
        return usageError ("--channel " + channelText + " is not a MIDI channel from 1 to 16");

    // The whole signed 64-bit range is allowed, negative seeds included.
    const auto seed = seedText.isEmpty() ? std::optional<juce::int64> (Instrument::defaultSeed) : parseInteger (seedText, std::numeric_limits<juce::int64>::min(), std::numeric_limits<juce::int64>::max());

    if (! seed)
        return usageError ("--seed " + seedText + " is not a whole number");

    // As with the seconds, unreadable text becomes 0, below the lowest usable tempo.
    const auto beatsPerMinute = bpmText.isEmpty() ? PerformanceFile::defaultBeatsPerMinute : parseDecimal (bpmText).value_or (0.0);

    if (! TempoMap::isUsable (beatsPerMinute))
        return usageError ("--bpm " + bpmText + " is not a tempo from 10 to 999 beats a minute");

    const auto cwd = juce::File::getCurrentWorkingDirectory();
    const auto scriptFile = cwd.getChildFile (scriptPath);
    const auto outFile = cwd.getChildFile (outPath);
    Synthesizer::Settings soundSettings;

    if (const auto read = readSoundSettings (values, outFile, soundSettings); read.failed())
        return usageError (read.getErrorMessage());

    juce::String scriptText;

    if (const auto read = readScript (scriptFile, scriptText); read.failed())
        return usageError (scriptFile.getFullPathName() + ": " + read.getErrorMessage());

    const auto script = RenderScript::parse (scriptText);

    if (script.outcome.failed())
        return usageError (scriptFile.getFullPathName() + ":" + script.outcome.getErrorMessage().fromFirstOccurrenceOf ("line ", false, false));

    // Asked before the render so that a long one is not spent on a file that cannot be written.
    // Writing can still fail later, for example on a full disk, so its result is checked again.
    if (const auto writable = WholeFile::checkTarget (outFile); writable.failed())
        return usageError ("cannot write " + outFile.getFullPathName() + ": " + writable.getErrorMessage());

    // An empty File stands for "no scene wanted", here and after the render.
    const auto sceneFile = values.count ("--scene") != 0 ? cwd.getChildFile (values["--scene"]) : juce::File();

    if (const auto writable = sceneFile == juce::File() ? juce::Result::ok() : WholeFile::checkTarget (sceneFile); writable.failed())
        return usageError ("cannot write " + sceneFile.getFullPathName() + ": " + writable.getErrorMessage());

    // The sound font is loaded before the render, so that a bad one is told at once.
    std::unique_ptr<Synthesizer> synthesizer;

    // From here on a null synthesizer means that the output is a MIDI file; the choice of writer
    // below rests on that.
    if (SoundFile::isAudioFile (outFile))
    {
        auto loaded = juce::Result::ok();
        synthesizer = Synthesizer::create (soundSettings, loaded);

        // The advice to install a font is added only when the default one was tried; whoever named
        // a font gets just the reason.
        if (synthesizer == nullptr)
            return usageError ("cannot play the sound font " + loaded.getErrorMessage() + (values.count ("--soundfont") == 0 ? " (install a General MIDI sound font, such as Debian's timgm6mb-soundfont, or give --soundfont)" : ""));
    }

    // A steady clock, so that setting the system's time does not disturb the figure. It starts
    // after the sound font is loaded and runs until the files are written.
    const auto started = std::chrono::steady_clock::now();
    Renderer renderer ((int) *channel, *seed, beatsPerMinute);
    renderer.render (script, seconds);

    // The audio is the MIDI file's own notes, played through the synthesizer.
    const auto written = synthesizer == nullptr ? renderer.getPerformance().writeTo (outFile)
                                                : WholeFile::write (outFile, [&] (juce::OutputStream& stream)
                                                                    { return SoundFile::write (renderer.getPerformance().toMidiFile(), *synthesizer, seconds, outFile, stream); });

    if (written.failed())
        return usageError ("cannot write " + outFile.getFullPathName() + ": " + written.getErrorMessage());

    // Comes after the render because it saves the instrument as the performance left it. If this
    // write fails, the MIDI or audio file is already in place and the program still ends with an
    // error.
    if (sceneFile != juce::File())
    {
        const auto scene = InstrumentState::saveFrom (renderer.getInstrument(), (int) *channel, Clock::free).toXml()->toString();
        // The two false arguments ask for UTF-8 without a byte order mark, and the line ending is
        // fixed, so the text does not vary with the platform. writeText tells of a short write
        // only by returning false, which is turned into a message here.
        const auto sceneWritten = WholeFile::write (sceneFile, [&scene] (juce::OutputStream& stream)
                                                    { return stream.writeText (scene, false, false, "\n") ? juce::Result::ok() : juce::Result::fail ("the disk took only part of it"); });

        if (sceneWritten.failed())
            return usageError ("cannot write " + sceneFile.getFullPathName() + ": " + sceneWritten.getErrorMessage());
    }

    const auto took = std::chrono::duration<double> (std::chrono::steady_clock::now() - started).count();
    // The summary goes to standard output and errors to standard error, so a caller can separate
    // them. The time is shown with two decimals, 1.5 as 1.50.
    std::cout << "Wrote " << outFile.getFullPathName() << ": " << renderer.getNumNotes() << " notes in " << seconds << " s of music ("
              << renderer.getNumTicks() << " ticks, " << renderer.getInstrument().getWorld().getBalls().size() << " balls at the end), rendered in "
              << juce::String (took, 2) << " s" << std::endl;
    return 0;
}
