/*
 * Compares the CPU time of three analyses, the waveform peaks, the pyramid and the heat map, with
 * that of merely decoding the same audio, which shows how much each adds to the decoding it cannot
 * avoid. Each benchmark picks the WAV or the mp3 by its argument and hands its analysis and a
 * matching decode to one shared timing function. The test tracks are made on the first request,
 * before any timing starts, and shared by all three benchmarks until the program exits.
 */
#include "engine/PitchAnalyzer.h"
#include "engine/WaveformLoader.h"
#include "engine/WaveformPyramid.h"
#include "model/SharedFormatManager.h"

#include "Interleaved.h"

#include <random>

namespace orvanthe
{
namespace
{


/** A ten-minute stereo 44.1 kHz track (16-bit WAV, and an mp3 made from it by ffmpeg),
    written once per run into a temporary folder. */
struct Tracks
{
    // A name of its own: another benchmark process may be running beside this one.
    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getChildFile ("orvanthe-bench-" + juce::Uuid().toString());
    // Both paths are built from the folder, so they must stay declared after it: members are
    // initialised in order of declaration.
    juce::File wav = folder.getChildFile ("track.wav");
    juce::File mp3 = folder.getChildFile ("track.mp3");

    // The WAV must be complete before ffmpeg starts, as it is the input. If ffmpeg cannot be
    // started there is no mp3, and timeAgainstDecoding then skips the mp3 runs with an error while
    // the WAV runs go on.
    Tracks()
    {
        folder.createDirectory();
        writeWav();
        juce::ChildProcess ffmpeg;
        if (ffmpeg.start (juce::StringArray { "ffmpeg", "-y", "-loglevel", "error", "-i",
                wav.getFullPathName(), "-b:a", "192k", mp3.getFullPathName() }))
            ffmpeg.waitForProcessToFinish (120000);
    }

    // The one instance is a static, so the folder goes when the program exits normally.
    ~Tracks() { folder.deleteRecursively(); }

    // The writer owns the stream, and its destruction on return completes the WAV header and
    // closes the file, before the constructor hands it to ffmpeg.
    void writeWav() const
    {
        constexpr double rate = 44100.0;
        constexpr juce::int64 frames = (juce::int64) (600 * rate);
        juce::WavAudioFormat format;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            format.createWriterFor (new juce::FileOutputStream (wav), rate, 2, 16, {}, 0));

        // A few drifting partials over soft noise: something like music to the decoders.
        std::mt19937 random (42);
        // The fixed seed gives the same noise on each run with the same standard library, so runs
        // stay comparable.
        std::uniform_real_distribution<float> noise (-0.05f, 0.05f);
        constexpr int block = 65536;
        juce::AudioBuffer<float> buffer (2, block);
        for (juce::int64 start = 0; start < frames; start += block)
        {
            // The last block is short: 403 full blocks cover 26,411,008 of the 26,460,000 frames
            // and leave 48,992.
            const auto count = (int) std::min<juce::int64> (block, frames - start);
            for (int i = 0; i < count; ++i)
            {
                const auto t = (double) (start + i) / rate;
                // The partials reach at most 0.3 + 0.2 + 0.15 = 0.65, and 0.70 with the noise, so
                // the 16-bit samples do not clip.
                const auto tone = 0.3 * std::sin (2 * M_PI * 220.0 * t)
                    + 0.2 * std::sin (2 * M_PI * 330.0 * t)
                    + 0.15 * std::sin (2 * M_PI * (440.0 + 20.0 * std::sin (t)) * t);
                // Each channel draws its own noise, so the right one is not just a scaled copy of
                // the left.
                buffer.setSample (0, i, (float) tone + noise (random));
                buffer.setSample (1, i, (float) (0.8 * tone) + noise (random));
            }
            writer->writeFromAudioSampleBuffer (buffer, 0, count);
        }
    }
};

const Tracks& tracks()
{
    // Built at the first call, which trackFor makes outside the timed sections, so writing and
    // encoding are not measured.
    static const Tracks instance;
    return instance;
}

/** Decodes [start, start + frames) through a fresh reader in blocks of blockSize frames,
    the same reads the analyses make, and nothing else. */
double decodeAlone (const juce::File& media, int blockSize, juce::int64 start = 0, juce::int64 frames = -1)
{
    // The clock starts before the reader is made, so opening the file counts as decoding. The
    // reader is not checked for null: callers come through timeAgainstDecoding, which has tried
    // the format first.
    const auto began = bench::processCpuSeconds();
    std::unique_ptr<juce::AudioFormatReader> reader (sharedFormatManager().createReaderFor (media));
    // A negative count means up to the end of the file.
    const auto end = frames < 0 ? reader->lengthInSamples : start + frames;
    juce::AudioBuffer<float> buffer ((int) reader->numChannels, blockSize);
    for (auto position = start; position < end; position += blockSize)
        reader->read (
            &buffer, 0, (int) std::min<juce::int64> (blockSize, end - position), position, true, true);
    benchmark::DoNotOptimize (buffer.getReadPointer (0));
    return bench::cpuSecondsSince (began);
}

/** Times `work` against decodeAlone in CPU time, interleaved (see Interleaved.h): work_ms,
    decode_ms, ratio. */
template <typename Work>
void timeAgainstDecoding (
    benchmark::State& state, const juce::File& media, Work&& work, const std::function<double()>& decode)
{
    // Opens a reader only to see that it can be done, outside the timing; a missing file is caught
    // here too.
    if (std::unique_ptr<juce::AudioFormatReader> (sharedFormatManager().createReaderFor (media)) == nullptr)
    {
        state.SkipWithError ("no decoder for this format");
        return;
    }

    // The work returns nothing and is timed here, while decode returns the CPU seconds it measured
    // itself.
    bench::interleave (
        state, "work",
        [&] {
            const auto began = bench::processCpuSeconds();
            work();
            return bench::cpuSecondsSince (began);
        },
        "decode", decode);
}

const juce::File& trackFor (benchmark::State& state)
{
    // Argument 0 is the WAV, any other the mp3. The reference stays valid until the program exits.
    return state.range (0) == 0 ? tracks().wav : tracks().mp3;
}

void peaksOfTenMinutes (benchmark::State& state)
{
    const auto& media = trackFor (state);
    state.SetLabel (media.getFileExtension().toStdString());
    // A cache file in a folder that does not exist: every load computes, and writing fails quietly.
    const auto cache = media.getSiblingFile ("missing").getChildFile ("track.peaks");
    // The decode's block size is written out by hand, so it has to follow the loader's own reads
    // for the ratio to stay fair; the pyramid's benchmark takes it from the class instead.
    timeAgainstDecoding (
        state, media, [&] { benchmark::DoNotOptimize (WaveformLoader::load (media, cache)); },
        [&] { return decodeAlone (media, 262144); });
}

void pyramidOfTenMinutes (benchmark::State& state)
{
    const auto& media = trackFor (state);
    state.SetLabel (media.getFileExtension().toStdString());
    // Kept outside the timed work so that the last pyramid built can be measured for memory
    // afterwards.
    std::shared_ptr<const WaveformPyramid> pyramid;
    timeAgainstDecoding (
        state, media, [&] { pyramid = WaveformPyramid::build (media, [] { return false; }); },
        [&] { return decodeAlone (media, WaveformPyramid::readBlockFrames); });

    // Stays null when the runs were skipped or the build gave nothing; the memory counters are
    // then left out.
    if (pyramid != nullptr)
    {
        auto bytes = (double) pyramid->samples.size() * sizeof (std::int16_t);
        for (const auto& level : pyramid->levels)
            bytes += (double) (level.minima.size() + level.maxima.size()) * sizeof (std::int16_t);
        state.counters["MB"] = bytes / 1.0e6;
        // Counts one sample per frame: 26,460,000 at 44,100 a second make 10 minutes, and at 2
        // bytes each 52.92 MB before the levels are added.
        state.counters["MB_per_minute"]
            = bytes / 1.0e6 / ((double) pyramid->samples.size() / pyramid->sampleRate / 60.0);
    }
}

void heatmapOfTenSeconds (benchmark::State& state)
{
    const auto& media = trackFor (state);
    state.SetLabel (media.getFileExtension().toStdString());
    auto eq = EQSettings::neutral();
    eq.bands[2].gain = 6.0; // weighs the spectrum through the EQ, as a shaped track would
    // Both sides cover the same ten seconds: the decode starts at frame 2,646,000 and takes
    // 441,000 frames, in 26 full blocks and one of 15,016.
    timeAgainstDecoding (
        state, media, [&] { benchmark::DoNotOptimize (PitchAnalyzer::analyze (media, 60.0, 70.0, eq)); },
        [&] { return decodeAlone (media, 16384, (juce::int64) (60 * 44100), (juce::int64) (10 * 44100)); });
}

// Each benchmark runs once per argument, with a fixed number of iterations instead of one the
// library searches for, and reports the time handed to it rather than the wall clock.
BENCHMARK (peaksOfTenMinutes)
    ->Arg (0)
    ->Arg (1)
    ->UseManualTime()
    ->Unit (benchmark::kMillisecond)
    ->Iterations (5);
BENCHMARK (pyramidOfTenMinutes)
    ->Arg (0)
    ->Arg (1)
    ->UseManualTime()
    ->Unit (benchmark::kMillisecond)
    ->Iterations (5);
BENCHMARK (heatmapOfTenSeconds)
    ->Arg (0)
    ->Arg (1)
    ->UseManualTime()
    ->Unit (benchmark::kMillisecond)
    ->Iterations (10);

} // namespace
} // namespace orvanthe
