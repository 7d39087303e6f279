/*
 * Times two costs of the notes view on one seeded library of 2,000 notes: computing a layout
 * without any component, and painting the canvas after a small pan. The paint benchmark first
 * brings a model and viewer on a fake output through their timer ticks and warm-up paints, so that
 * the timed loop holds only the offset step and the paint.
 */
#include "library/NotesViewer.h"
#include "tests/support/FakeAudioDevice.h"

#include <benchmark/benchmark.h>

namespace orvanthe
{
namespace
{

/** 200 tracks with 10 notes each, tagged from a small vocabulary. */
LibraryDocument notesLibrary()
{
    const char* vocabulary[] = { "bebop", "ii-V", "blues", "ballad", "turnaround", "altered", "chromatic" };
    // The fixed seed gives both benchmarks the same notes on every run.
    juce::Random random (7);
    LibraryDocument doc;
    for (int i = 0; i < 200; ++i)
    {
        Track t ("t" + juce::String (i) + ".wav", "Take " + juce::String (i), "Soloist " + juce::String (i % 13), {},
                 1950 + i % 30, 300.0);
        for (int n = 0; n < 10; ++n)
        {
            Note note;
            note.name = "Lick " + juce::String (n);
            // Starts stay below 290, so ends stay below 293, within the track's 300.
            note.a = random.nextDouble() * 290.0;
            note.b = note.a + 3.0;
            note.colorLabel = random.nextInt (9);
            // The bound must match the vocabulary's seven entries; a larger one would read past
            // the array.
            note.tags = { vocabulary[random.nextInt (7)] };
            t.licks.push_back (note);
        }
        doc.tracks.push_back (std::move (t));
    }
    return doc;
}

void BM_NotesLayout (benchmark::State& state)
{
    const auto doc = notesLibrary();
    // Never updated in the loop, so each iteration goes from the same tag arrangement to the
    // soloist one.
    std::vector<NotesLayout::Node> previous = NotesLayout::build (doc, PlayerModel::NotesArrangement::ByTag,
                                                                  { 0, 0, 1400, 800 }, {}, {}).nodes;
    for (auto _ : state)
    {
        auto result = NotesLayout::build (doc, PlayerModel::NotesArrangement::BySoloist, { 0, 0, 1400, 800 }, previous, {});
        benchmark::DoNotOptimize (result.nodes.data());
    }
}
BENCHMARK (BM_NotesLayout)->Unit (benchmark::kMillisecond);

/** One frame of panning at rest zoom: the canvas painted into an image after an offset step. */
void BM_NotesViewerPanFrame (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    if (! test::useFakeSharedOutput (44100.0))
    {
        state.SkipWithError ("no fake output");
        return;
    }
    const auto root = juce::File::createTempFile ("notes-bench");
    LibraryStore::Options options;
    options.root = root;
    {
        PlayerModel model (std::make_unique<LibraryStore> (options));
        model.store->document() = notesLibrary();
        NotesViewer viewer (model);
        viewer.setBounds (0, 0, 1400, 900);
        viewer.setVisible (true);
        // No message loop runs here, so the timer's ticks are made by hand.
        for (int i = 0; i < 400; ++i)
            viewer.timerCallback();

        juce::Image image (juce::Image::ARGB, viewer.canvas->getWidth(), viewer.canvas->getHeight(), true);
        // Warm the card images first: each paint renders at most 60 of them.
        for (int i = 0; i < 60; ++i)
        {
            // 60 paints of up to 60 images allow 3,600, against 2,000 notes.
            juce::Graphics g (image);
            viewer.canvas->paintEntireComponent (g, false);
        }
        float step = 3.0f;
        for (auto _ : state)
        {
            viewer.offset.x += step;
            // The offset alternates between +3 and 0 from its start, so the view never drifts
            // however many iterations run.
            step = -step;
            juce::Graphics g (image);
            viewer.canvas->paintEntireComponent (g, false);
        }
    }
    // Runs after the inner block has destroyed the viewer and the model, whose store uses this
    // folder.
    root.deleteRecursively();
}
BENCHMARK (BM_NotesViewerPanFrame)->Unit (benchmark::kMillisecond);

} // namespace
} // namespace orvanthe
