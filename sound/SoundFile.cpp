/*
 * Renders the notes of a MIDI file to audio offline, as fast as the synthesizer and the writer go.
 * notesOf flattens the tracks into one list of messages sorted by frame; write walks that list
 * once, handing each buffer the messages that fall inside it and passing the sound on to a WAV or
 * FLAC writer. After the piece's own length it goes on only while voices still sound, up to a
 * fixed limit.
 */
#include "SoundFile.h"

#include <files/WholeFile.h>
#include <juce_audio_formats/juce_audio_formats.h>

namespace SoundFile
{
namespace
{
    constexpr int bitsPerSample = 24;
    constexpr int framesPerWrite = 4096;
    // FLAC's own default compression.
    constexpr int flacCompression = 5;

    // Any name that does not end in .flac gets WAV, so isAudioFile is the check for names that ask
    // for neither.
    std::unique_ptr<juce::AudioFormat> formatFor (const juce::File& target)
    {
        if (target.hasFileExtension ("flac"))
            return std::make_unique<juce::FlacAudioFormat>();

        return std::make_unique<juce::WavAudioFormat>();
    }
} // namespace

bool isAudioFile (const juce::File& file)
{
    return file.hasFileExtension ("wav;flac");
}

std::vector<Note> notesOf (const juce::MidiFile& midiFile, double sampleRate)
{
    // The conversion to seconds rewrites the time stamps in place, so it works on a copy.
    auto timed = midiFile;
    timed.convertTimestampTicksToSeconds();
    std::vector<Note> notes;

    for (auto track = 0; track < timed.getNumTracks(); ++track)
    {
        const auto& sequence = *timed.getTrack (track);

        for (auto index = 0; index < sequence.getNumEvents(); ++index)
        {
            const auto& message = sequence.getEventPointer (index)->message;

            if (! message.isNoteOnOrOff())
                continue;

            const auto frame = (juce::int64) std::llround (message.getTimeStamp() * sampleRate);
            const auto* bytes = message.getRawData();
            notes.push_back ({ frame, { bytes[0], bytes[1], bytes[2] } });
        }
    }

    // The tracks one after the other, then in time order: the same time keeps the file's order.
    std::stable_sort (notes.begin(), notes.end(), [] (const Note& a, const Note& b)
                      { return a.frame < b.frame; });
    return notes;
}

juce::Result write (const juce::MidiFile& midiFile, Synthesizer& synthesizer, double minimumSeconds, const juce::File& target, juce::OutputStream& stream)
{
    const auto sampleRate = synthesizer.getSettings().sampleRate;
    const auto format = formatFor (target);
    // A JUCE writer deletes the stream it was given, so it gets a wrapper made for it and not the
    // caller's own stream.
    std::unique_ptr<juce::AudioFormatWriter> writer (format->createWriterFor (new WholeFile::BorrowedStream (stream), sampleRate, 2, bitsPerSample, {},
                                                                              target.hasFileExtension ("flac") ? flacCompression : 0));

    if (writer == nullptr)
        return juce::Result::fail ("the " + format->getFormatName() + " format cannot take " + juce::String (sampleRate) + " Hz");

    const auto notes = notesOf (midiFile, sampleRate);
    const auto lastNoteFrame = notes.empty() ? (juce::int64) 0 : (juce::int64) notes.back().frame;
    // The last message must lie inside the rendered range: at 48000 Hz, with 2 seconds asked for
    // and a last message at frame 96000, this gives 96001. Without notes at least one frame is
    // still rendered.
    const auto minimumFrames = juce::jmax ((juce::int64) std::llround (minimumSeconds * sampleRate), lastNoteFrame + 1);
    const auto longestFrames = minimumFrames + (juce::int64) std::llround (longestTailSeconds * sampleRate);

    juce::AudioBuffer<float> buffer (2, framesPerWrite);
    std::vector<Synthesizer::TimedMessage> due;
    auto next = notes.begin();

    for (juce::int64 start = 0; start < minimumFrames || (start < longestFrames && synthesizer.getNumSoundingVoices() > 0);)
    {
        // The piece's own length exactly, then the tail in whole writes, the last one cut at the
        // longest tail.
        const auto end = start < minimumFrames ? minimumFrames : longestFrames;
        // 96001 frames take 23 writes of 4096 and one of 1793; the voices are first asked about
        // after that.
        const auto frames = (int) juce::jmin ((juce::int64) framesPerWrite, end - start);
        due.clear();

        // next carries over from one buffer to the following one, so each message is played once,
        // at a frame counted from this buffer's start.
        for (; next != notes.end() && next->frame < start + frames; ++next)
            due.push_back ({ (int) (next->frame - start), { next->bytes[0], next->bytes[1], next->bytes[2] } });

        synthesizer.render (buffer.getWritePointer (0), buffer.getWritePointer (1), frames, due.data(), (int) due.size());

        if (! writer->writeFromAudioSampleBuffer (buffer, 0, frames))
            return juce::Result::fail ("the audio could not be written");

        start += frames;
    }

    // The writer completes the file as it is destroyed on return, so the stream has to outlive
    // this call.
    return juce::Result::ok();
}
} // namespace SoundFile
