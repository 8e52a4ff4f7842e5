/*
 * Turns a script's text into timed actions, or into the first fault found, with its line number.
 * Each line is split into words, cut at a comment, checked for its time and its number of words,
 * and then handed to the branch of its verb, which fills in an Action. The word lists come from
 * the note, key and physics code, so a script accepts the words that code supplies. Renderer looks
 * these words up again when it applies the actions.
 */
#include "RenderScript.h"

#include <cmath>
#include <core/KeyCommands.h>
#include <core/TextNumbers.h>
#include <map>
#include <music/NoteLength.h>
#include <music/NoteStrategy.h>
#include <music/TempoMap.h>
#include <physics/Dynamics.h>
#include <physics/Scale.h>

namespace
{
// In the order of NoteStrategy::Strategy.
const juce::StringArray scales = NoteStrategy::getScaleWordList();
const juce::StringArray roots = NoteStrategy::getNoteNameList();
const juce::StringArray keys = KeyCommand::scriptKeys();
const juce::StringArray dynamics { Physics::dynamicsWords.data(), (int) Physics::dynamicsWords.size() };

// On failure value is overwritten with 0.0, so callers must go by the returned bool.
bool readNumber (const juce::String& text, double& value)
{
    const auto parsed = parseNumber<double> (text);
    value = parsed.value_or (0.0);
    return parsed.has_value();
}

// Both bounds are ints, so a number accepted between them fits the cast. A failure leaves 0 in
// value.
bool readInteger (const juce::String& text, int low, int high, int& value)
{
    const auto parsed = parseInteger (text, low, high);
    value = (int) parsed.value_or (0);
    return parsed.has_value();
}
} // namespace

RenderScript RenderScript::parse (const juce::String& text)
{
    RenderScript script;
    auto previousSeconds = 0.0;
    const auto lines = juce::StringArray::fromLines (text);

    for (auto index = 0; index < lines.size(); ++index)
    {
        const auto lineNumber = index + 1;
        // Drops the actions already read, so a failed script never holds half a performance, and
        // returns the script itself so that a check can end parse() in one statement.
        const auto fail = [&] (const juce::String& what)
        {
            script.actions.clear();
            script.outcome = juce::Result::fail ("line " + juce::String (lineNumber) + ": " + what);
            return script;
        };

        // Runs of spaces and tabs leave empty tokens; without removing them the time and the verb
        // would not be words 0 and 1.
        auto words = juce::StringArray::fromTokens (lines[index], " \t", {});
        words.removeEmptyStrings();

        // A comment starts with a word that begins with '#' (a root such as F# is no comment).
        for (auto i = 0; i < words.size(); ++i)
            if (words[i].startsWithChar ('#'))
                words.removeRange (i, words.size() - i);

        // Skipped lines still count, as lineNumber comes from the index.
        if (words.isEmpty())
            continue;

        Action action;
        action.line = lineNumber;

        if (! readNumber (words[0], action.seconds) || action.seconds < 0.0)
            return fail ("'" + words[0] + "' is not a time in seconds");

        // Equal times are allowed and keep their order. Renderer stops at the first action that is
        // not yet due, so an earlier one behind it would be applied late.
        if (action.seconds < previousSeconds)
            return fail ("time " + words[0] + " goes back before " + juce::String (previousSeconds));

        previousSeconds = action.seconds;
        // A line with only a time gives an empty verb here, as StringArray returns an empty string
        // past its end, and arguments becomes -1. Such a line falls through to the last branch.
        const auto verb = words[1];
        const auto arguments = words.size() - 2;

        // How many words each action takes after its name, and what is said when it has others.
        static const std::map<juce::String, std::pair<int, const char*>> arities {
            { "click", { 2, "click takes a pixel X Y" } },
            { "note", { 2, "note takes a note number and a velocity" } },
            { "cc", { 1, "cc takes a controller value" } },
            { "tempo", { 1, "tempo takes the beats a minute" } },
            { "length", { 1, "length takes the milliseconds of a note" } },
        };

        // Verbs outside the table pass on: those that take a word from a list check their count
        // themselves, so that their message can show the list.
        if (const auto arity = arities.find (verb); arity != arities.end() && arguments != arity->second.first)
            return fail (arity->second.second);

        if (verb == "click")
        {
            double x = 0.0, y = 0.0;

            constexpr auto size = Physics::viewSizeInPixels;

            // The far edge is excluded: in a view of 500 pixels, 499.5 is accepted and 500 is not.
            if (! readNumber (words[2], x) || ! readNumber (words[3], y) || x < 0.0 || y < 0.0 || x >= size || y >= size)
                return fail ("click " + words[2] + " " + words[3] + " is not a pixel of the " + juce::String (size) + " x " + juce::String (size) + " editor");

            action.kind = Kind::click;
            action.x = (float) x;
            action.y = (float) y;
        }
        else if (verb == "note")
        {
            if (! readInteger (words[2], 0, 127, action.number))
                return fail ("note number " + words[2] + " is not 0 to 127");

            if (! readInteger (words[3], 0, 127, action.velocity))
                return fail ("velocity " + words[3] + " is not 0 to 127");

            action.kind = Kind::note;
        }
        else if (verb == "cc")
        {
            if (! readInteger (words[2], 0, 127, action.number))
                return fail ("controller value " + words[2] + " is not 0 to 127");

            action.kind = Kind::controller;
        }
        else if (verb == "tempo")
        {
            // The order matters: readNumber() fills in the tempo that isUsable() then judges.
            if (! readNumber (words[2], action.beatsPerMinute) || ! TempoMap::isUsable (action.beatsPerMinute))
                return fail ("tempo " + words[2] + " is not 10 to 999 beats a minute");

            action.kind = Kind::tempo;
        }
        else if (verb == "length")
        {
            if (! readInteger (words[2], NoteLength::shortestMilliseconds, NoteLength::longestMilliseconds, action.number))
                return fail ("length " + words[2] + " is not " + juce::String (NoteLength::shortestMilliseconds) + " to " + juce::String (NoteLength::longestMilliseconds) + " milliseconds");

            action.kind = Kind::length;
        }
        else if (verb == "key" || verb == "scale" || verb == "root" || verb == "dynamics")
        {
            // The actions that take one word of a list, and the kind each makes.
            static const std::map<juce::String, std::pair<const juce::StringArray*, Kind>> named {
                { "key", { &keys, Kind::key } },
                { "scale", { &scales, Kind::scale } },
                { "root", { &roots, Kind::root } },
                { "dynamics", { &dynamics, Kind::dynamics } },
            };

            // at() finds an entry because the condition above admits just the four verbs in the
            // map; a verb added there needs an entry here.
            const auto& [allowed, kind] = named.at (verb);
            // Only keys ignore case: "key r" is read as R, while "root f#" does not match F#.
            const auto value = verb == "key" ? words[2].toUpperCase() : words[2];

            if (arguments != 1 || ! allowed->contains (value))
                return fail (verb + " takes one of " + allowed->joinIntoString (" ") + (arguments >= 1 ? ", not '" + words[2] + "'" : juce::String()));

            action.kind = kind;
            action.name = value;
        }
        else
        {
            return fail (verb.isEmpty() ? "a time with no action" : "unknown action '" + verb + "'");
        }

        script.actions.push_back (action);
    }

    // Text without any action is no fault: the list is empty and the outcome stays ok.
    return script;
}
