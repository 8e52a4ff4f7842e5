// The standalone application's entry point: reads the command line before the framework starts
// (so that --help, --version and a bad --record answer without a window), sets up the recording,
// then runs the framework's standalone host as it is.

#include "CommandLine.h"
#include "NoteRecorder.h"

#include <juce_events/juce_events.h>

#include <csignal>
#include <dlfcn.h>
#include <iostream>
#include <pthread.h>
#include <thread>

juce::JUCEApplicationBase* juce_CreateApplication();

namespace
{
/** SIGTERM and SIGINT quit the application the way the window's close button does, so that the
    recording is brought up to date; without a recording they keep their usual effect. The signals
    are blocked in every thread and taken by one that waits for them. */
void quitOnTerminationSignals()
{
    sigset_t signals;
    sigemptyset (&signals);
    sigaddset (&signals, SIGTERM);
    sigaddset (&signals, SIGINT);
    pthread_sigmask (SIG_BLOCK, &signals, nullptr);

    std::thread ([signals]
                 {
        auto received = 0;
        sigwait (&signals, &received);

        if (juce::MessageManager::getInstanceWithoutCreating() != nullptr)
        {
            juce::MessageManager::callAsync ([]
                                             {
                if (auto* app = juce::JUCEApplicationBase::getInstance())
                    app->systemRequestedQuit(); });
            return;
        }

        // Before the framework has started there is nothing to close but the file.
        if (auto* recorder = NoteRecorder::getActive())
            recorder->update();

        std::_Exit (128 + received); })
        .detach();
}

/** The JACK library reports on standard error, in several lines, that no JACK server runs each time
    the host looks for one among its audio devices, as it does at every start; the framework
    silences it only once a JACK device is open. Its messages go nowhere from the start: a device
    that cannot be opened or that stops is told by the host's settings and the built-in sound. The
    library is the one the framework opens later, when it is installed at all. */
void quietenTheJackLibrary()
{
    auto* library = dlopen ("libjack.so.0", RTLD_LAZY);

    if (library == nullptr)
        return;

    using SetReporter = void (*) (void (*) (const char*));

    for (const auto* name : { "jack_set_error_function", "jack_set_info_function" })
        if (auto* setReporter = reinterpret_cast<SetReporter> (dlsym (library, name)))
            setReporter ([] (const char*) {});
}
} // namespace

int main (int argc, char* argv[])
{
    const auto commandLine = CommandLine::parse (juce::StringArray (argv + 1, argc - 1));

    switch (commandLine.action)
    {
        case CommandLine::Action::printHelp:
        case CommandLine::Action::printVersion:
            std::cout << commandLine.text;
            return 0;
        case CommandLine::Action::fail:
            std::cerr << commandLine.text << std::endl;
            return usageErrorStatus;
        case CommandLine::Action::run:
            break;
    }

    std::unique_ptr<NoteRecorder> recorder;

    if (commandLine.recordTo != juce::File())
    {
        quitOnTerminationSignals();
        recorder = std::make_unique<NoteRecorder> (commandLine.recordTo);
        NoteRecorder::setActive (recorder.get());
    }

    quietenTheJackLibrary();
    juce::JUCEApplicationBase::createInstance = &juce_CreateApplication;
    const auto status = juce::JUCEApplicationBase::main (argc, const_cast<const char**> (argv));

    NoteRecorder::setActive (nullptr);
    recorder.reset();
    return status;
}
