#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

struct AVCodecParameters;

namespace orvanthe
{
namespace ffmpeg
{
class Library;
}

/** Reads every audio file the program opens through FFmpeg: mp3, m4a, aac, caf, wav, aiff, flac
    and the sound of mp4, mov and m4v videos. It stands in for the system decoders of other
    platforms, and FFmpeg's demuxers withstand damaged files where JUCE's own readers did not.

    A reader gives float samples at the file's own sample rate and channel count. Where the file
    records its encoder's delay and padding (LAME's header in mp3, the edit list in mp4), frame 0
    is the first real frame and the length ends at the last one; reads past the end give zeros.
    Every read gives the samples of a straight decode wherever it starts: a seek lands before the
    target and decodes up to it (AAC's synthesised noise excepted, which no seek can reproduce).

    Samples that decode to NaN or infinity (a damaged float file) read as 0.

    A file FFmpeg cannot open, or one without a decodable audio stream, gives no reader.
    It cannot write files.

    Threads: the format keeps no state, so createReaderFor may run on several threads at once
    [[ any_thread ]]. Each reader owns its own FFmpeg contexts and, like any JUCE reader, is used
    by one thread at a time. */
class FFmpegAudioFormat : public juce::AudioFormat
{
public:
    FFmpegAudioFormat();

    juce::Array<int> getPossibleSampleRates() override { return {}; }
    juce::Array<int> getPossibleBitDepths() override { return {}; }
    bool canDoStereo() override { return true; }
    bool canDoMono() override { return true; }
    bool isCompressed() override { return true; }

    /** Opens the file behind a FileInputStream by its path, any other stream through its reads
        and seeks. [[ any_thread ]] */
    juce::AudioFormatReader* createReaderFor (
        juce::InputStream* sourceStream, bool deleteStreamIfOpeningFails) override;

    using juce::AudioFormat::createWriterFor;
    juce::AudioFormatWriter* createWriterFor (
        juce::OutputStream*, double, unsigned int, int, const juce::StringPairArray&, int) override
    {
        return nullptr;
    }
};

/** The most frames `bytes` of a stream's data can hold: for plain PCM what they hold at the
    stream's sample size and channel count, for any other codec MediaLimits::maxFramesPerByte per
    byte. A reader believes no longer length than this, and video sound extraction writes no
    more. [[ any_thread ]] */
juce::int64 framesBytesCanHold (const ffmpeg::Library& av, const AVCodecParameters& stream, juce::int64 bytes);

/** Sets NaN and infinite samples to 0: a damaged float file decodes to them, and neither the
    stretcher, the analyses nor an encoder copes with them. [[ any_thread ]] */
void zeroNonFinite (float* samples, int count);

} // namespace orvanthe
