// Decoding and converting the picture of a 1080p movie at 30 frames per second (H.264, a key frame
// every 2 s, as phones record), converted to a 640 × 360 overlay picture.
//   Unthrottled: the clock is moved to each picture as it is taken, so nothing is late; how
//     many frames per second the decoder sustains (fps) and the CPU it spends per second of movie.
//   RealTime/1, /2: the movie played on the real clock at speed 1 and 2 for 4 s, taken at 60 Hz
//     as the view does; frames shown and dropped per second of wall time, CPU per second of movie.

#include "engine/VideoDecoder.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <sys/resource.h>
#include <thread>

namespace orvanthe
{
namespace
{

using Clock = std::chrono::steady_clock;
constexpr double movieSeconds = 20.0, frameRate = 30.0;
constexpr int outWidth = 640, outHeight = 360;

double cpuSeconds (int who)
{
    rusage usage {};
    getrusage (who, &usage);
    const auto seconds = [] (const timeval& t) { return (double) t.tv_sec + (double) t.tv_usec / 1.0e6; };
    return seconds (usage.ru_utime) + seconds (usage.ru_stime);
}

// CPU of the whole process less the calling thread, which only takes pictures: the decoder's share.
double decoderCpu()
{
    return cpuSeconds (RUSAGE_SELF) - cpuSeconds (RUSAGE_THREAD);
}

double now()
{
    return std::chrono::duration<double> (Clock::now().time_since_epoch()).count();
}

// Encoded once per run into a temporary folder removed at exit.
class Movie
{
public:
    static const juce::File& get()
    {
        static const Movie movie;
        return movie.file;
    }

private:
    Movie()
    {
        folder.createDirectory();
        juce::ChildProcess process;
        const juce::StringArray arguments { "ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
            "testsrc2=s=1920x1080:r=30:d=" + juce::String (movieSeconds), "-c:v", "libx264", "-preset", "veryfast",
            "-g", "60", "-pix_fmt", "yuv420p", file.getFullPathName() };
        if (process.start (arguments, 0))
            process.waitForProcessToFinish (-1);
    }
    ~Movie() { folder.deleteRecursively(); }

    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getNonexistentChildFile ("orvanthe-bench-", "", false);
    juce::File file = folder.getChildFile ("1080p30.mp4");
};

bool openAndWait (VideoDecoder& decoder)
{
    std::atomic<int> outcome { 0 };
    decoder.open (Movie::get(), [&] (const juce::String& error) { outcome = error.isEmpty() ? 1 : -1; });
    while (outcome == 0)
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    return outcome > 0;
}

void Unthrottled (benchmark::State& state)
{
    for (auto _ : state)
    {
        std::atomic<double> clock { 0.0 };
        VideoDecoder decoder ([&] { return clock.load(); });
        decoder.setOutputSize (outWidth, outHeight);
        if (! openAndWait (decoder))
        {
            state.SkipWithError ("no movie (is ffmpeg with libx264 installed?)");
            return;
        }
        decoder.play();
        const auto cpu = decoderCpu();
        const auto start = Clock::now();
        double shownTime = -1.0;
        int frames = 0;
        while (shownTime < movieSeconds - 1.5 / frameRate)
        {
            const auto picture = decoder.currentPicture();
            if (picture != nullptr && picture->time > shownTime)
            {
                shownTime = picture->time;
                ++frames;
                clock = shownTime + 1.0 / frameRate; // the next frame is due, none is late
            }
            else
                std::this_thread::yield();
        }
        const double wall = std::chrono::duration<double> (Clock::now() - start).count();
        state.counters["fps"] = frames / wall;
        state.counters["cpu_per_movie_s"] = (decoderCpu() - cpu) / (frames / frameRate);
        state.counters["x_realtime"] = (frames / frameRate) / wall;
    }
}
BENCHMARK (Unthrottled)->Unit (benchmark::kSecond)->Iterations (1)->UseRealTime();

void RealTime (benchmark::State& state)
{
    const double speed = (double) state.range (0);
    const double wallSeconds = 4.0;
    for (auto _ : state)
    {
        VideoDecoder decoder;
        decoder.setOutputSize (outWidth, outHeight);
        if (! openAndWait (decoder))
        {
            state.SkipWithError ("no movie (is ffmpeg with libx264 installed?)");
            return;
        }
        decoder.setRate (speed);
        decoder.play();
        const auto cpu = decoderCpu();
        const auto start = now();
        std::shared_ptr<const VideoDecoder::Picture> last;
        int shown = 0;
        while (now() - start < wallSeconds)
        {
            const auto picture = decoder.currentPicture();
            if (picture != last)
            {
                last = picture;
                ++shown;
            }
            std::this_thread::sleep_for (std::chrono::microseconds (16667));
        }
        const auto counters = decoder.counters();
        state.counters["shown_fps"] = shown / wallSeconds;
        state.counters["dropped_per_s"] = (double) counters.dropped / wallSeconds;
        state.counters["cpu_per_movie_s"] = (decoderCpu() - cpu) / (wallSeconds * speed);
    }
}
BENCHMARK (RealTime)->Arg (1)->Arg (2)->Unit (benchmark::kSecond)->Iterations (1)->UseRealTime();

} // namespace
} // namespace orvanthe
