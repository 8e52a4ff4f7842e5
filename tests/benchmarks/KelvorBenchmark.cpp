// Prints the instrument's performance figures: what one world tick costs on the stock and the tuned
// engine side by side, with the engine's own profile of its step; then one paint, one note sent, a
// burst of MIDI input, the recording and the renderer, and, when scripts/benchmark.sh measured
// them, start-up time and peak memory. The feedback loop (an output patched back into an input)
// and the tick against the number of balls run in processes of their own.
//
//   KelvorBenchmark --stock-figures FILE [--images FOLDER] [--startup MEDIAN_MS P99_MS] [--peak-memory KB]
//   KelvorBenchmark --engine-figures            (one tab-separated line per engine scene)
//   KelvorBenchmark --scene BALLS RAD_PER_S    (one engine scene's figures)
//   KelvorBenchmark --ball-counts               (the tick with 1,000 to 2,000 balls: the ball limit's figures)
//   KelvorBenchmark --measure-peak-memory       (prints the peak resident memory at the ball limit)
//   KelvorBenchmark --files-only                (only the recording's and the renderer's figures)
//   KelvorBenchmark --feedback-loop [--limit N] (the feedback-loop measurement, at the ball limit or N)
//   KelvorBenchmark --plugin-blocks             (the plug-in's processBlock in real time, 100 and 1,000 balls, with automation; its project saved and loaded)
//   KelvorBenchmark --built-in-sound            (the standalone's audio callback in real time, 1,000 balls)
//   KelvorBenchmark --scenes                    (the standalone's scene saved, loaded, undone, 1,000 balls)
// KelvorBenchmarkStock is the same program on the engine as the framework ships it.

#include <files/WholeFile.h>
#include <helpers/LoopbackAudio.h>
#include <helpers/LoopbackMidi.h>
#include <helpers/MessageLoop.h>
#include <helpers/ProcessStatus.h>
#include <helpers/ScriptedPlayHead.h>
#include <music/NoteMessages.h>
#include <plugin/HostedProcessor.h>
#include <render/Renderer.h>
#include <sound/SoundFile.h>
#include <standalone/BuiltInSound.h>
#include <standalone/NoteRecorder.h>
#include <standalone/PluginProcessor.h>
#include <standalone/SystemMidiDevices.h>
#include <standalone/TimedMidiSender.h>
#include <ui/PluginEditor.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <map>
#include <thread>

namespace
{
using Clock = std::chrono::steady_clock;
constexpr double tickBudgetMs = 60.0;

double millisecondsSince (Clock::time_point start)
{
    return std::chrono::duration<double, std::milli> (Clock::now() - start).count();
}

/** How long each of count calls of step takes, in milliseconds. */
template <typename Step>
std::vector<double> timeEach (int count, Step&& step)
{
    std::vector<double> durations;

    for (auto i = 0; i < count; ++i)
    {
        const auto start = Clock::now();
        step();
        durations.push_back (millisecondsSince (start));
    }

    return durations;
}

struct Summary
{
    double median, p99;
};

Summary summarise (std::vector<double> samples)
{
    std::sort (samples.begin(), samples.end());
    const auto at = [&] (double fraction)
    { return samples[std::min (samples.size() - 1, (size_t) (fraction * (double) samples.size()))]; };
    return { at (0.5), at (0.99) };
}

std::string fixed (double value, int decimals)
{
    std::ostringstream text;
    text << std::fixed << std::setprecision (decimals) << value;
    return text.str();
}

void printRow (const std::string& figure, Summary summary, const std::string& unit, int decimals)
{
    std::cout << "| " << std::left << std::setw (62) << figure << " | " << std::right << std::setw (9) << fixed (summary.median, decimals)
              << " | " << std::setw (9) << fixed (summary.p99, decimals) << " | " << std::left << std::setw (4) << unit << " |" << std::endl;
}

/** An editor with an output open, its balls fallen and gathered in the polygon, then turning. */
/** Drops the balls, lets them settle at rest (which costs every engine far less than settling
    turning), then sets the polygon turning for a while. */
void fillAndSettle (Physics::KelvorWorld& world, int numBalls, float angularVelocity, int settlingTicks, int turningTicks)
{
    for (auto i = 0; i < numBalls; ++i)
        world.spawnBall (36 + i % 48, (float) (i % 127));

    for (auto i = 0; i < settlingTicks; ++i)
        world.tick();

    world.getPolygon().body->SetAngularVelocity (angularVelocity);

    for (auto i = 0; i < turningTicks; ++i)
        world.tick();
}

/** The standalone's window and instrument with an output open, its balls fallen and gathered in
    the polygon, then turning; ticked by hand, as its clock would. */
struct Scene
{
    LoopbackMidi midi;
    KelvorAudioProcessor processor { midi };
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    StandaloneInstrument* instrument = nullptr;

    Scene (int numBalls, float angularVelocity, int settlingTicks, int turningTicks = 0)
    {
        midi.addOutput ("Benchmark synth", "synth");
        editor.reset (processor.createEditorIfNeeded());
        instrument = processor.getInstrument();
        instrument->setMidiOutput ("synth");
        instrument->getTimer().stopTimer();

        auto& world = instrument->getWorld();
        // The ball limit's own measurement goes past it.
        world.setBallLimit (std::max (world.getBallLimit(), (size_t) numBalls));
        fillAndSettle (world, numBalls, angularVelocity, settlingTicks, turningTicks);
    }

    ~Scene() { editor.reset(); }

    Physics::KelvorWorld& world() { return instrument->getWorld(); }

    /** One tick of the window's clock: the world's, then the repaint request. */
    void tick() { instrument->tick(); }
};

constexpr float quarterTurnPerSecond = 1.5707964f;
constexpr float fullTurnPerSecond = 6.2831855f;

struct EngineScene
{
    int balls;
    float angularVelocity;
    const char* spin;
};

// The 1,000-ball scenes are the polygon at its ball limit.
static_assert (Physics::KelvorWorld::maxBalls == 1000, "the scenes below measure the polygon at its limit");

const EngineScene engineScenes[] = {
    { 100, 0.0f, "at rest" },
    { 100, quarterTurnPerSecond, "turning at pi/2 rad/s" },
    { 300, 0.0f, "at rest" },
    { 300, quarterTurnPerSecond, "turning at pi/2 rad/s" },
    { 300, fullTurnPerSecond, "turning at 2 pi rad/s" },
    { 1000, 0.0f, "at rest" },
    { 1000, quarterTurnPerSecond, "turning at pi/2 rad/s" },
    { 1000, fullTurnPerSecond, "turning at 2 pi rad/s" },
};

std::string describe (const EngineScene& scene)
{
    return std::to_string (scene.balls) + " balls, " + scene.spin;
}

/** One engine scene's figures: the whole tick, and the engine's own profile of its step. */
struct EngineFigures
{
    Summary tick, collide, solve, timeOfImpact, contacts;
};

EngineFigures measureEngineScene (const EngineScene& engineScene, const juce::File& imageFolder, size_t* ballsLeft = nullptr)
{
    const auto crowded = engineScene.balls >= 1000;
    const auto ticks = crowded ? 30 : 200;
    Scene scene (engineScene.balls, engineScene.angularVelocity, crowded ? 150 : 250, engineScene.angularVelocity > 0.0f ? 50 : 0);
    auto& world = scene.world();

    std::vector<double> total, collide, solve, timeOfImpact, contacts;

    for (auto i = 0; i < ticks; ++i)
    {
        const auto start = Clock::now();
        scene.tick();
        total.push_back (millisecondsSince (start));

        const auto& profile = world.getPhysicsWorld().GetProfile();
        collide.push_back (profile.collide);
        solve.push_back (profile.solve);
        timeOfImpact.push_back (profile.solveTOI);
        contacts.push_back (world.getPhysicsWorld().GetContactCount());
    }

    if (ballsLeft != nullptr)
        *ballsLeft = world.getBalls().size();

    if (imageFolder != juce::File())
    {
        juce::Image image (juce::Image::RGB, 500, 500, true);
        juce::Graphics g (image);
        scene.editor->paintEntireComponent (g, false);
        const auto file = imageFolder.getChildFile ("balls-" + juce::String (engineScene.balls) + "-" + juce::String (engineScene.angularVelocity, 2) + ".png");
        file.deleteFile();
        juce::FileOutputStream stream (file);
        juce::PNGImageFormat().writeImageToStream (image, stream);
    }

    return { summarise (total), summarise (collide), summarise (solve), summarise (timeOfImpact), summarise (contacts) };
}

/** Prints every engine scene as a tab-separated line, for the comparison made by the other engine's run. */
void printEngineFigures()
{
    for (const auto& scene : engineScenes)
    {
        const auto figures = measureEngineScene (scene, {});
        std::cout << describe (scene) << '\t' << figures.tick.median << '\t' << figures.tick.p99 << '\t' << figures.collide.median << '\t'
                  << figures.solve.median << '\t' << figures.timeOfImpact.median << '\t' << figures.contacts.median << std::endl;
    }
}

/** The stock engine's figures, as printEngineFigures wrote them, by scene. */
std::map<std::string, std::vector<double>> readEngineFigures (const juce::File& file)
{
    std::map<std::string, std::vector<double>> figures;

    for (const auto& line : juce::StringArray::fromLines (file.loadFileAsString()))
    {
        auto fields = juce::StringArray::fromTokens (line, "\t", {});

        if (fields.size() < 7)
            continue;

        auto& values = figures[fields[0].toStdString()];

        for (auto i = 1; i < fields.size(); ++i)
            values.push_back (fields[i].getDoubleValue());
    }

    return figures;
}

/** The whole tick on both engines side by side, then where the tuned engine's step goes. */
void compareEngines (const juce::File& stockFigures, const juce::File& imageFolder)
{
    const auto stock = readEngineFigures (stockFigures);

    std::cout << "| Tick (median / p99, ms) | Stock engine | Tuned engine | Stock / tuned | Of the 60 ms tick |\n|---|---:|---:|---:|---:|\n";
    std::vector<std::pair<std::string, EngineFigures>> tuned;

    for (const auto& scene : engineScenes)
    {
        const auto figures = measureEngineScene (scene, imageFolder);
        tuned.emplace_back (describe (scene), figures);
        const auto found = stock.find (describe (scene));
        const auto hasStock = found != stock.end();

        std::cout << "| " << std::left << std::setw (40) << describe (scene) << " | " << std::right << std::setw (19)
                  << (hasStock ? fixed (found->second[0], 2) + " / " + fixed (found->second[1], 2) : std::string ("not measured")) << " | " << std::setw (15)
                  << fixed (figures.tick.median, 2) + " / " + fixed (figures.tick.p99, 2) << " | " << std::setw (8)
                  << (hasStock ? fixed (found->second[0] / figures.tick.median, 1) + " x" : std::string ("")) << " | " << std::setw (7)
                  << fixed (figures.tick.median / tickBudgetMs * 100.0, 1) + " %"
                  << " |" << std::endl;
    }

    std::cout << "\nWhere the step goes (medians; the engine's own profile: collide = contact updates, solve = islands and broad phase, "
                 "TOI = continuous collision)\n| Scene | Engine | Collide (ms) | Solve (ms) | TOI (ms) | Contacts |\n|---|---|---:|---:|---:|---:|\n";

    for (const auto& [name, figures] : tuned)
    {
        if (const auto found = stock.find (name); found != stock.end())
            std::cout << "| " << name << " | stock | " << fixed (found->second[2], 2) << " | " << fixed (found->second[3], 2) << " | "
                      << fixed (found->second[4], 2) << " | " << fixed (found->second[5], 0) << " |" << std::endl;

        std::cout << "| " << name << " | tuned | " << fixed (figures.collide.median, 2) << " | " << fixed (figures.solve.median, 2) << " | "
                  << fixed (figures.timeOfImpact.median, 2) << " | " << fixed (figures.contacts.median, 0) << " |" << std::endl;
    }
}

/** The ball limit's measurement: the whole tick with the triangle full, turning at pi/2 rad/s. */
void sweepBallCounts()
{
    std::cout << "| Balls, turning at pi/2 rad/s | Tick median (ms) | Tick p99 (ms) | Slowest of 300 (ms) |\n|---:|---:|---:|---:|\n";

    for (const auto balls : { 1000, 1250, 1500, 1750, 2000 })
    {
        Scene scene (balls, quarterTurnPerSecond, 150, 50);
        const auto total = timeEach (300, [&scene]
                                     { scene.tick(); });

        const auto summary = summarise (total);
        std::cout << "| " << balls << " | " << fixed (summary.median, 2) << " | " << fixed (summary.p99, 2) << " | "
                  << fixed (*std::max_element (total.begin(), total.end()), 2) << " |" << std::endl;
    }
}

void measurePaint()
{
    for (const auto balls : { 100, 300, 1000 })
    {
        Scene scene (balls, quarterTurnPerSecond, balls >= 1000 ? 150 : 250, 50);
        juce::Image image (juce::Image::RGB, 500, 500, true);

        // The first paint of a process loads the font; it is not what a running instrument pays.
        {
            juce::Graphics g (image);
            scene.editor->paintEntireComponent (g, false);
        }

        std::vector<double> paint;

        for (auto i = 0; i < 50; ++i)
        {
            juce::Graphics g (image);
            const auto start = Clock::now();
            scene.editor->paintEntireComponent (g, false);
            paint.push_back (millisecondsSince (start));
        }

        printRow ("Paint of the 500 x 500 editor, " + std::to_string (balls) + " balls turning", summarise (paint), "ms", 2);
    }
}

void measureNoteSending()
{
    Scene scene (0, 0.0f, 0);
    std::vector<double> microseconds;

    for (auto i = 0; i < 20000; ++i)
    {
        const auto start = Clock::now();
        scene.instrument->sendNoteOnMessage (36 + i % 48, 100.0f);
        microseconds.push_back (millisecondsSince (start) * 1000.0);
    }

    printRow ("sendNoteOnMessage, output open (20,000 calls)", summarise (microseconds), "us", 2);
}

void measureDeviceFollowing()
{
    // The instrument's own share of a look at the devices: the system's listing comes on top
    // (on a real sequencer, a walk over its clients and ports).
    for (const auto devices : { 4, 100 })
    {
        Scene scene (0, 0.0f, 0);

        for (auto i = 0; i < devices; ++i)
            scene.midi.addOutput ("Port " + juce::String (i), "port-" + juce::String (i));

        scene.instrument->followDevices();
        const auto looks = timeEach (2000, [&]
                                     { scene.instrument->followDevices(); });
        printRow ("Following the devices: one look, " + std::to_string (devices + 1) + " outputs listed (loopback)", summarise (looks), "ms", 3);
    }
}

/** On the system's own sequencer (run in the virtual machine by tests/vm/benchmark_guest.sh): a whole
    look, listing included, beside the instrument's share of it on the loopback with as many ports. */
void measureSystemDeviceFollowing()
{
    LoopbackMidi loopback;
    KelvorAudioProcessor onSystem { SystemMidiDevices::getInstance() };
    KelvorAudioProcessor onLoopback { loopback };
    const std::unique_ptr<juce::AudioProcessorEditor> systemEditor (onSystem.createEditorIfNeeded());
    const std::unique_ptr<juce::AudioProcessorEditor> loopbackEditor (onLoopback.createEditorIfNeeded());
    const auto outputs = SystemMidiDevices::getInstance().getAvailableOutputs();
    const auto inputs = SystemMidiDevices::getInstance().getAvailableInputs();

    for (const auto& output : outputs)
        loopback.addOutput (output.name, output.identifier);

    for (const auto& input : inputs)
        loopback.addInput (input.name, input.identifier);

    const auto label = std::to_string (outputs.size()) + " outputs and " + std::to_string (inputs.size()) + " inputs";
    const auto systemLooks = timeEach (500, [&]
                                       { onSystem.getInstrument()->followDevices(); });
    const auto loopbackLooks = timeEach (500, [&]
                                         { onLoopback.getInstrument()->followDevices(); });
    // With a port of its own open, the framework keeps its sequencer client between listings.
    onSystem.getInstrument()->setMidiOutput (OwnPort::identifier);
    const auto looksWithPortOpen = timeEach (500, [&]
                                             { onSystem.getInstrument()->followDevices(); });
    printRow ("Following the devices: one look, " + label + " (ALSA sequencer)", summarise (systemLooks), "ms", 3);
    printRow ("The same, with the own output port open (ALSA sequencer)", summarise (looksWithPortOpen), "ms", 3);
    printRow ("The same, on the loopback", summarise (loopbackLooks), "ms", 3);
}

void measureLateNoteOffs()
{
    // After a stall: a note whose Note Off fell due 300 ms ago, which the framework's own thread
    // (200 ms at most) would have dropped, goes out as soon as the sender sees it.
    std::mutex lock;
    std::condition_variable sent;
    double noteOffSentMs = 0.0;
    TimedMidiSender sender ([&] (const juce::MidiMessage& message)
                            {
        if (! message.isNoteOff())
            return;

        const std::lock_guard<std::mutex> guard (lock);
        noteOffSentMs = juce::Time::getMillisecondCounterHiRes();
        sent.notify_all(); });
    std::vector<double> lateness;

    for (auto i = 0; i < 500; ++i)
    {
        std::unique_lock<std::mutex> guard (lock);
        noteOffSentMs = 0.0;
        const auto queuedMs = juce::Time::getMillisecondCounterHiRes();
        sender.queue (NoteMessages::make (1, 60, 100.0f), queuedMs - 400.0, NoteMessages::sampleRate);
        sent.wait_for (guard, std::chrono::seconds (10), [&]
                       { return noteOffSentMs > 0.0; });
        lateness.push_back (noteOffSentMs - queuedMs);
    }

    printRow ("A Note Off 300 ms overdue after a 0.4 s stall: sent after (500)", summarise (lateness), "ms", 3);
}

void measureInputBurst()
{
    Scene scene (0, 0.0f, 0);
    auto& instrument = *scene.instrument;
    std::vector<double> updates, holds;

    for (auto run = 0; run < 20; ++run)
    {
        // The input thread's side: each message is appended under the lock and the update triggered.
        std::thread input ([&]
                           {
            for (auto i = 0; i < 10000; ++i)
            {
                const auto message = i % 2 == 0 ? juce::MidiMessage::noteOn (1, 36 + i % 48, (juce::uint8) (1 + i % 126))
                                                 : juce::MidiMessage::controllerEvent (1, 7, i % 128);
                const auto start = Clock::now();
                instrument.handleIncomingMidiMessage (nullptr, message);
                holds.push_back (millisecondsSince (start) * 1000.0);
            } });
        input.join();

        const auto start = Clock::now();
        instrument.handleAsyncUpdate();
        updates.push_back (millisecondsSince (start));

        // Clearing the 5,000 new balls is not part of the update.
        instrument.getWorld().createPolygon (3);
    }

    printRow ("handleAsyncUpdate, burst of 10,000 (5,000 Note On, 5,000 CC)", summarise (updates), "ms", 2);
    printRow ("Input thread per message (lock, append, trigger), 200,000", summarise (holds), "us", 3);
}

/** The recording's cost: what playing a note costs the message thread, and the background
    update of the file once it holds an hour of notes at 100 a second, and whether an update
    running at the same time makes playing a note wait. */
void measureRecording()
{
    const juce::TemporaryFile file (".mid");
    NoteRecorder recorder (file.getFile());
    const auto notesInAnHour = 100 * 3600;

    // A tick every 60 ms, six notes a tick: 100 notes a second.
    for (auto i = 0; i < notesInAnHour; ++i)
    {
        if (i % 6 == 0)
            recorder.tickStarted();

        recorder.record (1, 36 + i % 48, 100.0f);
    }

    std::vector<double> updates;
    auto written = juce::Result::ok();

    for (auto i = 0; i < 5; ++i)
    {
        const auto updateStart = Clock::now();
        written = recorder.update();
        updates.push_back (millisecondsSince (updateStart));
        // Each update after the first has a few seconds' notes more, as it would while playing.
        for (auto j = 0; j < 500; ++j)
        {
            if (j % 6 == 0)
                recorder.tickStarted();

            recorder.record (1, 60, 100.0f);
        }
    }

    if (written.failed())
        std::cout << "| The recording could not be written: " << written.getErrorMessage() << " |" << std::endl;

    // Notes played while the file is being brought up to date on another thread.
    std::atomic<bool> updating { true };
    std::thread writer ([&]
                        {
        while (updating)
            recorder.update(); });
    std::vector<double> records;

    for (auto i = 0; i < 20000; ++i)
    {
        if (i % 6 == 0)
            recorder.tickStarted();

        const auto recordStart = Clock::now();
        recorder.record (1, 60, 100.0f);
        records.push_back (millisecondsSince (recordStart) * 1000.0);

        if (i % 100 == 0)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }

    updating = false;
    writer.join();

    printRow ("Recording: one note played, while the file is written (20,000)", summarise (records), "us", 2);
    printRow ("Recording: background update of an hour at 100 notes a second", summarise (updates), "ms", 0);
    std::cout << "| " << std::left << std::setw (62) << "Recording: size of that hour's file"
              << " | " << std::right << std::setw (9)
              << fixed ((double) file.getFile().getSize() / 1.0e6, 1) << " |           | MB   |" << std::endl;
}

/** The script of the renderer's figures: 100 balls turning a quarter turn a second. */
RenderScript hundredBallsTurning()
{
    juce::String text ("0 key R\n0 key R\n");

    for (auto i = 0; i < 100; ++i)
        text << "0 note " << (36 + i % 48) << " " << (1 + i % 126) << "\n";

    return RenderScript::parse (text);
}

/** How fast the renderer plays 100 balls turning a quarter turn a second into a MIDI file (ten
    minutes), and through the built-in sound into WAV and FLAC files (one minute: every ball sounds
    several times a second, hundreds of voices at once): the whole of kelvor-render's work but
    reading the script. */
void measureRendering()
{
    const auto script = hundredBallsTurning();

    for (const auto* extension : { ".mid", ".wav", ".flac" })
    {
        const juce::TemporaryFile file (extension);
        const auto seconds = juce::String (extension) == ".mid" ? 600.0 : 60.0;
        std::vector<double> speeds;
        auto notes = 0;

        for (auto run = 0; run < 3; ++run)
        {
            const auto start = Clock::now();
            Renderer renderer (1, 1);
            renderer.render (script, seconds);
            auto written = juce::Result::ok();

            if (SoundFile::isAudioFile (file.getFile()))
            {
                auto loaded = juce::Result::ok();
                auto synthesizer = Synthesizer::create ({}, loaded);

                if (synthesizer == nullptr)
                {
                    std::cout << "| The built-in sound cannot play: " << loaded.getErrorMessage() << " |" << std::endl;
                    return;
                }

                written = WholeFile::write (file.getFile(), [&] (juce::OutputStream& stream)
                                            { return SoundFile::write (renderer.getPerformance().toMidiFile(), *synthesizer, seconds, file.getFile(), stream); });
            }
            else
            {
                written = renderer.getPerformance().writeTo (file.getFile());
            }

            speeds.push_back (seconds * 1000.0 / millisecondsSince (start));
            notes = (int) SoundFile::notesOf (renderer.getPerformance().toMidiFile(), Synthesizer::defaultSampleRate).size() / 2;

            if (written.failed())
                std::cout << "| The file could not be written: " << written.getErrorMessage() << " |" << std::endl;
        }

        printRow ("Render: " + std::to_string ((int) seconds / 60) + " min, 100 balls at pi/2 rad/s, " + std::to_string ((int) (notes / seconds)) + " notes/s, to " + juce::String (extension).substring (1).toUpperCase().toStdString() + " (x real time)",
                  summarise (speeds),
                  "x",
                  0);
    }
}

/** The standalone's built-in sound in real time: the window's ticks on this thread every 60 ms,
    the world full (1,000 balls) and turning a quarter turn a second, and an audio thread asking
    the device manager for a block of 48 kHz stereo every block's duration, as a sound card would.
    Each block's cost is its callback's: the queue emptied, the notes scheduled, the synthesizer
    rendering every voice that sounds. */
void measureBuiltInSound()
{
    constexpr double rate = 48000.0;
    constexpr double seconds = 20.0;

    std::cout << "\n| Built-in sound, 48 kHz, 1,000 balls at pi/2 rad/s, " << seconds
              << " s in real time | Block (ms) | Callback median (ms) | p99 (ms) | Worst (ms) | Worst / block | Tick median / worst (ms) |\n"
              << "|---|---:|---:|---:|---:|---:|---:|\n";

    for (const auto blockSize : { 256, 1024 })
    {
        const auto blockMs = 1000.0 * blockSize / rate;
        juce::AudioDeviceManager audioDevices;
        LoopbackAudio::openIn (audioDevices, rate, blockSize);
        juce::PropertySet settings;
        Scene scene ((int) Physics::KelvorWorld::maxBalls, quarterTurnPerSecond, 150, 50);
        scene.processor.attachToHost (audioDevices, &settings);
        scene.instrument->setMidiOutput (BuiltInSound::identifier);
        auto* device = LoopbackAudio::deviceOf (audioDevices);

        std::atomic<bool> playing { true };
        std::vector<double> costs;
        costs.reserve ((size_t) (seconds * rate / blockSize) + 100);
        std::thread audioThread ([&]
                                 {
            const auto period = std::chrono::duration_cast<Clock::duration> (std::chrono::duration<double, std::milli> (blockMs));
            auto due = Clock::now();

            while (playing)
            {
                const auto start = Clock::now();
                device->play (blockSize);
                costs.push_back (millisecondsSince (start));
                due += period;
                std::this_thread::sleep_until (due);
            } });

        // The window's clock: a tick every 60 ms.
        std::vector<double> ticks;
        const auto start = Clock::now();

        for (auto tick = 0; millisecondsSince (start) < seconds * 1000.0; ++tick)
        {
            std::this_thread::sleep_until (start + std::chrono::duration_cast<Clock::duration> (std::chrono::duration<double, std::milli> (tick * tickBudgetMs)));
            const auto tickStart = Clock::now();
            scene.tick();
            ticks.push_back (millisecondsSince (tickStart));
        }

        playing = false;
        audioThread.join();

        const auto block = summarise (costs);
        const auto worst = *std::max_element (costs.begin(), costs.end());
        const auto tick = summarise (ticks);
        std::cout << "| Blocks of " << blockSize << " frames | " << fixed (blockMs, 2) << " | " << fixed (block.median, 3) << " | " << fixed (block.p99, 3) << " | "
                  << fixed (worst, 3) << " | " << fixed (100.0 * worst / blockMs, 0) << " % | " << fixed (tick.median, 1) << " / "
                  << fixed (*std::max_element (ticks.begin(), ticks.end()), 1) << " |" << std::endl;
    }
}

long measurePeakMemory()
{
    Scene scene ((int) Physics::KelvorWorld::maxBalls, quarterTurnPerSecond, 150, 50);
    juce::Image image (juce::Image::RGB, 500, 500, true);
    juce::Graphics g (image);
    scene.editor->paintEntireComponent (g, false);
    return processStatusKilobytes ("VmHWM");
}

/** An output patched straight back into the input: every note that sounds drops another ball,
    until the ball limit (or another, to measure the limit itself) holds the count. Runs for 30
    seconds of real ticks. */
void measureFeedbackLoop (size_t limit)
{
    LoopbackMidi midi;
    midi.addOutput ("Patch out", "loop-out");
    midi.addInput ("Patch in", "loop-in");
    midi.connectOutputToInput ("loop-out", "loop-in");

    KelvorAudioProcessor processor (midi);
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
    auto& instrument = *processor.getInstrument();
    instrument.setMidiOutput ("loop-out");
    instrument.setMidiInput ("loop-in");
    auto& world = instrument.getWorld();

    // Ticks every 60 ms as the clock would, with the message loop delivering the echoes between them.
    instrument.getTimer().stopTimer();
    world.setBallLimit (limit);
    world.spawnBall (60, 100.0f);

    std::cout << "\nFeedback loop: output patched into input, channel 1 to channel 1, one ball to start, 30 s\n"
              << "| seconds | balls | slowest tick in the last period (ms) | resident memory (MB) |\n|---:|---:|---:|---:|\n";

    const auto start = Clock::now();
    auto nextReport = 0.0;
    auto slowestInPeriod = 0.0;
    auto reachedLimitAt = -1.0;
    long memoryAtLimit = -1;
    std::vector<double> ticksAtLimit;
    long notesAtLimit = 0;

    for (auto tick = 0; millisecondsSince (start) < 30000.0; ++tick)
    {
        const auto due = tick * tickBudgetMs;
        const auto wait = due - millisecondsSince (start);
        runMessageLoopFor (std::max (1, (int) wait));

        const auto tickStart = Clock::now();
        instrument.tick();
        const auto tickMs = millisecondsSince (tickStart);
        const auto seconds = millisecondsSince (start) / 1000.0;
        const auto balls = world.getBalls().size();

        // The loopback keeps a log of every message written, for tests; here it would only grow.
        for (const auto& message : midi.takeWrittenMessages())
            notesAtLimit += reachedLimitAt >= 0.0 && (message.bytes[0] & 0xF0) == 0x90 ? 1 : 0;
        slowestInPeriod = std::max (slowestInPeriod, tickMs);

        if (reachedLimitAt < 0.0 && balls >= limit)
            reachedLimitAt = seconds;

        if (reachedLimitAt >= 0.0)
        {
            ticksAtLimit.push_back (tickMs);

            if (memoryAtLimit < 0 && seconds > reachedLimitAt + 2.0)
                memoryAtLimit = processStatusKilobytes ("VmRSS");
        }

        if (seconds >= nextReport)
        {
            std::cout << "| " << fixed (seconds, 1) << " | " << balls << " | " << fixed (slowestInPeriod, 2) << " | "
                      << fixed ((double) processStatusKilobytes ("VmRSS") / 1024.0, 1) << " |" << std::endl;
            nextReport += seconds < 4.0 ? 0.5 : 2.5;
            slowestInPeriod = 0.0;
        }
    }

    if (reachedLimitAt < 0.0)
    {
        std::cout << "\nThe count never reached the limit of " << limit << " balls." << std::endl;
        return;
    }

    const auto summary = summarise (ticksAtLimit);
    std::cout << "\nThe count reached the limit of " << limit << " balls after " << fixed (reachedLimitAt, 1) << " s. At the limit: "
              << ticksAtLimit.size() << " ticks, median " << fixed (summary.median, 2) << " ms, p99 " << fixed (summary.p99, 2) << " ms, slowest "
              << fixed (*std::max_element (ticksAtLimit.begin(), ticksAtLimit.end()), 2) << " ms, "
              << std::count_if (ticksAtLimit.begin(), ticksAtLimit.end(), [] (double ms)
                                { return ms > tickBudgetMs; })
              << " over 60 ms; " << fixed ((double) notesAtLimit / (millisecondsSince (start) / 1000.0 - reachedLimitAt), 0) << " notes a second; resident memory "
              << fixed ((double) memoryAtLimit / 1024.0, 1) << " MB two seconds after reaching it, "
              << fixed ((double) processStatusKilobytes ("VmRSS") / 1024.0, 1) << " MB at the end." << std::endl;

    editor.reset();
}
/** The plug-in's audio thread: processBlock in real time, a 512-sample block every 10.7 ms at
    48 kHz, with the world turning a quarter turn a second, on the free clock and following a
    host's transport, side by side; beside it, in the same run, what one tick of that world costs,
    which a block would cost at least if the tick ran inside it. */
void measurePlugInBlocks()
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 512;
    constexpr double seconds = 20.0;
    const auto blockMs = 1000.0 * blockSize / rate;

    struct Scenario
    {
        int balls;
        // 0: no playhead, the free clock.
        double beatsPerMinute;
        // The host moves the spin in every block, as an automation lane does.
        bool automated = false;
    };

    std::cout << "\n| Plug-in, 48 kHz, blocks of " << blockSize << " samples (" << fixed (blockMs, 1) << " ms), " << seconds
              << " s in real time | Clock | processBlock median (ms) | p99 (ms) | worst block (ms) | Tick inside the block: median / worst (ms) | Worst: inside / off the audio thread | Notes | Late notes |\n"
              << "|---|---|---:|---:|---:|---:|---:|---:|---:|\n";

    for (const auto scenario : { Scenario { 100, 0.0 }, Scenario { 100, 125.0 }, Scenario { 1000, 0.0 }, Scenario { 1000, 125.0 }, Scenario { 1000, 125.0, true }, Scenario { 1000, 180.0 } })
    {
        HostedProcessor processor;
        auto& hosted = processor.getHostedInstrument();
        auto& world = hosted.getInstrument().getWorld();
        ScriptedPlayHead playHead (rate, scenario.beatsPerMinute);

        if (scenario.beatsPerMinute > 0.0)
            processor.setPlayHead (&playHead);

        // Nothing ticks before the host prepares: the balls settle, then the polygon turns.
        fillAndSettle (world, scenario.balls, quarterTurnPerSecond, 150, 50);

        processor.prepareToPlay (rate, blockSize);
        juce::AudioBuffer<float> audio (2, blockSize);
        juce::MidiBuffer midi;
        std::vector<double> costs;
        auto notes = 0;
        const auto period = std::chrono::duration_cast<Clock::duration> (std::chrono::duration<double, std::milli> (blockMs));
        auto due = Clock::now();

        for (auto block = 0; block < (int) (seconds * rate / blockSize); ++block)
        {
            midi.clear();

            if (scenario.automated)
            {
                // A quarter turn a second, give or take a little, as a lane's ramp gives it.
                auto* spin = processor.getParameters()[0];
                const auto value = 0.25f + 0.05f * (float) std::sin (block * 0.01);
                spin->setValue (value);
                spin->sendValueChangedMessageToListeners (value);
            }

            const auto start = Clock::now();
            processor.processBlock (audio, midi);
            costs.push_back (millisecondsSince (start));
            playHead.advance (blockSize);

            for (const auto metadata : midi)
                notes += metadata.getMessage().isNoteOn() ? 1 : 0;

            due += period;
            std::this_thread::sleep_until (due);
        }

        processor.releaseResources();

        // The world's thread has stopped: the same world's tick, timed on this thread.
        const auto ticks = timeEach (200, [&world]
                                     { world.tick(); });

        const auto block = summarise (costs);
        const auto tick = summarise (ticks);
        const auto worstBlock = *std::max_element (costs.begin(), costs.end());
        const auto worstTick = *std::max_element (ticks.begin(), ticks.end());
        const auto clock = (scenario.beatsPerMinute > 0.0 ? "host, " + fixed (scenario.beatsPerMinute, 0) + " bpm" : std::string ("free, 60 ms")) + (scenario.automated ? ", spin automated every block" : "");
        std::cout << "| " << scenario.balls << " balls | " << clock << " | " << fixed (block.median, 4) << " | " << fixed (block.p99, 4) << " | " << fixed (worstBlock, 3) << " | "
                  << fixed (tick.median, 2) << " / " << fixed (worstTick, 2) << " | " << fixed (worstTick / worstBlock, 0) << " x | " << notes << " | "
                  << hosted.getLateNotes() << " |" << std::endl;
    }
}

/** The plug-in's project with a full polygon: saving and loading its state, and its size. */
void measurePlugInState()
{
    HostedProcessor saved;
    fillAndSettle (saved.getHostedInstrument().getInstrument().getWorld(), (int) Physics::KelvorWorld::maxBalls, quarterTurnPerSecond, 150, 50);
    juce::MemoryBlock state;
    const auto saves = timeEach (50, [&]
                                 { state.reset(); saved.getStateInformation (state); });
    HostedProcessor loaded;
    const auto loads = timeEach (50, [&]
                                 { loaded.setStateInformation (state.getData(), (int) state.getSize()); });

    std::cout << "\n| Plug-in project, " << Physics::KelvorWorld::maxBalls << " balls | Median | p99 | Unit |\n|---|---:|---:|---|\n";
    printRow ("getStateInformation (save)", summarise (saves), "ms", 2);
    printRow ("setStateInformation (load, the world rebuilt)", summarise (loads), "ms", 2);
    const auto kilobytes = (double) state.getSize() / 1024.0;
    printRow ("Size of the state", { kilobytes, kilobytes }, "KB", 1);
}
/** The standalone's scene with a full polygon: saving it (the state taken and the world put onto
    it), loading it into another window, and an action and its undo, each against the 60 ms tick. */
void measureScenes()
{
    LoopbackMidi midi;
    KelvorAudioProcessor saving (midi), loading (midi);
    std::unique_ptr<juce::AudioProcessorEditor> savingWindow (saving.createEditorIfNeeded()), loadingWindow (loading.createEditorIfNeeded());
    auto& live = *saving.getInstrument();

    {
        const juce::ScopedLock lock (live.getLock());
        fillAndSettle (live.getWorld(), (int) Physics::KelvorWorld::maxBalls, quarterTurnPerSecond, 150, 50);
    }

    juce::MemoryBlock state;
    const auto saves = timeEach (30, [&]
                                 { state.reset(); saving.getStateInformation (state); });
    const auto loads = timeEach (30, [&]
                                 { loading.loadState (state.getData(), state.getSize()); });
    // A spin step changes the scene whatever it holds: each leaves a step for the undo after it.
    const KeyCommand spin { KeyCommand::Action::spinFaster };
    std::vector<double> actions, undos, redos;

    for (auto i = 0; i < 30; ++i)
    {
        actions.push_back (timeEach (1, [&]
                                     { live.actUndoably ([&]
                                                         { live.perform (spin); }); })
                               .front());
        undos.push_back (timeEach (1, [&]
                                   { live.undo(); })
                             .front());
        redos.push_back (timeEach (1, [&]
                                   { live.redo(); })
                             .front());
    }

    std::cout << "\n| Standalone scene, " << live.getWorld().getBalls().size() << " balls (of the 60 ms tick: the p99's share) | Median | p99 | Unit |\n|---|---:|---:|---|\n";
    const auto row = [] (const std::string& figure, const std::vector<double>& samples)
    {
        const auto summary = summarise (samples);
        printRow (figure + " (" + fixed (100.0 * summary.p99 / tickBudgetMs, 1) + " %)", summary, "ms", 2);
    };
    row ("Saving: the state taken, the world put onto it", saves);
    row ("Loading into another window", loads);
    row ("An action kept for undo (a spin step, two captures)", actions);
    row ("Undo: the scene before the action rebuilt", undos);
    row ("Redo", redos);
    const auto kilobytes = (double) state.getSize() / 1024.0;
    printRow ("Size of the saved file", { kilobytes, kilobytes }, "KB", 1);
}
} // namespace

/** Hears every contact the world hears, and keeps how hard each one met. */
struct ImpactListener final : b2ContactListener
{
    explicit ImpactListener (Physics::KelvorWorld& worldToHear)
        : world (worldToHear)
    {
        world.getPhysicsWorld().SetContactListener (this);
    }

    void BeginContact (b2Contact* contact) override
    {
        if (! contact->GetFixtureA()->IsSensor() && ! contact->GetFixtureB()->IsSensor())
            speeds.push_back (Physics::KelvorWorld::impactSpeedOf (*contact));

        world.BeginContact (contact);
    }

    Physics::KelvorWorld& world;
    std::vector<double> speeds;
};

std::string speedsAndVelocities (std::vector<double> speeds)
{
    std::string text;

    for (const auto speed : speeds)
        text += fixed (speed, 2) + " (" + std::to_string ((int) Physics::ImpactCurve::velocityFor (100.0f, (float) speed)) + ") ";

    return text;
}

/** How fast the surfaces of this world meet, for the curve of "From the impact": a ball dropped
    from the top of a triangle, a ball resting on a turning side, a crowd at the fastest spin. */
void measureImpactSpeeds()
{
    struct Silent final : Physics::NotePlayer
    {
        void sendNoteOnMessage (int, float) override {}
    } player;

    Physics::SeededRandom random;
    random.seed (1);

    {
        Physics::KelvorWorld world { player, random };
        ImpactListener listener { world };
        world.spawnBall (60, 100.0f);
        world.getBalls().back()->body->SetTransform ({ 2.0f, 1.1f }, 0.0f);

        for (auto i = 0; i < 500; ++i)
            world.tick();

        listener.speeds.resize (std::min<size_t> (listener.speeds.size(), 12));
        std::cout << "Dropped from the top of a triangle, its first bounces, speed (velocity of a 100 ball): " << speedsAndVelocities (listener.speeds) << std::endl;
    }

    const auto printSpread = [] (const std::string& what, std::vector<double> speeds)
    {
        std::sort (speeds.begin(), speeds.end());
        const auto at = [&] (double share)
        { return speeds.empty() ? 0.0 : speeds[(size_t) (share * (double) (speeds.size() - 1))]; };
        std::cout << what << ", " << speeds.size() << " contacts: p10, median, p90, max: " << speedsAndVelocities ({ at (0.1), at (0.5), at (0.9), at (1.0) }) << std::endl;
    };

    for (const auto spin : { juce::MathConstants<float>::pi / 4.0f, juce::MathConstants<float>::halfPi })
    {
        Physics::KelvorWorld world { player, random };
        world.spawnBall (60, 100.0f);

        for (auto i = 0; i < 200; ++i)
            world.tick();

        world.getPolygon().body->SetAngularVelocity (spin);
        ImpactListener listener { world };

        for (auto i = 0; i < 1000; ++i)
            world.tick();

        printSpread ("One ball on a side turning at " + fixed (spin, 2) + " rad/s", listener.speeds);
    }

    {
        Physics::KelvorWorld world { player, random };
        fillAndSettle (world, 300, juce::MathConstants<float>::twoPi, 300, 100);
        ImpactListener listener { world };

        for (auto i = 0; i < 500; ++i)
            world.tick();

        printSpread ("300 balls in a triangle turning a full turn a second", listener.speeds);
    }
}

/** A tick of 1,000 balls turning at pi/2 rad/s with "From the impact" beside the same world with
    "The ball's", ticked in turn: the dynamics change only the velocities sent, so both worlds move
    alike and the difference is the impact's own cost. */
void measureDynamicsCost()
{
    struct Counting final : Physics::NotePlayer
    {
        void sendNoteOnMessage (int, float velocity) override { total += velocity; }
        double total = 0.0;
    } ballPlayer, impactPlayer;

    Physics::SeededRandom ballRandom, impactRandom;
    ballRandom.seed (1);
    impactRandom.seed (1);
    Physics::KelvorWorld ball { ballPlayer, ballRandom }, impact { impactPlayer, impactRandom };
    impact.setDynamics (Physics::Dynamics::impact);

    for (auto* world : { &ball, &impact })
        fillAndSettle (*world, 1000, juce::MathConstants<float>::halfPi, 300, 50);

    std::vector<double> ballTicks, impactTicks;

    for (auto i = 0; i < 300; ++i)
    {
        ballTicks.push_back (timeEach (1, [&]
                                       { ball.tick(); })[0]);
        impactTicks.push_back (timeEach (1, [&]
                                         { impact.tick(); })[0]);
    }

    const auto ballSummary = summarise (ballTicks), impactSummary = summarise (impactTicks);
    printRow ("Tick, 1,000 balls at pi/2 rad/s, dynamics \"The ball's\"", ballSummary, "ms", 2);
    printRow ("Tick, 1,000 balls at pi/2 rad/s, dynamics \"From the impact\"", impactSummary, "ms", 2);
    printRow ("  the same ticks, impact / ball (median, p99)", { impactSummary.median / ballSummary.median, impactSummary.p99 / ballSummary.p99 }, "x", 3);
}

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    const juce::StringArray arguments (argv + 1, argc - 1);
    const auto valueOf = [&] (const char* option, int offset = 1)
    {
        const auto index = arguments.indexOf (option);
        return index >= 0 && index + offset < arguments.size() ? arguments[index + offset] : juce::String();
    };

    if (arguments.contains ("--measure-peak-memory"))
    {
        std::cout << measurePeakMemory() << std::endl;
        return 0;
    }

    if (arguments.contains ("--engine-figures"))
    {
        printEngineFigures();
        return 0;
    }

    if (const auto balls = valueOf ("--scene"); balls.isNotEmpty())
    {
        const EngineScene scene { balls.getIntValue(), valueOf ("--scene", 2).getFloatValue(), "" };
        size_t ballsLeft = 0;
        const auto figures = measureEngineScene (scene, {}, &ballsLeft);
        std::cout << ballsLeft << " balls left; tick " << fixed (figures.tick.median, 2) << " / " << fixed (figures.tick.p99, 2) << " ms, collide " << figures.collide.median << ", solve "
                  << figures.solve.median << ", TOI " << figures.timeOfImpact.median << ", contacts " << figures.contacts.median << std::endl;
        return 0;
    }

    if (arguments.contains ("--impact-speeds"))
    {
        measureImpactSpeeds();
        measureDynamicsCost();
        return 0;
    }

    if (arguments.contains ("--ball-counts"))
    {
        sweepBallCounts();
        return 0;
    }

    if (arguments.contains ("--plugin-blocks"))
    {
        measurePlugInBlocks();
        measurePlugInState();
        return 0;
    }

    if (arguments.contains ("--scenes"))
    {
        measureScenes();
        return 0;
    }

    if (arguments.contains ("--built-in-sound"))
    {
        measureBuiltInSound();
        return 0;
    }

    if (arguments.contains ("--midi-only"))
    {
        measureNoteSending();
        measureLateNoteOffs();
        measureDeviceFollowing();
        return 0;
    }

    if (arguments.contains ("--system-midi"))
    {
        measureSystemDeviceFollowing();
        return 0;
    }

    if (arguments.contains ("--files-only"))
    {
        measureRecording();
        measureRendering();
        return 0;
    }

    if (arguments.contains ("--feedback-loop"))
    {
        const auto limit = valueOf ("--limit");
        measureFeedbackLoop (limit.isEmpty() ? Physics::KelvorWorld::maxBalls : (size_t) limit.getIntValue());
        return 0;
    }

    juce::File imageFolder;

    if (const auto folder = valueOf ("--images"); folder.isNotEmpty())
    {
        imageFolder = juce::File::getCurrentWorkingDirectory().getChildFile (folder);
        imageFolder.createDirectory();
    }

    compareEngines (juce::File::getCurrentWorkingDirectory().getChildFile (valueOf ("--stock-figures")), imageFolder);

    std::cout << "\n| Figure | Median | p99 | Unit |\n|---|---:|---:|---|\n";
    measurePaint();
    measureDynamicsCost();
    measureNoteSending();
    measureLateNoteOffs();
    measureDeviceFollowing();
    measureInputBurst();
    measureRecording();
    measureRendering();

    if (const auto median = valueOf ("--startup"); median.isNotEmpty())
        printRow ("Start-up to the first painted window, under Xvfb", { median.getDoubleValue(), valueOf ("--startup", 2).getDoubleValue() }, "ms", 0);

    if (const auto kilobytes = valueOf ("--peak-memory"); kilobytes.isNotEmpty())
    {
        const auto megabytes = kilobytes.getDoubleValue() / 1024.0;
        printRow ("Peak resident memory, " + std::to_string (Physics::KelvorWorld::maxBalls) + " balls turning and painted", { megabytes, megabytes }, "MB", 1);
    }

    return 0;
}
