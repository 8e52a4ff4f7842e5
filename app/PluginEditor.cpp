/*
 * Connects the window to one Instrument: mouse, keys, boxes and incoming MIDI act on it, and
 * paint() draws its world. The constructor settles whether that is the processor's hosted
 * instrument or one the editor owns, and later methods tell the two apart by testing
 * hostedInstrument for null. Painting, clicks, key presses and queued MIDI hold instrumentLock
 * while they touch the instrument. MIDI input crosses threads through pendingMessages and is acted
 * on in handleAsyncUpdate(). Outgoing notes pass through sendNoteOnMessage() to the active
 * recorder and the open output.
 */
#include "PluginEditor.h"

#include "NoteRecorder.h"
#include "SystemMidiDevices.h"

#include <music/NoteMessages.h>

#include <iostream>

namespace
{
// A combo box reports index -1 when nothing is selected; that, like an index past the end, gives
// an empty identifier.
juce::String identifierAt (const juce::Array<juce::MidiDeviceInfo>& devices, int index)
{
    return juce::isPositiveAndBelow (index, devices.size()) ? devices.getReference (index).identifier : juce::String();
}
} // namespace

KelvorAudioProcessorEditor::KelvorAudioProcessorEditor (KelvorAudioProcessor& owner)
    : KelvorAudioProcessorEditor (owner, SystemMidiDevices::getInstance())
{
}

// The two references are bound once, here, and cannot be changed later. The initialisers rely on
// the declaration order in the class: hostedInstrument and ownInstrument must exist before
// instrument is bound to one of them. Without a hosted instrument the editor locks its own
// critical section, so the other methods can lock without asking which case they are in.
KelvorAudioProcessorEditor::KelvorAudioProcessorEditor (KelvorAudioProcessor& owner, MidiDevices& devices)
    : AudioProcessorEditor (owner)
    , hostedInstrument (owner.getHostedInstrument())
    , ownInstrument (hostedInstrument == nullptr ? std::make_unique<Instrument> (this) : nullptr)
    , instrument (hostedInstrument != nullptr ? hostedInstrument->getInstrument() : *ownInstrument)
    , instrumentLock (hostedInstrument != nullptr ? hostedInstrument->getLock() : ownInstrumentLock)
    , midiDevices (devices)
    , deviceManager (hostedInstrument == nullptr ? devices.createInputDevices() : nullptr)
{
    informationScreen.setSize (300, 300);
    // Calls resized() at once, which is possible because the boxes are members and already built,
    // though not yet visible.
    setSize (editorSize, editorSize);
    addKeyListener (this);

    for (auto* box : { &midiInputBox, &midiInputChannelBox, &midiOutputBox, &midiOutputChannelBox })
        addAndMakeVisible (box);

    if (hostedInstrument == nullptr)
    {
        fillDeviceBox (midiInputBox, listedMidiInputs, midiDevices.getAvailableInputs(), "No Midi Inputs Enabled");
        midiInputBox.comboBox.onChange = [this]
        { midiInputChosen(); };
        fillDeviceBox (midiOutputBox, listedMidiOutputs, midiDevices.getAvailableOutputs(), "No Midi Outputs Enabled");
        midiOutputBox.comboBox.onChange = [this]
        { midiOutputChosen(); };
    }

    fillChannelBoxes();

    {
        const juce::ScopedLock lock (instrumentLock);
        // At 500 pixels and 125 pixels per unit the world measures 4 by 4 units. A change to
        // either number changes the space the balls move in.
        getWorld().setBounds ({ 0.0f, 0.0f, (float) getWidth() / pixelsPerWorldUnit, (float) getHeight() / pixelsPerWorldUnit });
    }

    addAndMakeVisible (scaleBox);
    fillScaleBox();
    addAndMakeVisible (keyBox);
    fillKeyBox();

    // Comes last because the settings are shown by selecting items, and a box that has not been
    // filled yet has none to select.
    if (hostedInstrument != nullptr)
    {
        showHostRouting();
        startTimer (Physics::KelvorWorld::tickIntervalMs);
    }
}

KelvorAudioProcessorEditor::~KelvorAudioProcessorEditor()
{
    // The editor registered itself as its own key listener, so it takes itself off the list before
    // its base classes are destroyed.
    removeKeyListener (this);

    // The application is quitting or starting afresh: the recording should hold this editor's notes.
    if (auto* recorder = NoteRecorder::getActive())
        recorder->requestUpdate();
}

//==============================================================================
void KelvorAudioProcessorEditor::showHostRouting()
{
    // The host connects the plug-in's MIDI: there is no device to choose.
    for (auto* box : { &midiInputBox, &midiOutputBox })
    {
        box->comboBox.setTextWhenNothingSelected (routedByHostText);
        box->comboBox.setEnabled (false);
    }

    showHostedSettings();
}

void KelvorAudioProcessorEditor::showHostedSettings()
{
    // The boxes show what the instrument plays with, which outlives this window and which the
    // host may change by loading a project while it is open.
    const auto settings = hostedInstrument->getSettings();
    // The boxes are set without notification here and below. Otherwise the onChange callbacks
    // would send the shown values back to the instrument as if the user had chosen them, and this
    // runs on every timer tick.
    midiInputChannelBox.comboBox.setSelectedId (settings.inputChannel, juce::dontSendNotification);
    midiOutputChannelBox.comboBox.setSelectedId (settings.outputChannel, juce::dontSendNotification);
    // Works because the items were added in the order of scaleNames, so an item's index equals the
    // enum value.
    scaleBox.comboBox.setSelectedItemIndex ((int) settings.scale, juce::dontSendNotification);
    keyBox.comboBox.setText (settings.key, juce::dontSendNotification);
}

void KelvorAudioProcessorEditor::timerCallback()
{
    showHostedSettings();
    repaint();
}

// In a host the change goes through HostedInstrument, the same object that getSettings() reads, so
// the next timer tick shows the new channel.
void KelvorAudioProcessorEditor::setMidiInputChannel (int channel)
{
    if (hostedInstrument != nullptr)
        hostedInstrument->setInputChannel (channel);
    else
        instrument.setMidiInputChannel (channel);
}

void KelvorAudioProcessorEditor::setMidiOutputChannel (int channel)
{
    if (hostedInstrument != nullptr)
        hostedInstrument->setOutputChannel (channel);
    else
        midiOutputChannel = channel;
}

// The member midiOutputChannel counts only in the standalone; in a host it keeps its initial value
// and the hosted instrument is asked instead.
int KelvorAudioProcessorEditor::getMidiOutputChannel() const noexcept
{
    return hostedInstrument != nullptr ? hostedInstrument->getOutputChannel() : midiOutputChannel;
}

void KelvorAudioProcessorEditor::fillDeviceBox (ComboBoxWithLabel& box, juce::Array<juce::MidiDeviceInfo>& listed, const juce::Array<juce::MidiDeviceInfo>& devices, const juce::String& textWhenEmpty)
{
    box.comboBox.setTextWhenNoChoicesAvailable (textWhenEmpty);
    // Kept so that a later choice can be turned back into an identifier: the item at index 2 is
    // the device at listed[2]. The list is not refreshed afterwards, which keeps items and devices
    // in step.
    listed = devices;

    // Item IDs start at 1 because a JUCE combo box reserves 0 for "nothing selected".
    for (auto i = 0; i < devices.size(); ++i)
        box.comboBox.addItem (devices.getReference (i).name, i + 1);
}

void KelvorAudioProcessorEditor::fillChannelBoxes()
{
    // The item ID is the channel number itself, so the callbacks pass getSelectedId() straight on,
    // with no offset.
    for (auto channel = 1; channel <= 16; ++channel)
    {
        midiInputChannelBox.comboBox.addItem (juce::String (channel), channel);
        midiOutputChannelBox.comboBox.addItem (juce::String (channel), channel);
    }

    midiInputChannelBox.comboBox.onChange = [this]
    { setMidiInputChannel (midiInputChannelBox.comboBox.getSelectedId()); };
    midiOutputChannelBox.comboBox.onChange = [this]
    { setMidiOutputChannel (midiOutputChannelBox.comboBox.getSelectedId()); };
}

void KelvorAudioProcessorEditor::fillScaleBox()
{
    scaleBox.comboBox.addItemList (juce::StringArray (NoteStrategy::scaleNames.data(), (int) NoteStrategy::scaleNames.size()), 1);

    // Announced once the message loop runs, when the callback below is in place. In a host the
    // box shows the instrument's scale instead.
    if (hostedInstrument == nullptr)
        scaleBox.comboBox.setSelectedId (1, juce::sendNotificationAsync);

    scaleBox.comboBox.onChange = [this]
    { scaleChosen(); };
}

// No key is selected here. In the standalone the box stays blank until the user picks one, and the
// note strategy keeps the key it started with; in a host showHostedSettings() fills it in.
void KelvorAudioProcessorEditor::fillKeyBox()
{
    juce::StringArray names;

    for (const auto& name : getNoteStrategy().getNoteNames())
        names.add (name);

    keyBox.comboBox.addItemList (names, 1);
    keyBox.comboBox.onChange = [this]
    { keyChosen(); };
}

void KelvorAudioProcessorEditor::midiInputChosen()
{
    setMidiInput (identifierAt (listedMidiInputs, midiInputBox.comboBox.getSelectedItemIndex()));
}

void KelvorAudioProcessorEditor::midiOutputChosen()
{
    setMidiOutput (identifierAt (listedMidiOutputs, midiOutputBox.comboBox.getSelectedItemIndex()));
}

void KelvorAudioProcessorEditor::scaleChosen()
{
    const auto index = scaleBox.comboBox.getSelectedItemIndex();
    const juce::ScopedLock lock (instrumentLock);

    // An index of -1, when nothing is selected, fails the range test. Choosing the scale already
    // in use does nothing, so the strategy is not set a second time.
    if (juce::isPositiveAndBelow (index, 3) && index != (int) getNoteStrategy().getStrategy())
        getNoteStrategy().setStrategy ((NoteStrategy::Strategy) index);
}

void KelvorAudioProcessorEditor::keyChosen()
{
    auto& box = keyBox.comboBox;
    // Held because in a host the note strategy belongs to an instrument that another thread may be
    // using.
    const juce::ScopedLock lock (instrumentLock);
    getNoteStrategy().setKey (box.getItemText (box.getSelectedItemIndex()).toStdString());
}

std::array<ComboBoxWithLabel*, 6> KelvorAudioProcessorEditor::getBoxes() noexcept
{
    return { &midiInputBox, &midiInputChannelBox, &midiOutputBox, &midiOutputChannelBox, &scaleBox, &keyBox };
}

// At 500 by 500 pixels the top strip is 40 high, in two rows of 20 split at x = 250, and the
// bottom strip is 20 high with a scale box of 250 and a key box of 125. The jmin calls keep sizes
// from going negative in a small window: at a height of 30 the top strip takes all 30 and the
// bottom strip gets 0.
void KelvorAudioProcessorEditor::resized()
{
    const auto width = getWidth();
    const auto height = getHeight();

    const auto top = juce::jmin (40, height);
    const auto upperRow = juce::jmin (top, (int) (top * 0.5));
    const auto leftColumn = juce::jmin (width, (int) (width * 0.5));
    const auto bottom = juce::jmin (20, height - top);

    midiInputBox.setBounds (0, 0, leftColumn, upperRow);
    midiInputChannelBox.setBounds (leftColumn, 0, width - leftColumn, upperRow);
    midiOutputBox.setBounds (0, upperRow, leftColumn, top - upperRow);
    midiOutputChannelBox.setBounds (leftColumn, upperRow, width - leftColumn, top - upperRow);
    scaleBox.setBounds (0, height - bottom, leftColumn, bottom);
    keyBox.setBounds (leftColumn, height - bottom, juce::jmin (width - leftColumn, (int) ((width - leftColumn) * 0.5)), bottom);
}

//==============================================================================
void KelvorAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));

    g.setColour (juce::Colours::white);
    // Held to the end of the call, so that the ball count and the drawn bodies come from the same
    // state and no tick falls in the middle of the drawing.
    const juce::ScopedLock lock (instrumentLock);
    auto& world = getWorld();
    g.drawSingleLineText ("Number of balls: " + juce::String (world.getBalls().size()), 20, getHeight() - 80);

    const auto bounds = world.getBounds();
    auto& physicsWorld = world.getPhysicsWorld();
    juce::Box2DRenderer renderer;
    // Stretches the world's bounds over the whole component, which makes drawn positions agree
    // with the pixel conversion in Instrument::click as long as the editor keeps the size it was
    // built with.
    renderer.render (g, physicsWorld, bounds.getX(), bounds.getY(), bounds.getRight(), bounds.getBottom(), getLocalBounds().toFloat());
    // The renderer dies with this call; leave the world no pointer to it.
    physicsWorld.SetDebugDraw (nullptr);
}

//==============================================================================
bool KelvorAudioProcessorEditor::keyPressed (const juce::KeyPress& key)
{
    // Every key press is used here, bound or not, so none reaches the window behind.
    {
        const juce::ScopedLock lock (instrumentLock);

        // With a modifier held the press ends here, so Ctrl+H does not open the help. The inner
        // scope also releases the lock before the dialog is launched, so opening it cannot hold up
        // the thread that ticks the world.
        if (instrument.pressKey (key) || key.getModifiers().isAnyModifierKeyDown())
            return true;
    }

    if (juce::CharacterFunctions::toUpperCase ((juce::juce_wchar) key.getKeyCode()) == 'H')
        showInformation();

    return true;
}

// The listener form, needed for keys pressed while a child such as a box has the focus; it gives
// them the same treatment as the editor's own.
bool KelvorAudioProcessorEditor::keyPressed (const juce::KeyPress& key, juce::Component*)
{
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
    // Returns at once and leaves the dialog open, so the world goes on running and the screen lent
    // to it must outlive the window. It does so as a member of this editor.
    options.launchAsync();
}

void KelvorAudioProcessorEditor::mouseUp (const juce::MouseEvent& event)
{
    const juce::ScopedLock lock (instrumentLock);
    // The event's position is relative to the editor, which is the pixel space click() expects.
    instrument.click (event.position);
}

//==============================================================================
void KelvorAudioProcessorEditor::setMidiInput (const juce::String& identifier)
{
    // The device manager takes an empty identifier to mean every enabled input, which would
    // deliver each message of an input chosen before a second time. In a host there are no devices.
    if (identifier.isEmpty() || deviceManager == nullptr)
        return;

    // Removed before it is added again, so that choosing the same input twice does not register
    // this editor twice and play each note double. Inputs chosen earlier keep their callbacks.
    deviceManager->removeMidiInputDeviceCallback (identifier, this);

    if (! deviceManager->isMidiInputDeviceEnabled (identifier))
        deviceManager->setMidiInputDeviceEnabled (identifier, true);

    deviceManager->addMidiInputDeviceCallback (identifier, this);
}

void KelvorAudioProcessorEditor::handleIncomingMidiMessage (juce::MidiInput*, const juce::MidiMessage& message)
{
    // This is called on the MIDI input thread: queue and hand over, nothing else.
    const juce::ScopedLock lock (pendingMessagesLock);
    pendingMessages.add (message);
    // Several triggers may merge into a single callback, which is why messages are collected in an
    // array and not in one slot.
    triggerAsyncUpdate();
}

// Takes the whole queue by swapping it with an empty array, so the MIDI thread waits only for the
// swap and not for the physics. The queue's lock is released before the instrument's is taken, so
// the two are never held together here. Messages are acted on in their order of arrival.
void KelvorAudioProcessorEditor::handleAsyncUpdate()
{
    juce::Array<juce::MidiMessage> messages;

    {
        const juce::ScopedLock lock (pendingMessagesLock);
        messages.swapWith (pendingMessages);
    }

    const juce::ScopedLock lock (instrumentLock);

    for (const auto& message : messages)
        instrument.actOn (message);
}

//==============================================================================
void KelvorAudioProcessorEditor::setMidiOutput (const juce::String& identifier)
{
    // The new device is opened while the old one still plays. If opening fails, opened stays null
    // and the move below still drops the old output, so afterwards there is no output at all and
    // the error is printed.
    std::unique_ptr<NoteOutput> opened;

    if (auto device = midiDevices.openOutput (identifier))
        opened = std::make_unique<NoteOutput> (std::move (device));

    // The previous output goes only now, ending the notes it still had waiting.
    midiOutput = std::move (opened);

    if (midiOutput == nullptr)
        std::cerr << "Error opening midioutput device " << identifier << std::endl;
}

void KelvorAudioProcessorEditor::sendNoteOnMessage (int noteNumber, float velocity)
{
    auto* recorder = NoteRecorder::getActive();

    // With nowhere to send the note, it returns before building any messages. A recorder alone is
    // enough to go on, so notes are recorded even when no output is open.
    if (midiOutput == nullptr && recorder == nullptr)
        return;

    const auto buffer = NoteMessages::make (midiOutputChannel, noteNumber, velocity);
    // Read once and used for both, so the recording and the device get the same start time for the
    // note.
    const auto now = juce::Time::getMillisecondCounterHiRes();

    if (recorder != nullptr)
        recorder->record (buffer, now, NoteMessages::sampleRate);

    if (midiOutput != nullptr)
        midiOutput->sendBlockOfMessages (buffer, now, NoteMessages::sampleRate);
}
