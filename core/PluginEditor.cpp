/*
 * Draws a LiveInstrument and passes clicks, keys and box choices on to it. The constructor fills
 * the boxes, gives the world its bounds, shows the current settings and then starts listening;
 * after that, instrumentChanged() repaints and settingsChanged() brings the boxes up to date.
 * Whether the instrument offers a device choice decides if the left-hand boxes list MIDI devices
 * or give way to the host's routing and a clock. The world is touched only with the instrument's
 * lock held.
 */
#include "PluginEditor.h"

#include <music/MidiChannels.h>

namespace
{
// A box with nothing chosen reports index -1, which gives an empty identifier here instead of a
// read outside the array.
juce::String identifierAt (const juce::Array<juce::MidiDeviceInfo>& devices, int index)
{
    return juce::isPositiveAndBelow (index, devices.size()) ? devices.getReference (index).identifier : juce::String();
}
} // namespace

KelvorAudioProcessorEditor::KelvorAudioProcessorEditor (juce::AudioProcessor& owner, LiveInstrument& instrumentToShow)
    : AudioProcessorEditor (owner)
    , live (instrumentToShow)
{
    // The dialog takes its size from its content, so the screen needs one before showInformation()
    // opens it.
    informationScreen.setSize (300, 300);
    // Calls resized() at once, and must come before the world's bounds are worked out from the
    // width and height below.
    setSize (editorSize, editorSize);
    addKeyListener (this);

    for (auto* box : { &midiInputBox, &midiInputChannelBox, &midiOutputBox, &midiOutputChannelBox })
        addAndMakeVisible (box);

    if (auto* devices = live.getDeviceChoice())
        fillDeviceBoxes (*devices);
    else
        showHostRouting();

    fillChannelBoxes();

    {
        const juce::ScopedLock lock (live.getLock());
        // Set once, from the size at construction. A later resize leaves these bounds alone, and
        // paint() stretches them over the new area.
        getWorld().setBounds ({ 0.0f, 0.0f, (float) getWidth() / pixelsPerWorldUnit, (float) getHeight() / pixelsPerWorldUnit });
    }

    addAndMakeVisible (scaleBox);
    // Item ids start at 1 because JUCE keeps 0 for "nothing selected".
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
    // The instrument outlives the editor and would otherwise call a deleted listener at its next
    // change.
    live.removeListener (this);
    removeKeyListener (this);
}

//==============================================================================
void KelvorAudioProcessorEditor::fillDeviceBoxes (MidiDeviceChoice& devices)
{
    fillDeviceBox (midiInputBox, listedMidiInputs, devices.getAvailableInputs(), "No Midi Inputs Enabled", [] (const juce::String&)
                   { return true; });
    midiInputBox.comboBox.onChange = [this]
    { midiInputChosen(); };
    // The lambda holds a reference to devices, which is enough because fillDeviceBox() uses it
    // only during the call.
    fillDeviceBox (midiOutputBox, listedMidiOutputs, devices.getAvailableOutputs(), "No Midi Outputs Enabled", [&devices] (const juce::String& identifier)
                   { return devices.canChooseOutput (identifier); });
    midiOutputBox.comboBox.onChange = [this]
    { midiOutputChosen(); };
}

void KelvorAudioProcessorEditor::fillDeviceBox (ComboBoxWithLabel& box, juce::Array<juce::MidiDeviceInfo>& listed, const juce::Array<juce::MidiDeviceInfo>& devices, const juce::String& textWhenEmpty, const std::function<bool (const juce::String&)>& canChoose)
{
    box.comboBox.setTextWhenNoChoicesAvailable (textWhenEmpty);
    // The box holds only names, so this copy is what leads from a chosen index back to an
    // identifier. It must keep the order of the items.
    listed = devices;

    for (auto i = 0; i < devices.size(); ++i)
    {
        box.comboBox.addItem (devices.getReference (i).name, i + 1);
        // An output that cannot be chosen stays in the list, greyed out. The first device has
        // index 0 but id 1.
        box.comboBox.setItemEnabled (i + 1, canChoose (devices.getReference (i).identifier));
    }
}

void KelvorAudioProcessorEditor::showHostRouting()
{
    // The host connects the plug-in's MIDI: there is no device to choose.
    for (auto* box : { &midiInputBox, &midiOutputBox })
    {
        box->comboBox.setTextWhenNothingSelected (routedByHostText);
        box->comboBox.setEnabled (false);
    }

    // In their place, the clock: which one drives the world, and what it does now.
    const auto clocks = live.getClockNames();

    // Without clocks to offer, the two disabled boxes stay visible with their text about the
    // host's routing.
    if (clocks.isEmpty())
        return;

    midiInputBox.setVisible (false);
    midiOutputBox.setVisible (false);
    addAndMakeVisible (clockBox);
    addAndMakeVisible (clockLine);
    clockBox.comboBox.addItemList (clocks, 1);
    // Silent, since this only shows the clock already in use and must not set it again.
    clockBox.comboBox.setSelectedItemIndex (live.getClockIndex(), juce::dontSendNotification);
    clockBox.comboBox.onChange = [this]
    { live.setClockIndex (clockBox.comboBox.getSelectedItemIndex()); };
    showClock();
}

void KelvorAudioProcessorEditor::showClock()
{
    // The line becomes visible only in showHostRouting(), so an instrument with devices of its own
    // is not asked to describe its clock.
    if (clockLine.isVisible())
        clockLine.setText (live.describeClock(), juce::dontSendNotification);
}

void KelvorAudioProcessorEditor::fillChannelBoxes()
{
    for (auto channel = MidiChannels::first; channel <= MidiChannels::last; ++channel)
    {
        // The id is the channel number itself, so getSelectedId() needs no conversion: channel 10
        // has index 9 but id 10.
        midiInputChannelBox.comboBox.addItem (juce::String (channel), channel);
        midiOutputChannelBox.comboBox.addItem (juce::String (channel), channel);
    }

    midiInputChannelBox.comboBox.onChange = [this]
    { live.setInputChannel (midiInputChannelBox.comboBox.getSelectedId()); };
    midiOutputChannelBox.comboBox.onChange = [this]
    { live.setOutputChannel (midiOutputChannelBox.comboBox.getSelectedId()); };
}

void KelvorAudioProcessorEditor::showSettings (juce::NotificationType scaleNotification)
{
    const auto shown = live.getShownSettings();

    // Each value that is absent leaves its box as it was.
    if (shown.inputChannel)
        midiInputChannelBox.comboBox.setSelectedId (*shown.inputChannel, juce::dontSendNotification);

    if (shown.outputChannel)
        midiOutputChannelBox.comboBox.setSelectedId (*shown.outputChannel, juce::dontSendNotification);

    // The scale's enum value serves as the index, so the list of names must follow the order of
    // Strategy. This is the one box that uses the caller's notification type; the others are
    // always set silently.
    if (shown.scale)
        scaleBox.comboBox.setSelectedItemIndex ((int) *shown.scale, scaleNotification);

    if (shown.key)
        keyBox.comboBox.setText (*shown.key, juce::dontSendNotification);

    // Matched by identifier, since names need not be unique. An output that is not listed leaves
    // the selection unchanged.
    if (shown.midiOutput)
        for (auto i = 0; i < listedMidiOutputs.size(); ++i)
            if (listedMidiOutputs.getReference (i).identifier == *shown.midiOutput)
                midiOutputBox.comboBox.setSelectedItemIndex (i, juce::dontSendNotification);
}

void KelvorAudioProcessorEditor::midiInputChosen()
{
    if (auto* devices = live.getDeviceChoice())
        devices->setMidiInput (identifierAt (listedMidiInputs, midiInputBox.comboBox.getSelectedItemIndex()));
}

void KelvorAudioProcessorEditor::midiOutputChosen()
{
    if (auto* devices = live.getDeviceChoice())
        devices->setMidiOutput (identifierAt (listedMidiOutputs, midiOutputBox.comboBox.getSelectedItemIndex()));
}

void KelvorAudioProcessorEditor::scaleChosen()
{
    // Looked up by the text shown; text that names no scale changes nothing.
    if (const auto scale = NoteStrategy::scaleNamed (scaleBox.comboBox.getText()))
        live.setScale (*scale);
}

void KelvorAudioProcessorEditor::keyChosen()
{
    auto& box = keyBox.comboBox;
    live.setKey (box.getItemText (box.getSelectedItemIndex()).toStdString());
}

std::array<ComboBoxWithLabel*, 6> KelvorAudioProcessorEditor::getBoxes() noexcept
{
    return { &midiInputBox, &midiInputChannelBox, &midiOutputBox, &midiOutputChannelBox, &scaleBox, &keyBox };
}

void KelvorAudioProcessorEditor::resized()
{
    const auto width = getWidth();
    const auto height = getHeight();

    // The limits keep heights from going negative in a small window: at a height of 30, top is 30
    // and bottom is 0.
    const auto top = juce::jmin (40, height);
    const auto upperRow = juce::jmin (top, (int) (top * 0.5));
    // The right column takes what is left, so no pixel is lost to rounding: a width of 501 splits
    // into 250 and 251.
    const auto leftColumn = juce::jmin (width, (int) (width * 0.5));
    const auto bottom = juce::jmin (20, height - top);

    midiInputBox.setBounds (0, 0, leftColumn, upperRow);
    // The clock box and its line lie exactly over the two device boxes, which showHostRouting()
    // hides when it shows them.
    clockBox.setBounds (midiInputBox.getBounds());
    midiInputChannelBox.setBounds (leftColumn, 0, width - leftColumn, upperRow);
    midiOutputBox.setBounds (0, upperRow, leftColumn, top - upperRow);
    clockLine.setBounds (midiOutputBox.getBounds());
    midiOutputChannelBox.setBounds (leftColumn, upperRow, width - leftColumn, top - upperRow);
    scaleBox.setBounds (0, height - bottom, leftColumn, bottom);
    keyBox.setBounds (leftColumn, height - bottom, juce::jmin (width - leftColumn, (int) ((width - leftColumn) * 0.5)), bottom);
}

//==============================================================================
void KelvorAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));

    g.setColour (juce::Colours::white);
    // Held to the end of the method, so that no tick changes the balls or bodies while they are
    // counted and drawn.
    const juce::ScopedLock lock (live.getLock());
    auto& world = getWorld();
    g.drawSingleLineText ("Number of balls: " + juce::String (world.getBalls().size()), 20, getHeight() - 80);

    const auto bounds = world.getBounds();
    auto& physicsWorld = world.getPhysicsWorld();
    juce::Box2DRenderer renderer;
    // Maps the world's bounds onto the whole component, whatever its present size.
    renderer.render (g, physicsWorld, bounds.getX(), bounds.getY(), bounds.getRight(), bounds.getBottom(), getLocalBounds().toFloat());
    // The renderer dies with this call; leave the world no pointer to it.
    physicsWorld.SetDebugDraw (nullptr);
}

void KelvorAudioProcessorEditor::instrumentChanged()
{
    showClock();
    // Only marks the window as needing a redraw; paint() runs later from the message loop, so
    // several changes may share one redraw.
    repaint();
}

void KelvorAudioProcessorEditor::settingsChanged()
{
    // Silent, because these values come from the instrument and need not be sent back to it.
    showSettings (juce::dontSendNotification);

    if (clockBox.isVisible())
        clockBox.comboBox.setSelectedItemIndex (live.getClockIndex(), juce::dontSendNotification);
}

//==============================================================================
bool KelvorAudioProcessorEditor::keyPressed (const juce::KeyPress& key)
{
    // Every key press is used here, bound or not, so none reaches the window behind.
    if (const auto command = KeyCommand::of (key))
    {
        // The help is opened here because it belongs to the window; other commands go to the
        // instrument.
        if (command->actsOnInstrument())
            live.pressKey (key);
        else
            showInformation();
    }

    return true;
}

bool KelvorAudioProcessorEditor::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    // JUCE asks key listeners before the component's own keyPressed(). As this returns true, a
    // press is handled once, not twice.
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
    // Returns at once; the dialog runs from the message loop, so the window behind it can go on
    // repainting.
    options.launchAsync();
}

void KelvorAudioProcessorEditor::mouseUp (const juce::MouseEvent& event)
{
    live.click (event.position);
}
