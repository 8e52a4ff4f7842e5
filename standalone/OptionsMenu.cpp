#include "OptionsMenu.h"

#include "PluginProcessor.h"
#include "StateFile.h"

#include <scenes/ExampleScenes.h>

// The framework's standalone window, which this application's entry point runs.
#include <juce_audio_utils/juce_audio_utils.h>

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

namespace OptionsMenu
{
namespace
{
    // The framework's own items, by the numbers its window answers.
    enum Item
    {
        audioSettings = 1,
        saveState,
        loadState,
        resetState,
        // The clocks', one after the other in the order of ClockNames::standaloneClocks.
        firstClock = 100,
        // The dynamics', in the order of Physics::Dynamics, and the note lengths', in the order of NoteLength::getChoices.
        firstDynamics = 200,
        firstNoteLength = 300,
        // The example scenes', in the order of ExampleScenes::all.
        firstExampleScene = 400
    };

    /** The dialogs of "Save current state..." and "Load a saved state...", as the framework's
        window has them (titles, flags, the last file kept), writing the file whole and saying in
        one line what a load left out. One for the application, while a dialog is open. */
    class StateDialogs final : private juce::DeletedAtShutdown
    {
    public:
        JUCE_DECLARE_SINGLETON_SINGLETHREADED_MINIMAL (StateDialogs)

        ~StateDialogs() override { clearSingletonInstance(); }

        void askToSave (juce::StandaloneFilterWindow& window)
        {
            constexpr auto flags = juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles | juce::FileBrowserComponent::warnAboutOverwriting;
            launch (window, TRANS ("Save current state"), flags, [] (juce::StandaloneFilterWindow& shown, const juce::File& file)
                    {
                juce::MemoryBlock state;
                shown.getAudioProcessor()->getStateInformation (state);

                if (const auto written = StateFile::write (file, state); written.failed())
                    warn (TRANS ("Error whilst saving"), TRANS ("Couldn't write to the specified file!") + " (" + written.getErrorMessage() + ")"); });
        }

        void askToLoad (juce::StandaloneFilterWindow& window)
        {
            constexpr auto flags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;
            launch (window, TRANS ("Load a saved state"), flags, [] (juce::StandaloneFilterWindow& shown, const juce::File& file)
                    {
                const auto contents = StateFile::read (file);

                if (contents.problem.isNotEmpty())
                    return warn (TRANS ("Error whilst loading"), contents.problem);

                tell (shown, contents.bytes.getData(), contents.bytes.getSize()); });
        }

        /** Loads an example scene as a saved state is loaded. */
        static void loadExample (juce::StandaloneFilterWindow& window, const ExampleScenes::Scene& scene)
        {
            tell (window, scene.data, scene.size);
        }

    private:
        std::unique_ptr<juce::FileChooser> chooser;

        using Chosen = std::function<void (juce::StandaloneFilterWindow&, const juce::File&)>;

        void launch (juce::StandaloneFilterWindow& window, const juce::String& title, int flags, Chosen chosen)
        {
            auto* holder = window.getPluginHolder();
            chooser = std::make_unique<juce::FileChooser> (title, holder->getLastFile(), "");
            chooser->launchAsync (flags, [safeWindow = juce::Component::SafePointer<juce::StandaloneFilterWindow> (&window), chosen] (const juce::FileChooser& dialog)
                                  {
                if (safeWindow == nullptr || dialog.getResult() == juce::File())
                    return;

                safeWindow->getPluginHolder()->setLastFile (dialog);
                chosen (*safeWindow, dialog.getResult()); });
        }

        // Loads a state and says in one line what it left out, if anything.
        static void tell (juce::StandaloneFilterWindow& window, const void* data, size_t size)
        {
            auto* processor = dynamic_cast<KelvorAudioProcessor*> (window.getAudioProcessor());

            if (processor == nullptr)
                return;

            // A load over the wrong scene is a mistake Ctrl+Z takes back, as a click's is.
            KelvorAudioProcessor::LoadReport report;
            const auto load = [&]
            { report = processor->loadState (data, size); };

            if (auto* instrument = processor->getInstrument())
                instrument->actUndoably (load);
            else
                load();

            if (report.line.isNotEmpty())
                warn (report.loaded ? TRANS ("Loaded in part") : TRANS ("Error whilst loading"), report.line);
        }

        static void warn (const juce::String& title, const juce::String& line)
        {
            juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, title, line);
        }
    };

    JUCE_IMPLEMENT_SINGLETON (StateDialogs)

    constexpr auto exampleScenesMenu = "Example scenes";
    constexpr auto dynamicsMenu = "Dynamics";
    constexpr auto noteLengthMenu = "Note length";

    Clock keptClock (juce::StandaloneFilterWindow& window)
    {
        auto* settings = window.getPluginHolder()->settings.get();
        const auto kept = settings != nullptr ? ClockNames::withId (settings->getValue (clockSetting)) : std::nullopt;
        return kept == Clock::midi ? Clock::midi : Clock::free;
    }

    Expression keptExpression (juce::StandaloneFilterWindow& window)
    {
        if (auto* settings = window.getPluginHolder()->settings.get())
            return Expression::fromWords (settings->getValue (dynamicsSetting), settings->getValue (noteLengthSetting));

        return {};
    }

    // What the instrument plays with now: the settings file's choices, or the menu's since.
    Expression playedExpression (juce::StandaloneFilterWindow& window)
    {
        if (auto* processor = dynamic_cast<KelvorAudioProcessor*> (window.getAudioProcessor()))
            return processor->getExpression();

        return keptExpression (window);
    }

    void choose (juce::StandaloneFilterWindow& window, Expression expression)
    {
        if (auto* settings = window.getPluginHolder()->settings.get())
        {
            settings->setValue (dynamicsSetting, expression.getDynamicsWord());
            settings->setValue (noteLengthSetting, expression.noteLength.getText());
        }

        if (auto* processor = dynamic_cast<KelvorAudioProcessor*> (window.getAudioProcessor()))
            processor->setExpression (expression);
    }

    void choose (juce::StandaloneFilterWindow& window, Clock clock)
    {
        if (auto* settings = window.getPluginHolder()->settings.get())
            settings->setValue (clockSetting, ClockNames::of (clock).id);

        if (auto* processor = dynamic_cast<KelvorAudioProcessor*> (window.getAudioProcessor()))
            processor->setClock (clock);
    }

    void showMenu (juce::StandaloneFilterWindow& window)
    {
        const auto clock = keptClock (window);
        juce::PopupMenu menu;
        menu.addItem (audioSettings, TRANS ("Audio/MIDI Settings..."));
        menu.addSeparator();
        menu.addItem (saveState, TRANS ("Save current state..."));
        menu.addItem (loadState, TRANS ("Load a saved state..."));
        menu.addSeparator();
        menu.addItem (resetState, TRANS ("Reset to default state"));
        juce::PopupMenu examples;

        for (size_t i = 0; i < ExampleScenes::all().size(); ++i)
            examples.addItem (firstExampleScene + (int) i, ExampleScenes::all()[i].name);

        menu.addSubMenu (exampleScenesMenu, examples);
        menu.addSeparator();
        constexpr auto clocks = ClockNames::standaloneClocks;

        for (size_t i = 0; i < clocks.size(); ++i)
            menu.addItem (firstClock + (int) i, ClockNames::of (clocks[i]).menuItem, true, clock == clocks[i]);

        const auto expression = playedExpression (window);
        juce::PopupMenu dynamics, lengths;

        for (size_t i = 0; i < Physics::dynamicsNames.size(); ++i)
            dynamics.addItem (firstDynamics + (int) i, Physics::dynamicsNames[i], true, expression.dynamics == (Physics::Dynamics) i);

        for (auto i = 0; i < NoteLength::numTimeChoices; ++i)
            lengths.addItem (firstNoteLength + i, NoteLength::getChoices()[(size_t) i].getText(), true, expression.noteLength == NoteLength::getChoices()[(size_t) i]);

        menu.addSeparator();
        menu.addSubMenu (dynamicsMenu, dynamics);
        menu.addSubMenu (noteLengthMenu, lengths);

        // Where the framework's own menu opens: at the mouse.
        menu.showMenuAsync (juce::PopupMenu::Options(),
                            [safeWindow = juce::Component::SafePointer<juce::StandaloneFilterWindow> (&window)] (int result)
                            {
                                if (safeWindow == nullptr || result == 0)
                                    return;

                                auto chosen = playedExpression (*safeWindow);

                                if (constexpr auto& choices = ClockNames::standaloneClocks; juce::isPositiveAndBelow (result - firstClock, (int) choices.size()))
                                    choose (*safeWindow, choices[(size_t) (result - firstClock)]);
                                else if (juce::isPositiveAndBelow (result - firstDynamics, (int) Physics::dynamicsNames.size()))
                                {
                                    chosen.dynamics = (Physics::Dynamics) (result - firstDynamics);
                                    choose (*safeWindow, chosen);
                                }
                                else if (juce::isPositiveAndBelow (result - firstNoteLength, NoteLength::numTimeChoices))
                                {
                                    chosen.noteLength = NoteLength::getChoices()[(size_t) (result - firstNoteLength)];
                                    choose (*safeWindow, chosen);
                                }
                                else if (juce::isPositiveAndBelow (result - firstExampleScene, (int) ExampleScenes::all().size()))
                                    StateDialogs::loadExample (*safeWindow, ExampleScenes::all()[(size_t) (result - firstExampleScene)]);
                                else if (result == saveState)
                                    StateDialogs::getInstance()->askToSave (*safeWindow);
                                else if (result == loadState)
                                    StateDialogs::getInstance()->askToLoad (*safeWindow);
                                else
                                    safeWindow->handleMenuResult (result);

                                // A reset puts the new processor into the host's player again.
                                if (result == resetState)
                                    safeWindow->getPluginHolder()->stopPlaying();
                            });
    }

    // The framework's window has no place for items of its own: its "Options" button and the
    // listener that shows its menu are private, the listener a private base of the window. So the
    // button is found by its text, the window's listener removed through a cast to that base, and
    // the button made to show this menu. Nowhere else reaches into the framework's window.
    void takeOverOptionsButton (juce::StandaloneFilterWindow& window)
    {
        for (auto* child : window.getChildren())
        {
            auto* button = dynamic_cast<juce::TextButton*> (child);

            if (button == nullptr || button->getButtonText() != "Options" || button->onClick != nullptr)
                continue;

            button->removeListener ((juce::Button::Listener*) &window);
            button->onClick = [&window]
            { showMenu (window); };
        }
    }
} // namespace

void attachTo (juce::Component& editor)
{
    auto* window = editor.findParentComponentOfClass<juce::StandaloneFilterWindow>();

    if (window == nullptr)
        return;

    if (auto* processor = dynamic_cast<KelvorAudioProcessor*> (window->getAudioProcessor()))
    {
        processor->setClock (keptClock (*window));
        processor->setExpression (keptExpression (*window));
        processor->attachToHost (window->getDeviceManager(), window->getPluginHolder()->settings.get());
    }

    // The processor is silent and has no buses to play on: the host's audio device plays only the
    // built-in sound, which adds its own callback, and the processor leaves the host's player.
    window->getPluginHolder()->stopPlaying();
    takeOverOptionsButton (*window);
}
} // namespace OptionsMenu
