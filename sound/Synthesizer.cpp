#include "Synthesizer.h"

#include <cmath>
#include <cstring>
#include <fluidsynth.h>
#include <glib.h>
#include <music/MidiChannels.h>
#include <mutex>

namespace
{
// The synthesizer's log belongs to the whole process and would print on standard error, from the
// audio thread too. The first error of a font being loaded is kept, to say why it failed; every
// other message is dropped.
thread_local juce::String* loadErrors = nullptr;

void keepLoadError (int level, const char* message, void*)
{
    if (loadErrors != nullptr && loadErrors->isEmpty() && (level == FLUID_PANIC || level == FLUID_ERR))
        *loadErrors = juce::String (message).trim();
}

void dropGLibMessage (const gchar*, GLogLevelFlags, const gchar*, gpointer) {}

void routeSynthesizerLog()
{
    static std::once_flag routed;
    std::call_once (routed, []
                    {
        for (auto level = 0; level < LAST_LOG_LEVEL; ++level)
            fluid_set_log_function (level, keepLoadError, nullptr); });
}

/** While a font loads: its errors are collected, and GLib's default log, through which the
    fallback loader (libinstpatch) reports a file it cannot read either, is silent. */
class CollectedLoadErrors final
{
public:
    explicit CollectedLoadErrors (juce::String& into)
        : previousHandler (g_log_set_default_handler (dropGLibMessage, nullptr))
    {
        loadErrors = &into;
    }

    ~CollectedLoadErrors()
    {
        loadErrors = nullptr;
        g_log_set_default_handler (previousHandler, nullptr);
    }

private:
    GLogFunc previousHandler;

    JUCE_DECLARE_NON_COPYABLE (CollectedLoadErrors)
};

juce::uint32 littleEndian32 (const char* bytes) noexcept
{
    return juce::ByteOrder::littleEndianInt (bytes);
}
} // namespace

struct Synthesizer::Engine
{
    fluid_settings_t* settings = new_fluid_settings();
    fluid_synth_t* synth = nullptr;

    ~Engine()
    {
        if (synth != nullptr)
            delete_fluid_synth (synth);

        delete_fluid_settings (settings);
    }
};

juce::Result Synthesizer::checkSoundFont (const juce::File& file)
{
    if (file.isDirectory())
        return juce::Result::fail ("it is a folder");

    if (! file.existsAsFile())
        return juce::Result::fail ("no such file");

    juce::FileInputStream stream (file);

    if (! stream.openedOk())
        return juce::Result::fail ("cannot be read (" + stream.getStatus().getErrorMessage() + ")");

    // A SoundFont 2 file is one RIFF chunk of form "sfbk" that fills the whole file.
    char header[12] = {};

    if (stream.read (header, sizeof (header)) != (int) sizeof (header) || std::memcmp (header, "RIFF", 4) != 0 || std::memcmp (header + 8, "sfbk", 4) != 0)
        return juce::Result::fail ("not a SoundFont 2 file");

    const auto declared = (juce::int64) littleEndian32 (header + 4) + 8;

    if (declared != file.getSize())
        return juce::Result::fail ("cut short or damaged: its header counts " + juce::String (declared) + " bytes, the file has " + juce::String (file.getSize()));

    return juce::Result::ok();
}

std::unique_ptr<Synthesizer> Synthesizer::create (const Settings& settings, juce::Result& loaded)
{
    const auto refuse = [&loaded] (const juce::String& reason)
    {
        loaded = juce::Result::fail (reason);
        return std::unique_ptr<Synthesizer>();
    };

    loaded = juce::Result::ok();

    if (settings.program < 0 || settings.program > 127)
        return refuse ("program " + juce::String (settings.program) + " is not 0 to 127");

    if (! (settings.sampleRate >= lowestSampleRate && settings.sampleRate <= highestSampleRate))
    {
        const auto rate = settings.sampleRate == std::floor (settings.sampleRate) && std::abs (settings.sampleRate) < 1.0e15 ? juce::String ((juce::int64) settings.sampleRate) : juce::String (settings.sampleRate);
        return refuse ("a rate of " + rate + " Hz is not " + juce::String ((int) lowestSampleRate) + " to " + juce::String ((int) highestSampleRate));
    }

    const auto path = settings.soundFont.getFullPathName();

    if (const auto font = checkSoundFont (settings.soundFont); font.failed())
        return refuse (path + ": " + font.getErrorMessage());

    routeSynthesizerLog();
    auto engine = std::make_unique<Engine>();
    fluid_settings_setnum (engine->settings, "synth.sample-rate", settings.sampleRate);
    // The same events give the same samples: one thread renders (extra threads may sum voices in
    // another order), and the effects, which would blur every hit, are off.
    fluid_settings_setint (engine->settings, "synth.cpu-cores", 1);
    fluid_settings_setint (engine->settings, "synth.reverb.active", 0);
    fluid_settings_setint (engine->settings, "synth.chorus.active", 0);
    // One thread at a time calls it, so it needs no lock of its own, which the audio thread would take.
    fluid_settings_setint (engine->settings, "synth.threadsafe-api", 0);
    engine->synth = new_fluid_synth (engine->settings);

    if (engine->synth == nullptr)
        return refuse ("the synthesizer could not start");

    juce::String loadError;
    int fontId = FLUID_FAILED;

    {
        const CollectedLoadErrors collecting (loadError);
        fontId = fluid_synth_sfload (engine->synth, path.toRawUTF8(), 1);
    }

    if (fontId == FLUID_FAILED)
        return refuse (path + ": not a usable sound font" + (loadError.isNotEmpty() ? " (" + loadError + ")" : juce::String()));

    // Every channel takes the program; the tenth stays a drum kit, as General MIDI has it.
    for (auto channel = 0; channel < MidiChannels::last; ++channel)
        if (fluid_synth_program_change (engine->synth, channel, settings.program) != FLUID_OK && channel == 0)
            return refuse (path + " has no program " + juce::String (settings.program));

    return std::unique_ptr<Synthesizer> (new Synthesizer (settings, std::move (engine)));
}

Synthesizer::Synthesizer (const Settings& chosen, std::unique_ptr<Engine> engineToUse)
    : settings (chosen)
    , engine (std::move (engineToUse))
{
}

Synthesizer::~Synthesizer() = default;

void Synthesizer::play (const juce::uint8* bytes) noexcept
{
    const auto channel = bytes[0] & 0x0F;
    const auto key = bytes[1] & 0x7F;

    switch (bytes[0] & 0xF0)
    {
        case 0x90:
            // A velocity of 0 makes it a Note Off, as for any MIDI receiver.
            fluid_synth_noteon (engine->synth, channel, key, bytes[2] & 0x7F);
            break;
        case 0x80:
            fluid_synth_noteoff (engine->synth, channel, key);
            break;
        case 0xB0:
            // The controllers that end a channel's notes: All Sound Off and All Notes Off.
            if (key == 120)
                fluid_synth_all_sounds_off (engine->synth, channel);
            else if (key == 123)
                fluid_synth_all_notes_off (engine->synth, channel);

            break;
        default:
            break;
    }
}

void Synthesizer::silence() noexcept
{
    fluid_synth_all_sounds_off (engine->synth, -1);

    // The synthesizer renders whole blocks and hands out the rest of the last one at the next
    // call: that rest, rendered before the voices stopped, is dropped.
    if (const auto rest = (int) ((blockFrames - renderedFrames % blockFrames) % blockFrames); rest > 0)
    {
        float discarded[2][blockFrames];
        fluid_synth_write_float (engine->synth, rest, discarded[0], 0, 1, discarded[1], 0, 1);
        renderedFrames += rest;
    }
}

void Synthesizer::render (float* left, float* right, int numFrames, const TimedMessage* messages, int numMessages) noexcept
{
    auto done = 0;
    renderedFrames += numFrames;

    for (auto i = 0; i < numMessages; ++i)
    {
        const auto frame = juce::jlimit (done, numFrames, messages[i].frame);

        if (frame > done)
            fluid_synth_write_float (engine->synth, frame - done, left, done, 1, right, done, 1);

        done = frame;
        play (messages[i].bytes);
    }

    if (numFrames > done)
        fluid_synth_write_float (engine->synth, numFrames - done, left, done, 1, right, done, 1);
}

int Synthesizer::getNumSoundingVoices() const noexcept
{
    return fluid_synth_get_active_voice_count (engine->synth);
}
