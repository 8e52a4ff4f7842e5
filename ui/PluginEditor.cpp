/*
 * Connects the window to a live instrument in both directions. Clicks, keys and box choices go to
 * the instrument as undoable actions, while its listener calls bring back repaints and new box
 * selections. Painting and setting the world's bounds happen under the instrument's lock.
 * Selections that come from the instrument are set without notification, so they are not sent back
 * as choices of the user.
 */
#include "PluginEditor.h"

#include "KeyPresses.h"

#include <juce_box2d/juce_box2d.h>
#include <music/MidiChannels.h>

KelvorAudioProcessorEditor::KelvorAudioProcessorEditor (juce::AudioProcessor& owner, LiveInstrument& instrumentToShow, std::unique_ptr<WindowControls> controlsToShow)
    : KelvorAudioProcessorEditor (owner, {}, instrumentToShow, std::move (controlsToShow))
{
}

// The dereference is sound beside std::move because the private constructor takes the pointer by
// rvalue reference: the move is only a cast, and the pointer is emptied later, when
// ownedInstrument is initialised. Taking it by value there could empty it before the dereference.
// The pointer must not be null.
KelvorAudioProcessorEditor::KelvorAudioProcessorEditor (juce::AudioProcessor& owner, std::unique_ptr<LiveInstrument> instrumentToOwn, std::unique_ptr<WindowControls> controlsToShow)
    : KelvorAudioProcessorEditor (owner, std::move (instrumentToOwn), *instrumentToOwn, std::move (controlsToShow))
{
}

// Both public constructors end here. A borrowed instrument arrives with an empty instrumentToOwn,
// so ownedInstrument stays null and live alone refers to it.
KelvorAudioProcessorEditor::KelvorAudioProcessorEditor (juce::AudioProcessor& owner, std::unique_ptr<LiveInstrument>&& instrumentToOwn, LiveInstrument& instrumentToShow, std::unique_ptr<WindowControls>&& controlsToShow)
    : AudioProcessorEditor (owner)
    , ownedInstrument (std::move (instrumentToOwn))
    , live (instrumentToShow)
    , controls (std::move (controlsToShow))
{
    informationScreen.setSize (300, 300);
    // This calls resized() at once, which already places the controls and boxes, so controls must
    // be set and not null by now.
    setSize (editorSize, editorSize);
    addKeyListener (this);

    for (auto* component : controls->getComponents())
        addAndMakeVisible (component);

    for (auto* box : { &midiInputChannelBox, &midiOutputChannelBox })
        addAndMakeVisible (box);

    fillChannelBoxes();

    {
        const juce::ScopedLock lock (live.getLock());
        // The bounds derive from the window's size in pixels, so the size has to be set first.
        getWorld().setBounds ({ { 0.0f, 0.0f }, { (float) getWidth() / Physics::pixelsPerUnit, (float) getHeight() / Physics::pixelsPerUnit } });
    }

    addAndMakeVisible (scaleBox);
    // Item IDs start at 1 because a ComboBox reserves 0 for no selection.
    scaleBox.comboBox.addItemList (NoteStrategy::getScaleNameList(), 1);
    scaleBox.comboBox.onChange = [this]
    { scaleChosen(); };

    addAndMakeVisible (keyBox);
    keyBox.comboBox.addItemList (NoteStrategy::getNoteNameList(), 1);
    keyBox.comboBox.onChange = [this]
    { keyChosen(); };

    // The scale is announced once the message loop runs, so that an instrument that has not yet
    // taken the scale its box shows takes it then.
    showSettings (juce::sendNotificationAsync);
    live.addListener (this);
}

KelvorAudioProcessorEditor::~KelvorAudioProcessorEditor()
{
    // A borrowed instrument outlives the window and would otherwise keep a dangling listener.
    live.removeListener (this);
    removeKeyListener (this);
}

//==============================================================================
void KelvorAudioProcessorEditor::fillChannelBoxes()
{
    for (auto channel = MidiChannels::first; channel <= MidiChannels::last; ++channel)
    {
        // The channel number doubles as the item ID, so getSelectedId() yields the channel without
        // conversion.
        midiInputChannelBox.comboBox.addItem (juce::String (channel), channel);
        midiOutputChannelBox.comboBox.addItem (juce::String (channel), channel);
    }

    midiInputChannelBox.comboBox.onChange = [this]
    { live.actUndoably ([this]
                        { live.setInputChannel (midiInputChannelBox.comboBox.getSelectedId()); }); };
    midiOutputChannelBox.comboBox.onChange = [this]
    { live.actUndoably ([this]
                        { live.setOutputChannel (midiOutputChannelBox.comboBox.getSelectedId()); }); };
}

// Copies the instrument's settings into the boxes; a setting without a value leaves its box as it
// is. Only the scale's notification is up to the caller: the constructor asks for one,
// settingsChanged() does not.
void KelvorAudioProcessorEditor::showSettings (juce::NotificationType scaleNotification)
{
    const auto shown = live.getShownSettings();

    if (shown.inputChannel)
        midiInputChannelBox.comboBox.setSelectedId (*shown.inputChannel, juce::dontSendNotification);

    if (shown.outputChannel)
        midiOutputChannelBox.comboBox.setSelectedId (*shown.outputChannel, juce::dontSendNotification);

    // The scale's numeric value is used as the item index, so the scales must be numbered from 0
    // in the order of getScaleNameList().
    if (shown.scale)
        scaleBox.comboBox.setSelectedItemIndex ((int) *shown.scale, scaleNotification);

    if (shown.key)
        keyBox.comboBox.setText (*shown.key, juce::dontSendNotification);
}

void KelvorAudioProcessorEditor::scaleChosen()
{
    // A text that names no scale changes nothing. The action captures a local by reference, so it
    // has to run before actUndoably() returns; the key, keyboard and mouse actions rely on the
    // same.
    if (const auto scale = NoteStrategy::scaleNamed (scaleBox.comboBox.getText()))
        live.actUndoably ([this, &scale]
                          { live.setScale (*scale); });
}

void KelvorAudioProcessorEditor::keyChosen()
{
    auto& box = keyBox.comboBox;
    const auto key = box.getItemText (box.getSelectedItemIndex()).toStdString();
    live.actUndoably ([this, &key]
                      { live.setKey (key); });
}

std::array<ComboBoxWithLabel*, 6> KelvorAudioProcessorEditor::getBoxes() noexcept
{
    const auto [upper, lower] = controls->getComponents();
    // The cast gives null for a front-end control that is not a ComboBoxWithLabel, so callers must
    // check the first and third entries.
    return { dynamic_cast<ComboBoxWithLabel*> (upper), &midiInputChannelBox, dynamic_cast<ComboBoxWithLabel*> (lower), &midiOutputChannelBox, &scaleBox, &keyBox };
}

void KelvorAudioProcessorEditor::resized()
{
    const auto width = getWidth();
    const auto height = getHeight();

    // The top rows take their height first and the bottom row gets what is left. At 400 by 400 the
    // top rows are 20 pixels each, and the bottom row starts at 380 with the scale 200 wide and
    // the key 100. At a height of 30 the top rows get 15 each and the bottom row 0.
    const auto top = juce::jmin (40, height);
    const auto upperRow = juce::jmin (top, (int) (top * 0.5));
    const auto leftColumn = juce::jmin (width, (int) (width * 0.5));
    const auto bottom = juce::jmin (20, height - top);
    const auto [upper, lower] = controls->getComponents();

    upper->setBounds (0, 0, leftColumn, upperRow);
    midiInputChannelBox.setBounds (leftColumn, 0, width - leftColumn, upperRow);
    lower->setBounds (0, upperRow, leftColumn, top - upperRow);
    midiOutputChannelBox.setBounds (leftColumn, upperRow, width - leftColumn, top - upperRow);
    scaleBox.setBounds (0, height - bottom, leftColumn, bottom);
    keyBox.setBounds (leftColumn, height - bottom, juce::jmin (width - leftColumn, (int) ((width - leftColumn) * 0.5)), bottom);
}

//==============================================================================
void KelvorAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));

    g.setColour (juce::Colours::white);
    // Held to the end of the method, so the count, the bounds and the drawing are read under one
    // lock, and the renderer is detached before it is released.
    const juce::ScopedLock lock (live.getLock());
    auto& world = getWorld();
    g.drawSingleLineText ("Number of balls: " + juce::String (world.getBalls().size()), 20, getHeight() - 80);

    const auto bounds = world.getBounds();
    auto& physicsWorld = world.getPhysicsWorld();
    juce::Box2DRenderer renderer;
    // Maps the world's bounds onto the whole component, whatever its present size.
    renderer.render (g, physicsWorld, bounds.lowerBound.x, bounds.lowerBound.y, bounds.upperBound.x, bounds.upperBound.y, getLocalBounds().toFloat());
    // The renderer dies with this call; leave the world no pointer to it.
    physicsWorld.SetDebugDraw (nullptr);
}

void KelvorAudioProcessorEditor::instrumentChanged()
{
    controls->instrumentChanged();
    // Only marks the window for redrawing; the world is read later, in paint().
    repaint();
}

void KelvorAudioProcessorEditor::settingsChanged()
{
    showSettings (juce::dontSendNotification);
    controls->settingsChanged();
}

//==============================================================================
bool KelvorAudioProcessorEditor::keyPressed (const juce::KeyPress& key)
{
    // Every key press is used here, bound or not, so none reaches the window behind.
    if (const auto step = historyStepForKey (key))
        step == HistoryStep::undo ? live.undo() : live.redo();
    else if (const auto command = commandForKey (key))
    {
        // Opening the help leaves the instrument alone, so it stays outside the undoable actions.
        if (command->actsOnInstrument())
            live.actUndoably ([this, &command]
                              { live.perform (*command); });
        else
            showInformation();
    }

    return true;
}

bool KelvorAudioProcessorEditor::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    // JUCE asks a component's key listeners before its own keyPressed(). As the editor listens to
    // itself, the true returned here also keeps a press from being handled twice.
    return keyPressed (key);
}

void KelvorAudioProcessorEditor::showInformation()
{
    juce::DialogWindow::LaunchOptions options;
    options.dialogTitle = juce::translate (informationTitle);
    options.dialogBackgroundColour = juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId);
    // Lent, not given: the window never deletes the screen, which opens again next time.
    options.content.setNonOwned (&informationScreen);
    options.componentToCentreAround = nullptr;
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = false;
    options.resizable = false;
    options.useBottomRightCornerResizer = false;
    // Returns without waiting for the dialog to close, so the screen has to be a member rather
    // than a local.
    options.launchAsync();
}

void KelvorAudioProcessorEditor::mouseUp (const juce::MouseEvent& event)
{
    // The position is in pixels relative to the editor and is converted to world units before the
    // instrument sees it.
    live.actUndoably ([this, &event]
                      { live.click (Physics::pointAtPixel (event.position.x, event.position.y)); });
}
