#include "PluginEditor.h"

#include "SystemMidiDevices.h"

#include <iostream>

KelvorAudioProcessorEditor::KelvorAudioProcessorEditor (KelvorAudioProcessor& owner)
    : KelvorAudioProcessorEditor (owner, SystemMidiDevices::getInstance())
{
}

KelvorAudioProcessorEditor::KelvorAudioProcessorEditor (KelvorAudioProcessor& owner, MidiDevices& devices)
    : AudioProcessorEditor (owner)
    , midiDevices (devices)
{
    setSize (editorSize, editorSize);
    addKeyListener (this);

    world.setBounds ({ 0.0f, 0.0f, (float) getWidth() / pixelsPerWorldUnit, (float) getHeight() / pixelsPerWorldUnit });
}

KelvorAudioProcessorEditor::~KelvorAudioProcessorEditor()
{
    removeKeyListener (this);
}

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

bool KelvorAudioProcessorEditor::keyPressed (const juce::KeyPress&)
{
    return true;
}

void KelvorAudioProcessorEditor::resized() {}

bool KelvorAudioProcessorEditor::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    return keyPressed (key);
}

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
