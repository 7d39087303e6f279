// Decoding ten minutes of stereo mp3 and m4a to float through the shared format manager, beside the
// ffmpeg command-line tool decoding the same files to nothing, timed in the same run.
//   ratio      = our time / the tool's time (1 or less: no slower than the tool)
//   ffmpeg_ms  = the tool's time, process start included
//   x_realtime = seconds of sound decoded per second
//   open_ms    = of our time, opening the file (the mp3's length is measured there by reading it through)

#include "model/SharedFormatManager.h"

#include <benchmark/benchmark.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <chrono>
#include <memory>

namespace orvanthe
{
namespace
{

using Clock = std::chrono::steady_clock;

constexpr double seconds = 600.0;

double secondsSince (Clock::time_point start)
{
    return std::chrono::duration<double> (Clock::now() - start).count();
}

// The two files, encoded once per run (side by side) into a temporary folder removed at exit.
class Media
{
public:
    static const Media& get()
    {
        static const Media media;
        return media;
    }

    juce::File file (const char* extension) const
    {
        return folder.getChildFile ("ten-minutes").withFileExtension (extension);
    }
    bool ready() const { return file ("mp3").existsAsFile() && file ("m4a").existsAsFile(); }

private:
    Media()
    {
        folder.createDirectory();
        // A tone and noise, the right channel a quieter copy, at common bit rates.
        const juce::String source = "sine=f=220:d=600:r=44100[a];anoisesrc=a=0.1:d=600:r=44100:seed=1[n];"
                                    "[a][n]amix=inputs=2,pan=stereo|c0=c0|c1=0.7*c0[out]";
        const auto encode = [&] (const juce::StringArray& codec, const char* extension)
        {
            juce::StringArray arguments { "ffmpeg", "-nostdin", "-v", "error", "-y", "-filter_complex",
                source, "-map", "[out]" };
            arguments.addArray (codec);
            arguments.add (file (extension).getFullPathName());
            auto process = std::make_unique<juce::ChildProcess>();
            return process->start (arguments, 0) ? std::move (process) : nullptr;
        };
        auto mp3 = encode ({ "-c:a", "libmp3lame", "-b:a", "192k", "-compression_level", "9" }, "mp3");
        auto m4a = encode ({ "-c:a", "aac", "-b:a", "192k", "-aac_coder", "fast" }, "m4a");
        for (auto* process : { mp3.get(), m4a.get() })
            if (process != nullptr)
                process->waitForProcessToFinish (-1);
    }

    ~Media() { folder.deleteRecursively(); }

    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getNonexistentChildFile ("orvanthe-bench-", "", false);
};

// Opens and decodes the whole file in blocks, as the engine's loading does; adds the opening's
// time to `opening`.
bool decodeThrough (const juce::File& file, double& opening)
{
    const auto start = Clock::now();
    std::unique_ptr<juce::AudioFormatReader> reader (sharedFormatManager().createReaderFor (file));
    opening += secondsSince (start);
    if (reader == nullptr)
        return false;
    constexpr int block = 65536;
    juce::AudioBuffer<float> buffer ((int) reader->numChannels, block);
    for (juce::int64 start = 0; start < reader->lengthInSamples; start += block)
    {
        reader->read (&buffer, 0, block, start, true, true);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    return true;
}

bool decodeWithTool (const juce::File& file)
{
    juce::ChildProcess process;
    return process.start (
               { "ffmpeg", "-nostdin", "-v", "quiet", "-i", file.getFullPathName(), "-f", "null", "-" }, 0)
        && process.waitForProcessToFinish (-1) && process.getExitCode() == 0;
}

void decode (benchmark::State& state, const char* extension)
{
    const auto& media = Media::get();
    if (! media.ready())
    {
        state.SkipWithError ("the ffmpeg command-line tool could not make the files");
        return;
    }

    const auto file = media.file (extension);
    double ours = 0.0, tool = 0.0, opening = 0.0;
    for (auto _ : state)
    {
        auto start = Clock::now();
        if (! decodeThrough (file, opening))
        {
            state.SkipWithError ("no reader for the file");
            return;
        }
        const auto elapsed = secondsSince (start);
        state.SetIterationTime (elapsed);
        ours += elapsed;

        start = Clock::now();
        if (! decodeWithTool (file))
        {
            state.SkipWithError ("the ffmpeg command-line tool failed");
            return;
        }
        tool += secondsSince (start);
    }

    const auto runs = (double) state.iterations();
    state.counters["ratio"] = ours / tool;
    state.counters["ffmpeg_ms"] = 1000.0 * tool / runs;
    state.counters["x_realtime"] = seconds * runs / ours;
    state.counters["open_ms"] = 1000.0 * opening / runs;
}

BENCHMARK_CAPTURE (decode, mp3, "mp3")->Unit (benchmark::kMillisecond)->UseManualTime()->Iterations (3);
BENCHMARK_CAPTURE (decode, m4a, "m4a")->Unit (benchmark::kMillisecond)->UseManualTime()->Iterations (3);

} // namespace
} // namespace orvanthe
