// Fuzz target: arbitrary bytes become a stream of MIDI messages (any status, running status,
// truncated and oversized messages, SysEx), key presses, channel changes and ticks. Most inputs
// play them on the instrument's core directly; one in eight plays them through the standalone's
// input queue and window instead, with an output open. Every input checks what the instrument
// promises: never more balls than the limit, only valid notes, and every Note On that reached the
// output followed by its Note Off.
//
// Built with libFuzzer under clang (scripts/fuzz.sh); the same function also replays the seed
// corpus in every ordinary test build (ReplayCorpus.cpp).

#include "Promise.h"

#include <helpers/LoopbackMidi.h>
#include <helpers/MessageLoop.h>
#include <map>
#include <music/NoteMessages.h>
#include <standalone/PluginProcessor.h>
#include <ui/KeyPresses.h>
#include <ui/PluginEditor.h>

namespace
{
/** Reads the fuzzer's bytes one decision at a time; past the end every read gives 0. */
class ByteReader
{
public:
    ByteReader (const uint8_t* dataToRead, size_t sizeToRead)
        : data (dataToRead)
        , size (sizeToRead)
    {
    }

    bool empty() const { return position >= size; }
    int next() { return empty() ? 0 : data[position++]; }

    /** Up to count bytes, fewer at the end of the input. */
    std::vector<juce::uint8> take (int count)
    {
        const auto available = std::min ((size_t) count, size - std::min (size, position));
        std::vector<juce::uint8> bytes (data + position, data + position + available);
        position += available;
        return bytes;
    }

private:
    const uint8_t* data;
    size_t size;
    size_t position = 0;
};

/** What an input plays on: a way to deliver messages, press keys, set channels and tick. */
class Player
{
public:
    virtual ~Player() = default;
    virtual void deliver (const juce::MidiMessage& message) = 0;
    virtual void handleDelivered() = 0;
    virtual void press (const juce::KeyPress& key) = 0;
    virtual void setInputChannel (int channel) = 0;
    virtual void setOutputChannel (int channel) = 0;
    virtual Instrument& getInstrument() = 0;
    virtual void tick() = 0;
};

/** The core alone: an instrument whose notes are checked as they are played: each becomes the two
    messages every output sends, a Note On and a Note Off of the same channel and note. */
class CorePlayer final : public Player
    , private Physics::NotePlayer
{
public:
    CorePlayer() { instrument.seed (1); }

    void deliver (const juce::MidiMessage& message) override { instrument.actOn (message); }
    void handleDelivered() override {}
    void press (const juce::KeyPress& key) override
    {
        if (const auto command = commandForKey (key))
            instrument.perform (*command);
    }
    void setInputChannel (int channel) override { instrument.setMidiInputChannel (channel); }
    void setOutputChannel (int) override {}
    Instrument& getInstrument() override { return instrument; }
    void tick() override { instrument.tick(); }

private:
    Instrument instrument { *this, std::make_unique<Physics::SeededRandom>() };

    void sendNoteOnMessage (int noteNumber, float velocity) override
    {
        std::vector<juce::MidiMessage> messages;

        for (const auto metadata : NoteMessages::make (1, noteNumber, velocity))
            messages.push_back (metadata.getMessage());

        const auto isMidi = [] (const juce::MidiMessage& m)
        { return m.getRawDataSize() == 3 && m.getRawData()[1] < 0x80 && m.getRawData()[2] < 0x80; };
        check (messages.size() == 2 && isMidi (messages[0]) && isMidi (messages[1]), "a note is sent as valid MIDI");
        check (messages[0].isNoteOn (true) && messages[1].isNoteOff() && messages[0].getNoteNumber() == messages[1].getNoteNumber(),
               "a note is a Note On and its Note Off");
    }
};

/** The standalone as it runs: the processor's window and instrument, input through the queue. */
class WindowPlayer final : public Player
{
public:
    explicit WindowPlayer (LoopbackMidi& devices)
        : processor (devices)
        , window (processor.createEditorIfNeeded())
        , editor (dynamic_cast<KelvorAudioProcessorEditor&> (*window))
        , live (*processor.getInstrument())
    {
        // The world ticks only when the input says so: a tick of a crowd takes long under the
        // sanitizers, and a running timer would keep the message loop busy for ever.
        live.getTimer().stopTimer();
        live.setMidiOutput ("synth-id");
    }

    void deliver (const juce::MidiMessage& message) override { live.handleIncomingMidiMessage (nullptr, message); }
    void handleDelivered() override { live.handleAsyncUpdate(); }
    void press (const juce::KeyPress& key) override { editor.keyPressed (key); }
    void setInputChannel (int channel) override { live.setInputChannel (channel); }
    void setOutputChannel (int channel) override { live.setOutputChannel (channel); }
    Instrument& getInstrument() override { return live.getInstrument(); }
    void tick() override { live.tick(); }

private:
    KelvorAudioProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> window;
    KelvorAudioProcessorEditor& editor;
    StandaloneInstrument& live;
};

/** Splits bytes as a device would send them into messages, running status and SysEx included. */
void deliverStream (Player& player, const std::vector<juce::uint8>& bytes, juce::uint8& runningStatus)
{
    auto position = 0;
    const auto size = (int) bytes.size();

    while (position < size)
    {
        auto used = 0;
        const juce::MidiMessage message (bytes.data() + position, size - position, used, runningStatus, 0.0, false);

        if (message.getRawDataSize() == 0 || used <= 0)
        {
            ++position; // a data byte with no status before it: a device would drop it
            continue;
        }

        position += used;

        if (message.getRawData()[0] < 0xF0)
            runningStatus = message.getRawData()[0];

        player.deliver (message);
    }
}

/** Every Note On written is followed by as many Note Offs of its channel and note. */
bool everyNoteEnded (const std::vector<LoopbackMidi::WrittenMessage>& written)
{
    std::map<std::pair<int, int>, int> sounding;

    for (const auto& message : written)
    {
        const auto key = std::make_pair (message.bytes[0] & 0x0F, (int) message.bytes[1]);

        if ((message.bytes[0] & 0xF0) == 0x90)
            ++sounding[key];
        else if ((message.bytes[0] & 0xF0) == 0x80)
            sounding[key] = std::max (0, sounding[key] - 1);
    }

    return std::all_of (sounding.begin(), sounding.end(), [] (const auto& entry)
                        { return entry.second == 0; });
}

/** Plays one input's decisions. */
void play (Player& player, ByteReader& input)
{
    // Channels outside 1 to 16 too: the instrument must cope with whatever it is set to.
    player.setInputChannel (input.next() % 18);
    player.setOutputChannel (input.next() % 18);

    juce::uint8 runningStatus = 0;
    // Enough ticks to interleave with the messages. A crowd of hundreds of balls only costs the
    // engine's time (the benchmark measures it), seconds a tick under the sanitizers, so the world
    // does not tick once it holds more than a few hundred.
    auto ticksLeft = 8;
    const auto tick = [&player]
    {
        if (player.getInstrument().getWorld().getBalls().size() <= 500)
            player.tick();
    };
    const int keyCodes[] = { '3', '4', '5', '6', '7', '8', '9', 'r', 'R', 'i', 'I', 'd', 'D', 'n', 'g', juce::KeyPress::numberPad7 };

    while (! input.empty())
    {
        switch (input.next() % 10)
        {
            case 0:
            case 1:
            case 2:
                deliverStream (player, input.take (1 + input.next() % 48), runningStatus);
                break;
            case 3:
            {
                // One message of any length and content: truncated, oversized, nonsense.
                const auto raw = input.take (1 + input.next() % 40);

                if (! raw.empty())
                    player.deliver (juce::MidiMessage (raw.data(), (int) raw.size()));

                break;
            }
            case 4:
            case 5:
                player.handleDelivered();
                break;
            case 6:
                if (ticksLeft-- > 0)
                    tick();

                break;
            case 7:
                player.press (juce::KeyPress (keyCodes[input.next() % (int) std::size (keyCodes)]));
                break;
            case 8:
                player.setInputChannel (input.next() % 18);
                break;
            default:
                player.setOutputChannel (input.next() % 18);
                break;
        }

        check (player.getInstrument().getWorld().getBalls().size() <= Physics::KelvorWorld::maxBalls, "never more balls than the limit");
    }

    player.handleDelivered();
    tick();
}

/** What outlives one input: the GUI layer and the loopback devices. */
struct Host
{
    juce::ScopedJuceInitialiser_GUI gui;
    LoopbackMidi midi;

    Host()
    {
        midi.addOutput ("Synth", "synth-id");
        // What the device's thread drops for coming over 200 ms late is the loaded machine's
        // doing; the closing output's own resend is checked all the same.
        midi.setDropsLateMessages (false);
    }
};

// Made on the first input. libFuzzer ends the process with exit(), when JUCE's own statics may
// already be gone, so it never destroys it; the corpus replayer does, before it returns.
Host* instance = nullptr;
} // namespace

/** Tears down the devices and the GUI layer, which also stops JUCE's timer thread. */
extern "C" void kelvorFuzzTargetShutdown()
{
    delete instance;
    instance = nullptr;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (instance == nullptr)
        instance = new Host();

    ByteReader input (data, size);

    if (input.next() >= 0xE0)
    {
        {
            WindowPlayer window (instance->midi);
            play (window, input);
        }

        // Closing the output sent the Note Offs still waiting; whatever else the window posted is
        // delivered to nobody.
        check (everyNoteEnded (instance->midi.takeWrittenMessages()), "every Note On followed by its Note Off");

        while (juce::dispatchNextMessageOnSystemQueue (true))
        {
        }
    }
    else
    {
        CorePlayer core;
        play (core, input);
    }

    return 0;
}
