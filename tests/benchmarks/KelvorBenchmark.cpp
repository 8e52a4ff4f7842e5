// Prints the instrument's performance figures: what one world tick costs (the engine's step and
// the system's own work around it), what one paint costs, and what playing one note costs.
// Run it from a Release build: build/KelvorBenchmark [output folder for images]

#include <app/PluginEditor.h>
#include <helpers/LoopbackMidi.h>

#include <algorithm>
#include <chrono>
#include <iomanip>
#include <iostream>
#include <thread>

namespace
{
using Clock = std::chrono::steady_clock;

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

std::string format (Summary summary, int decimals = 3)
{
    std::ostringstream text;
    text << std::fixed << std::setprecision (decimals) << summary.median << " / " << summary.p99;
    return text.str();
}

/** Forwards the world's contact callbacks and adds up the time they take: the system's work inside the step. */
class TimedContactListener final : public b2ContactListener
{
public:
    explicit TimedContactListener (Physics::KelvorWorld& worldToTime)
        : world (worldToTime)
    {
    }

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

        // A few simulated seconds: the balls have fallen and gathered at the bottom of the polygon.
        for (auto i = 0; i < settlingTicks; ++i)
            world.timerCallback();
    }

    ~Scene() { editor.reset(); }
};

void measureTicks (int numBalls, float angularVelocity, const juce::File& imageFolder)
{
    // A thousand packed balls cost the engine a large part of a second a step: fewer samples there.
    const auto ticks = numBalls >= 1000 ? 30 : 200;
    Scene scene (numBalls, angularVelocity, numBalls >= 1000 ? 150 : 250);
    auto& world = scene.editor->getWorld();
    TimedContactListener listener (world);
    world.getPhysicsWorld().SetContactListener (&listener);

    std::vector<double> engine, own, total, paint;
    auto notes = 0;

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
        notes += listener.contacts;
        listener.contacts = 0;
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

    world.getPhysicsWorld().SetContactListener (&world);

    if (imageFolder != juce::File())
    {
        const auto file = imageFolder.getChildFile ("balls-" + juce::String (numBalls) + (angularVelocity != 0.0f ? "-turning" : "-at-rest") + ".png");
        file.deleteFile();
        juce::FileOutputStream stream (file);
        juce::PNGImageFormat().writeImageToStream (image, stream);
    }

    const auto tickSummary = summarise (total);
    std::cout << std::setw (6) << numBalls << "  " << std::setw (9) << (angularVelocity != 0.0f ? "turning" : "at rest")
              << "  " << std::setw (8) << world.getBalls().size()
              << "  " << std::setw (17) << format (summarise (engine))
              << "  " << std::setw (17) << format (summarise (own))
              << "  " << std::setw (17) << format (tickSummary)
              << "  " << std::setw (8) << std::fixed << std::setprecision (1) << tickSummary.median / 60.0 * 100.0 << "%"
              << "  " << std::setw (8) << std::setprecision (1) << (double) notes / ticks
              << "  " << std::setw (15) << format (summarise (paint), 2) << std::endl;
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

    std::cout << "\nsendNoteOnMessage with an output open (20,000 calls): median / p99 "
              << format (summarise (microseconds), 2) << " us" << std::endl;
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

    std::cout << "\nhandleAsyncUpdate of a burst of 10,000 queued messages (5,000 Note On, 5,000 Control Change), 20 bursts: median / p99 "
              << format (summarise (updates), 2) << " ms\n"
              << "handleIncomingMidiMessage on the input thread, lock taken, message appended, update triggered (200,000 calls): median / p99 "
              << format (summarise (holds), 3) << " us" << std::endl;
}
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    const auto imageFolder = argc > 1 ? juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]) : juce::File();

    if (imageFolder != juce::File())
        imageFolder.createDirectory();

    std::cout << "One tick, in ms (median / p99); the tick's budget is its 60 ms interval.\n"
              << "engine: Box2D's step without the contact callbacks; own: removals, contacts turned into notes, the repaint request.\n\n"
              << " balls   polygon  in world  engine step (ms)  own work (ms)      whole tick (ms)    budget    notes/tick  paint (ms)\n";

    for (const auto numBalls : { 100, 300, 1000 })
        for (const auto angularVelocity : { 0.0f, 1.5707964f })
            measureTicks (numBalls, angularVelocity, imageFolder);

    measureNoteSending();
    measureInputBurst();
    return 0;
}
