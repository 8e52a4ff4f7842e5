// Prints the instrument's performance figures in one table: what one world tick costs (the
// engine's step and the system's own work around it), one paint, one note sent, a burst of MIDI
// input, and, when scripts/benchmark.sh measured them, start-up time and peak memory. Then the
// feedback-loop measurement: an output patched back into an input.
//
//   KelvorBenchmark [--images FOLDER] [--startup MEDIAN_MS P99_MS] [--peak-memory KB]
//   KelvorBenchmark --measure-peak-memory      (prints the peak resident memory with 1,000 balls)
//   KelvorBenchmark --feedback-only            (only the feedback-loop measurement)

#include <app/PluginEditor.h>
#include <helpers/LoopbackMidi.h>
#include <helpers/ProcessStatus.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <thread>

namespace
{
using Clock = std::chrono::steady_clock;
constexpr double tickBudgetMs = 60.0;

double millisecondsSince (Clock::time_point start)
{
    return std::chrono::duration<double, std::milli> (Clock::now() - start).count();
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

void printRow (const std::string& figure, Summary summary, const std::string& unit, int decimals, bool shareOfTick = false)
{
    std::cout << "| " << std::left << std::setw (62) << figure << " | " << std::right << std::setw (9) << fixed (summary.median, decimals)
              << " | " << std::setw (9) << fixed (summary.p99, decimals) << " | " << std::left << std::setw (4) << unit << " | "
              << std::right << std::setw (8) << (shareOfTick ? fixed (summary.median / tickBudgetMs * 100.0, 1) + " %" : std::string ("")) << " |"
              << std::endl;
}

/** Forwards the world's contact callbacks and adds up their time: the system's work inside the step. */
class TimedContactListener final : public b2ContactListener
{
public:
    explicit TimedContactListener (Physics::KelvorWorld& worldToTime)
        : world (worldToTime)
    {
        world.getPhysicsWorld().SetContactListener (this);
    }

    ~TimedContactListener() override { world.getPhysicsWorld().SetContactListener (&world); }

    void BeginContact (b2Contact* contact) override
    {
        const auto start = Clock::now();
        world.BeginContact (contact);
        milliseconds += millisecondsSince (start);
        ++contacts;
    }

    void EndContact (b2Contact* contact) override { world.EndContact (contact); }

    Physics::KelvorWorld& world;
    double milliseconds = 0.0;
    int contacts = 0;
};

/** An editor with an output open, its balls fallen and gathered in the polygon. */
struct Scene
{
    LoopbackMidi midi;
    KelvorAudioProcessor processor;
    std::unique_ptr<KelvorAudioProcessorEditor> editor;

    Scene (int numBalls, float angularVelocity, int settlingTicks)
    {
        midi.addOutput ("Benchmark synth", "synth");
        editor = std::make_unique<KelvorAudioProcessorEditor> (processor, midi);
        editor->setMidiOutput ("synth");

        auto& world = editor->getWorld();
        world.getPolygon().body->SetAngularVelocity (angularVelocity);

        for (auto i = 0; i < numBalls; ++i)
            world.spawnBall (36 + i % 48, (float) (i % 127));

        for (auto i = 0; i < settlingTicks; ++i)
            world.timerCallback();
    }

    ~Scene() { editor.reset(); }
};

void measureTicks (int numBalls, bool turning, const juce::File& imageFolder)
{
    // A thousand packed balls cost the engine a large part of a second a step: fewer samples there.
    const auto ticks = numBalls >= 1000 ? 30 : 200;
    Scene scene (numBalls, turning ? 1.5707964f : 0.0f, numBalls >= 1000 ? 150 : 250);
    auto& world = scene.editor->getWorld();
    TimedContactListener listener (world);

    std::vector<double> engine, own, total, paint;

    for (auto i = 0; i < ticks; ++i)
    {
        listener.milliseconds = 0.0;
        const auto start = Clock::now();
        world.removeDepartedBalls();
        const auto removal = millisecondsSince (start);

        const auto stepStart = Clock::now();
        world.getPhysicsWorld().Step (Physics::KelvorWorld::timeStep, Physics::KelvorWorld::velocityIterations, Physics::KelvorWorld::positionIterations);
        const auto step = millisecondsSince (stepStart);

        const auto repaintStart = Clock::now();
        scene.editor->repaint();
        const auto repaint = millisecondsSince (repaintStart);

        engine.push_back (step - listener.milliseconds);
        own.push_back (removal + listener.milliseconds + repaint);
        total.push_back (millisecondsSince (start));
    }

    juce::Image image (juce::Image::RGB, 500, 500, true);

    // The first paint of a process loads the font; it is not what a running instrument pays.
    {
        juce::Graphics g (image);
        scene.editor->paintEntireComponent (g, false);
    }

    for (auto i = 0; i < 50; ++i)
    {
        juce::Graphics g (image);
        const auto start = Clock::now();
        scene.editor->paintEntireComponent (g, false);
        paint.push_back (millisecondsSince (start));
    }

    if (imageFolder != juce::File())
    {
        const auto file = imageFolder.getChildFile ("balls-" + juce::String (numBalls) + (turning ? "-turning" : "-at-rest") + ".png");
        file.deleteFile();
        juce::FileOutputStream stream (file);
        juce::PNGImageFormat().writeImageToStream (image, stream);
    }

    const auto description = std::to_string (numBalls) + " balls, polygon " + (turning ? "turning" : "at rest");
    printRow ("Tick, " + description + ": Box2D step", summarise (engine), "ms", 3, true);
    printRow ("Tick, " + description + ": own work", summarise (own), "ms", 3, true);
    printRow ("Tick, " + description + ": whole tick", summarise (total), "ms", 3, true);
    printRow ("Paint of the 500 x 500 editor, " + description, summarise (paint), "ms", 2);
}

void measureNoteSending()
{
    Scene scene (0, 0.0f, 0);
    std::vector<double> microseconds;

    for (auto i = 0; i < 20000; ++i)
    {
        const auto start = Clock::now();
        scene.editor->sendNoteOnMessage (36 + i % 48, 100.0f);
        microseconds.push_back (millisecondsSince (start) * 1000.0);
    }

    printRow ("sendNoteOnMessage, output open (20,000 calls)", summarise (microseconds), "us", 2);
}

void measureInputBurst()
{
    Scene scene (0, 0.0f, 0);
    auto& editor = *scene.editor;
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
                editor.handleIncomingMidiMessage (nullptr, message);
                holds.push_back (millisecondsSince (start) * 1000.0);
            } });
        input.join();

        const auto start = Clock::now();
        editor.handleAsyncUpdate();
        updates.push_back (millisecondsSince (start));

        // Clearing the 5,000 new balls is not part of the update.
        editor.getWorld().createPolygon (3);
    }

    printRow ("handleAsyncUpdate, burst of 10,000 (5,000 Note On, 5,000 CC)", summarise (updates), "ms", 2);
    printRow ("Input thread per message (lock, append, trigger), 200,000", summarise (holds), "us", 3);
}

long measurePeakMemory()
{
    Scene scene (1000, 0.0f, 150);
    juce::Image image (juce::Image::RGB, 500, 500, true);
    juce::Graphics g (image);
    scene.editor->paintEntireComponent (g, false);
    return processStatusKilobytes ("VmHWM");
}

/** An output patched straight back into the input: every note that sounds drops another ball. */
void measureFeedbackLoop()
{
    LoopbackMidi midi;
    midi.addOutput ("Patch out", "loop-out");
    midi.addInput ("Patch in", "loop-in");
    midi.connectOutputToInput ("loop-out", "loop-in");

    KelvorAudioProcessor processor;
    auto editor = std::make_unique<KelvorAudioProcessorEditor> (processor, midi);
    editor->setMidiOutput ("loop-out");
    editor->setMidiInput ("loop-in");
    auto& world = editor->getWorld();

    // Ticks every 60 ms as the timer would, with the message loop delivering the echoes between them.
    world.stopTimer();
    world.spawnBall (60, 100.0f);

    std::cout << "\nFeedback loop: output patched into input, channel 1 to channel 1, one ball to start\n"
              << "| seconds | balls | tick (ms) |\n|---:|---:|---:|\n";

    const auto start = Clock::now();
    auto nextReport = 0.0;
    auto overBudgetAt = -1.0;
    size_t ballsWhenOver = 0;
    std::vector<std::pair<double, size_t>> growth;

    for (auto tick = 0; tick < 5000; ++tick)
    {
        const auto due = tick * tickBudgetMs;
        const auto wait = due - millisecondsSince (start);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (std::max (1, (int) wait));

        const auto tickStart = Clock::now();
        world.timerCallback();
        const auto tickMs = millisecondsSince (tickStart);
        const auto seconds = millisecondsSince (start) / 1000.0;
        growth.emplace_back (seconds, world.getBalls().size());

        if (seconds >= nextReport || tickMs > tickBudgetMs)
        {
            std::cout << "| " << fixed (seconds, 1) << " | " << world.getBalls().size() << " | " << fixed (tickMs, 2) << " |" << std::endl;
            nextReport += 0.25;
        }

        if (tickMs > tickBudgetMs)
        {
            overBudgetAt = seconds;
            ballsWhenOver = world.getBalls().size();
            break;
        }
    }

    // How long the ball count takes to double, from 10 balls to the end.
    auto firstAtTen = std::find_if (growth.begin(), growth.end(), [] (const auto& sample)
                                    { return sample.second >= 10; });

    if (firstAtTen != growth.end() && growth.back().second > firstAtTen->second)
    {
        const auto doublings = std::log2 ((double) growth.back().second / (double) firstAtTen->second);
        std::cout << "\nBalls double every " << fixed ((growth.back().first - firstAtTen->first) / doublings, 2) << " s once there are 10.";
    }

    if (overBudgetAt >= 0.0)
        std::cout << " The first tick over its 60 ms came after " << fixed (overBudgetAt, 1) << " s, with " << ballsWhenOver << " balls." << std::endl;
    else
        std::cout << " No tick went over its 60 ms in " << fixed (millisecondsSince (start) / 1000.0, 1) << " s." << std::endl;

    editor.reset();
}
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    const juce::StringArray arguments (argv + 1, argc - 1);

    if (arguments.contains ("--measure-peak-memory"))
    {
        std::cout << measurePeakMemory() << std::endl;
        return 0;
    }

    if (arguments.contains ("--feedback-only"))
    {
        measureFeedbackLoop();
        return 0;
    }

    juce::File imageFolder;

    if (const auto index = arguments.indexOf ("--images"); index >= 0 && index + 1 < arguments.size())
    {
        imageFolder = juce::File::getCurrentWorkingDirectory().getChildFile (arguments[index + 1]);
        imageFolder.createDirectory();
    }

    std::cout << "| Figure | Median | p99 | Unit | Of the 60 ms tick |\n|---|---:|---:|---|---:|\n";

    for (const auto numBalls : { 100, 300, 1000 })
        for (const auto turning : { false, true })
            measureTicks (numBalls, turning, imageFolder);

    measureNoteSending();
    measureInputBurst();

    if (const auto index = arguments.indexOf ("--startup"); index >= 0 && index + 2 < arguments.size())
        printRow ("Start-up to the first painted window, under Xvfb", { arguments[index + 1].getDoubleValue(), arguments[index + 2].getDoubleValue() }, "ms", 0);

    if (const auto index = arguments.indexOf ("--peak-memory"); index >= 0 && index + 1 < arguments.size())
    {
        const auto megabytes = arguments[index + 1].getDoubleValue() / 1024.0;
        printRow ("Peak resident memory, 1,000 balls settled and painted", { megabytes, megabytes }, "MB", 1);
    }

    measureFeedbackLoop();
    return 0;
}
