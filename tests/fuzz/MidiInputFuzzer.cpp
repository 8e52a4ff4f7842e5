// Fuzz target: arbitrary bytes become a stream of MIDI messages (any status, running status,
// truncated and oversized messages, SysEx) delivered through the editor's input path into a live
// editor with a world, with the channels changing and the world ticking in between.
//
// Built with libFuzzer under clang (scripts/fuzz.sh); the same function also replays the seed
// corpus in every ordinary test build (ReplayCorpus.cpp).

#include <app/PluginEditor.h>
#include <helpers/LoopbackMidi.h>

namespace juce
{
// The message loop's own step, to deliver the asynchronous updates the editors posted.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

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

/** What outlives one input: the GUI layer, the loopback devices, the processor and the live
    editor, which is made anew only when an input asks for it (opening an output and closing it
    again costs milliseconds, most of the time a fuzzer has for one input). */
struct Host
{
    juce::ScopedJuceInitialiser_GUI gui;
    LoopbackMidi midi;
    KelvorAudioProcessor processor;
    std::unique_ptr<KelvorAudioProcessorEditor> editor;

    Host() { midi.addOutput ("Synth", "synth-id"); }

    KelvorAudioProcessorEditor& freshEditor (bool withOutput)
    {
        editor.reset();
        editor = std::make_unique<KelvorAudioProcessorEditor> (processor, midi);

        // The world ticks only when an input says so. Left running, its 60 ms timer would fire
        // while messages are drained after every input, and once a tick takes longer than that
        // (a crowd of balls under the sanitizers) draining would never end.
        editor->getWorld().stopTimer();

        if (withOutput)
            editor->setMidiOutput ("synth-id");

        return *editor;
    }
};

// Made on the first input. libFuzzer ends the process with exit(), when JUCE's own statics may
// already be gone, so it never destroys it; the corpus replayer does, before it returns.
Host* instance = nullptr;

Host& host()
{
    if (instance == nullptr)
        instance = new Host();

    return *instance;
}

/** Splits bytes as a device would send them into messages, running status and SysEx included. */
void deliverStream (KelvorAudioProcessorEditor& editor, const std::vector<juce::uint8>& bytes, juce::uint8& runningStatus)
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

        editor.handleIncomingMidiMessage (nullptr, message);
    }
}

constexpr size_t maxBallsToTick = 500;

const int keyCodes[] = { '3', '4', '5', '6', '7', '8', '9', 'r', 'R', 'i', 'I', 'd', 'D', 'n', 'g', juce::KeyPress::numberPad7 };
} // namespace

/** Tears down the editor, the devices and the GUI layer, which also stops JUCE's timer thread. */
extern "C" void kelvorFuzzTargetShutdown()
{
    delete instance;
    instance = nullptr;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    auto& shared = host();
    ByteReader input (data, size);

    {
        // Most inputs play on in the editor the last one left, in a world started afresh; a few
        // make a new editor, which also tears the old one down with whatever it still held.
        const auto editorChoice = input.next();
        auto& editor = editorChoice >= 0xF0 || shared.editor == nullptr ? shared.freshEditor (editorChoice % 2 == 0) : *shared.editor;
        editor.getWorld().createPolygon (3);

        // Channels outside 1 to 16 too: the editor must cope with whatever it is set to.
        editor.setMidiInputChannel (input.next() % 18);
        editor.setMidiOutputChannel (input.next() % 18);

        juce::uint8 runningStatus = 0;
        // Enough ticks to interleave with the messages. A crowd of hundreds of balls only costs
        // the engine's time (the benchmark measures it), seconds a tick under the sanitizers, so
        // the world does not tick once it holds more than a few hundred.
        auto ticksLeft = 8;
        const auto tick = [&editor]
        {
            if (editor.getWorld().getBalls().size() <= maxBallsToTick)
                editor.getWorld().timerCallback();
        };

        while (! input.empty())
        {
            switch (input.next() % 10)
            {
                case 0:
                case 1:
                case 2:
                    deliverStream (editor, input.take (1 + input.next() % 48), runningStatus);
                    break;
                case 3:
                {
                    // One message of any length and content: truncated, oversized, nonsense.
                    const auto raw = input.take (1 + input.next() % 40);

                    if (! raw.empty())
                        editor.handleIncomingMidiMessage (nullptr, juce::MidiMessage (raw.data(), (int) raw.size()));

                    break;
                }
                case 4:
                case 5:
                    editor.handleAsyncUpdate();
                    break;
                case 6:
                    if (ticksLeft-- > 0)
                        tick();

                    break;
                case 7:
                    editor.keyPressed (juce::KeyPress (keyCodes[input.next() % (int) std::size (keyCodes)]));
                    break;
                case 8:
                    editor.setMidiInputChannel (input.next() % 18);
                    break;
                default:
                    editor.setMidiOutputChannel (input.next() % 18);
                    break;
            }
        }

        editor.handleAsyncUpdate();
        tick();
    }

    while (juce::dispatchNextMessageOnSystemQueue (true))
    {
    }

    // The loopback keeps what it writes for tests to read; nobody reads it here.
    shared.midi.clearWrittenMessages();

    return 0;
}
