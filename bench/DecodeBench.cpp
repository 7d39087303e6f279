// Decoding ten minutes of stereo mp3 and m4a to float through the shared format manager, beside
// FFmpeg decoding the same files, both sides interleaved (see Interleaved.h):
//   decodeAgainstLibrary  FFmpeg's own decode loop in this process (libavformat + libavcodec, every
//                         packet decoded to the decoder's own sample format, which for these files
//                         is already planar float): the fair measure of our reader's overhead
//   decodeAgainstTool     the ffmpeg command-line tool decoding to nothing; its time includes
//                         starting a process and converting for its muxer
// Both sides count CPU time (the tool's from the system's account of the finished child).
//   x_realtime = seconds of sound per CPU second of our median
//   open_ms    = of our median, opening the file (the mp3's length is measured there by reading it through)

#include "Interleaved.h"

#include "model/FFmpegHandles.h"
#include "model/SharedFormatManager.h"

#include <benchmark/benchmark.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>
#include <sys/resource.h>

namespace orvanthe
{
namespace
{

constexpr double seconds = 600.0;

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

// Opens and decodes the whole file in blocks, as the engine's loading does; stores the
// opening's time in `opening`.
bool decodeThrough (const juce::File& file, double& opening)
{
    const auto start = bench::processCpuSeconds();
    std::unique_ptr<juce::AudioFormatReader> reader (sharedFormatManager().createReaderFor (file));
    opening = bench::cpuSecondsSince (start);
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

// FFmpeg's own loop: demux every packet of the audio stream and decode it, nothing more.
bool decodeLoop (const juce::File& file)
{
    const auto* library = ffmpeg::library();
    if (library == nullptr)
        return false;
    const auto& av = *library;
    AVFormatContext* opened = nullptr;
    if (av.avformat_open_input (&opened, file.getFullPathName().toRawUTF8(), nullptr, nullptr) < 0)
        return false;
    const ffmpeg::Input input (opened);
    const AVCodec* decoder = nullptr;
    if (av.avformat_find_stream_info (opened, nullptr) < 0)
        return false;
    const int stream = av.av_find_best_stream (opened, AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0);
    if (stream < 0)
        return false;
    const ffmpeg::Codec codec (av.avcodec_alloc_context3 (decoder));
    if (codec == nullptr || av.avcodec_parameters_to_context (codec.get(), opened->streams[stream]->codecpar) < 0
        || av.avcodec_open2 (codec.get(), decoder, nullptr) < 0)
        return false;

    const ffmpeg::Packet packet (av.av_packet_alloc());
    const ffmpeg::Frame frame (av.av_frame_alloc());
    const auto receiveAll = [&]
    {
        while (av.avcodec_receive_frame (codec.get(), frame.get()) == 0)
        {
            benchmark::DoNotOptimize (frame->data[0]);
            av.av_frame_unref (frame.get());
        }
    };
    while (av.av_read_frame (opened, packet.get()) >= 0)
    {
        if (packet->stream_index == stream && av.avcodec_send_packet (codec.get(), packet.get()) == 0)
            receiveAll();
        av.av_packet_unref (packet.get());
    }
    av.avcodec_send_packet (codec.get(), nullptr);
    receiveAll();
    return true;
}

bool decodeWithLibrary (const juce::File& file, double& seconds)
{
    const auto start = bench::processCpuSeconds();
    const auto decoded = decodeLoop (file);
    seconds = bench::cpuSecondsSince (start);
    return decoded;
}

double childrenCpuSeconds()
{
    rusage usage {};
    getrusage (RUSAGE_CHILDREN, &usage);
    return (double) usage.ru_utime.tv_sec + (double) usage.ru_stime.tv_sec
         + 1e-6 * (double) (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
}

// The child's CPU time enters the account once it has been waited for.
bool decodeWithTool (const juce::File& file, double& seconds)
{
    const auto start = childrenCpuSeconds();
    juce::ChildProcess process;
    const auto decoded
        = process.start ({ "ffmpeg", "-nostdin", "-v", "quiet", "-i", file.getFullPathName(), "-f", "null", "-" }, 0)
        && process.waitForProcessToFinish (-1) && process.getExitCode() == 0;
    seconds = childrenCpuSeconds() - start;
    return decoded;
}

template <typename Theirs>
void decodeAgainst (benchmark::State& state, const char* extension, const char* theirsName, Theirs&& theirs)
{
    const auto& media = Media::get();
    if (! media.ready())
    {
        state.SkipWithError ("the ffmpeg command-line tool could not make the files");
        return;
    }

    const auto file = media.file (extension);
    std::vector<double> openings;
    bool failed = false;
    bench::interleave (
        state, "ours",
        [&] {
            const auto start = bench::processCpuSeconds();
            double opening = 0.0;
            failed = ! decodeThrough (file, opening) || failed;
            openings.push_back (opening);
            return bench::cpuSecondsSince (start);
        },
        theirsName,
        [&] {
            double seconds = 0.0;
            failed = ! theirs (file, seconds) || failed;
            return seconds;
        });

    if (failed)
        state.SkipWithError ("a side could not decode the file");
    state.counters["x_realtime"] = seconds / (state.counters["ours_ms"] / 1000.0);
    state.counters["open_ms"] = 1000.0 * bench::median (openings);
}

void decodeAgainstLibrary (benchmark::State& state, const char* extension)
{
    decodeAgainst (state, extension, "ffmpeg_library", decodeWithLibrary);
}

void decodeAgainstTool (benchmark::State& state, const char* extension)
{
    decodeAgainst (state, extension, "ffmpeg_tool", decodeWithTool);
}

BENCHMARK_CAPTURE (decodeAgainstLibrary, mp3, "mp3")->Unit (benchmark::kMillisecond)->UseManualTime()->Iterations (6);
BENCHMARK_CAPTURE (decodeAgainstLibrary, m4a, "m4a")->Unit (benchmark::kMillisecond)->UseManualTime()->Iterations (6);
BENCHMARK_CAPTURE (decodeAgainstTool, mp3, "mp3")->Unit (benchmark::kMillisecond)->UseManualTime()->Iterations (4);
BENCHMARK_CAPTURE (decodeAgainstTool, m4a, "m4a")->Unit (benchmark::kMillisecond)->UseManualTime()->Iterations (4);

} // namespace
} // namespace orvanthe
