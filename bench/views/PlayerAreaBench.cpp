// Painting the whole player area at 1180 × 760 over a 10-minute stereo track, as each frame of
// playback does: the playhead moves a little before every frame. Two views: the whole track and
// 2 s. The time reported is the CPU per frame; a frame should take well under 4 ms.

#include "tests/player/PlayerHarness.h"
#include "views/WaveformPanel.h"

#include <benchmark/benchmark.h>

namespace orvanthe
{
namespace
{

void paintPlayerArea (benchmark::State& state, double span)
{
    const juce::ScopedJuceInitialiser_GUI gui;
    test::PlayerHarness harness;
    const auto id = harness.addTrack ("Ten minutes", 600.0,
        [] (int channel, juce::int64 frame) { return 0.3f * (float) std::sin (0.01 * (double) (frame + channel)); });
    auto& model = harness.makeModel();
    model.select (id, false);
    for (int i = 0; i < 2000 && (! model.peaks || model.pyramid == nullptr); ++i)
        test::PlayerHarness::dispatch (30);
    if (! model.peaks || model.pyramid == nullptr)
    {
        state.SkipWithError ("the track's peaks were not ready");
        return;
    }

    WaveformPanel panel (model);
    panel.setSize (1180, 760);
    model.viewStart = span >= 600.0 ? 0.0 : 300.0;
    model.viewSpan = span;
    model.viewportChanged();
    panel.refresh();

    juce::Image image (juce::Image::ARGB, 1180, 760, true);
    double playhead = model.viewStart;
    for (auto _ : state)
    {
        playhead += span / 600.0;
        if (playhead > model.viewStart + span)
            playhead = model.viewStart;
        model.setPlayhead (playhead);
        juce::Graphics g (image);
        panel.paintEntireComponent (g, true);
        benchmark::DoNotOptimize (image.getPixelAt (600, 200));
    }
}

BENCHMARK_CAPTURE (paintPlayerArea, WholeTrack, 600.0)->Unit (benchmark::kMillisecond)->MinTime (1.0);
BENCHMARK_CAPTURE (paintPlayerArea, TwoSeconds, 2.0)->Unit (benchmark::kMillisecond)->MinTime (1.0);

} // namespace
} // namespace orvanthe

// Our own main: the test support library carries GoogleTest's.
BENCHMARK_MAIN();
