#include "PluginEditor.h"

#include "SystemMidiDevices.h"

#include <iostream>

namespace
{
juce::String identifierAt (const juce::Array<juce::MidiDeviceInfo>& devices, int index)
{
    return juce::isPositiveAndBelow (index, devices.size()) ? devices.getReference (index).identifier : juce::String();
}

int sidesForKey (int keyCode)
{
    for (auto sides = 3; sides <= 9; ++sides)
    {
        const int numberPadKeys[] = { juce::KeyPress::numberPad3, juce::KeyPress::numberPad4, juce::KeyPress::numberPad5, juce::KeyPress::numberPad6,
                                      juce::KeyPress::numberPad7, juce::KeyPress::numberPad8, juce::KeyPress::numberPad9 };

        if (keyCode == '0' + sides || keyCode == numberPadKeys[sides - 3])
            return sides;
    }

    return 0;
}
} // namespace

KelvorAudioProcessorEditor::KelvorAudioProcessorEditor (KelvorAudioProcessor& owner)
    : KelvorAudioProcessorEditor (owner, SystemMidiDevices::getInstance())
{
}

KelvorAudioProcessorEditor::KelvorAudioProcessorEditor (KelvorAudioProcessor& owner, MidiDevices& devices)
    : AudioProcessorEditor (owner)
    , midiDevices (devices)
    , deviceManager (devices.createInputDevices())
{
    random.setSeedRandomly();
    informationScreen.setSize (300, 300);
    setSize (editorSize, editorSize);
    addKeyListener (this);

    for (auto* box : { &midiInputBox, &midiInputChannelBox, &midiOutputBox, &midiOutputChannelBox })
        addAndMakeVisible (box);

    fillDeviceBox (midiInputBox, listedMidiInputs, midiDevices.getAvailableInputs(), "No Midi Inputs Enabled");
    midiInputBox.comboBox.onChange = [this]
    { midiInputChosen(); };
    fillChannelBoxes();
    fillDeviceBox (midiOutputBox, listedMidiOutputs, midiDevices.getAvailableOutputs(), "No Midi Outputs Enabled");
    midiOutputBox.comboBox.onChange = [this]
    { midiOutputChosen(); };

    world.setBounds ({ 0.0f, 0.0f, (float) getWidth() / pixelsPerWorldUnit, (float) getHeight() / pixelsPerWorldUnit });

    addAndMakeVisible (scaleBox);
    fillScaleBox();
    addAndMakeVisible (keyBox);
    fillKeyBox();
}

KelvorAudioProcessorEditor::~KelvorAudioProcessorEditor()
{
    removeKeyListener (this);
}

//==============================================================================
void KelvorAudioProcessorEditor::fillDeviceBox (ComboBoxWithLabel& box, juce::Array<juce::MidiDeviceInfo>& listed, const juce::Array<juce::MidiDeviceInfo>& devices, const juce::String& textWhenEmpty)
{
    box.comboBox.setTextWhenNoChoicesAvailable (textWhenEmpty);
    listed = devices;

    for (auto i = 0; i < devices.size(); ++i)
        box.comboBox.addItem (devices.getReference (i).name, i + 1);
}

void KelvorAudioProcessorEditor::fillChannelBoxes()
{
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
    scaleBox.comboBox.addItem ("random", 1);
    scaleBox.comboBox.addItem ("major", 2);
    scaleBox.comboBox.addItem ("minor", 3);
    // Announced once the message loop runs, when the callback below is in place.
    scaleBox.comboBox.setSelectedId (1, juce::sendNotificationAsync);
    scaleBox.comboBox.onChange = [this]
    { scaleChosen(); };
}

void KelvorAudioProcessorEditor::fillKeyBox()
{
    juce::StringArray names;

    for (const auto& name : noteStrategy.getNoteNames())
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

    if (juce::isPositiveAndBelow (index, 3) && index != (int) noteStrategy.getStrategy())
        noteStrategy.setStrategy ((NoteStrategy::Strategy) index);
}

void KelvorAudioProcessorEditor::keyChosen()
{
    auto& box = keyBox.comboBox;
    noteStrategy.setKey (box.getItemText (box.getSelectedItemIndex()).toStdString());
}

std::array<ComboBoxWithLabel*, 6> KelvorAudioProcessorEditor::getBoxes() noexcept
{
    return { &midiInputBox, &midiInputChannelBox, &midiOutputBox, &midiOutputChannelBox, &scaleBox, &keyBox };
}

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
    g.drawSingleLineText ("Number of balls: " + juce::String (world.getBalls().size()), 20, getHeight() - 80);

    const auto bounds = world.getBounds();
    auto& physicsWorld = world.getPhysicsWorld();
    juce::Box2DRenderer renderer;
    renderer.render (g, physicsWorld, bounds.getX(), bounds.getY(), bounds.getRight(), bounds.getBottom(), getLocalBounds().toFloat());
    // The renderer dies with this call; leave the world no pointer to it.
    physicsWorld.SetDebugDraw (nullptr);
}

//==============================================================================
bool KelvorAudioProcessorEditor::keyPressed (const juce::KeyPress& key)
{
    // Every key press is used here, bound or not, so none reaches the window behind.
    if (key.getModifiers().isAnyModifierKeyDown())
        return true;

    if (const auto sides = sidesForKey (key.getKeyCode()); sides != 0)
    {
        world.createPolygon (sides);
        return true;
    }

    auto& polygon = world.getPolygon();

    switch (juce::CharacterFunctions::toUpperCase ((juce::juce_wchar) key.getKeyCode()))
    {
        case 'R':
            polygon.stepRotationSpeed();
            break;
        case 'I':
            polygon.slideEdges (Physics::Polygon::edgeStep);
            break;
        case 'D':
            polygon.slideEdges (-Physics::Polygon::edgeStep);
            break;
        case 'H':
            showInformation();
            break;
        default:
            break;
    }

    return true;
}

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
    options.launchAsync();
}

void KelvorAudioProcessorEditor::mouseUp (const juce::MouseEvent& event)
{
    const auto point = b2Vec2 (event.position.x / pixelsPerWorldUnit, event.position.y / pixelsPerWorldUnit);

    // At the ball limit no note is chosen either: the click makes no ball.
    if (! world.getPolygon().containsPoint (point) || ! world.acceptsNewBall())
        return;

    const auto note = noteStrategy.getRandomNote();
    const auto velocity = (float) random.nextInt (127);
    world.spawnBall (note, velocity);
}

//==============================================================================
void KelvorAudioProcessorEditor::setMidiInput (const juce::String& identifier)
{
    // The device manager takes an empty identifier to mean every enabled input, which would
    // deliver each message of an input chosen before a second time.
    if (identifier.isEmpty())
        return;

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
    triggerAsyncUpdate();
}

void KelvorAudioProcessorEditor::handleAsyncUpdate()
{
    juce::Array<juce::MidiMessage> messages;

    {
        const juce::ScopedLock lock (pendingMessagesLock);
        messages.swapWith (pendingMessages);
    }

    for (const auto& message : messages)
        actOn (message);
}

void KelvorAudioProcessorEditor::actOn (const juce::MidiMessage& message)
{
    if (message.getChannel() != midiInputChannel)
        return;

    if (message.isNoteOn (false))
        world.spawnBall (message.getNoteNumber(), (float) message.getVelocity());
    else if (message.isController())
        world.getPolygon().setRotationSpeedFromController (message.getControllerValue());
}

//==============================================================================
void KelvorAudioProcessorEditor::setMidiOutput (const juce::String& identifier)
{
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
    if (midiOutput == nullptr)
        return;

    const auto channelOffset = juce::jlimit (1, 16, midiOutputChannel) - 1;
    const auto note = noteNumber & 0x7F;
    const auto velocityByte = (int) juce::jlimit (0.0f, 127.0f, velocity);

    juce::MidiBuffer buffer;
    buffer.addEvent (juce::MidiMessage (0x90 + channelOffset, note, velocityByte), 0);
    buffer.addEvent (juce::MidiMessage (0x80 + channelOffset, note, 0), 4410);

    midiOutput->sendBlockOfMessages (buffer, juce::Time::getMillisecondCounterHiRes(), 44100.0);
}
