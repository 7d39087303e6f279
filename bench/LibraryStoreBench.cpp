#include "model/LibraryJson.h"
#include "model/LibraryStore.h"

#include <benchmark/benchmark.h>
#include <chrono>

namespace orvanthe
{
namespace
{

using Clock = std::chrono::steady_clock;

double secondsSince (Clock::time_point start)
{
    return std::chrono::duration<double> (Clock::now() - start).count();
}

/** 10,000 tracks with 20 notes and 10 markers each. */
LibraryDocument bigLibrary()
{
    juce::Random random (42);
    LibraryDocument doc;
    for (int i = 0; i < 10000; ++i)
    {
        Track t ("track " + juce::String (i) + ".mp3", "Title " + juce::String (i), "Soloist", "Tenor Sax", 1960, 300.0);
        t.loopA = random.nextDouble() * 100;
        t.loopB = *t.loopA + 4.0;
        for (int n = 0; n < 20; ++n)
        {
            Note note;
            note.name = "Lick " + juce::String (n);
            note.a = random.nextDouble() * 300;
            note.b = note.a + 2.5;
            note.tags = { "ii-V", "bebop" };
            t.licks.push_back (note);
        }
        for (int m = 0; m < 10; ++m)
            t.markers.push_back ({ juce::Uuid(), m + 1, random.nextDouble() * 300 });
        doc.tracks.push_back (std::move (t));
    }
    return doc;
}

struct Fixture
{
    Fixture()
    {
        folder.createDirectory();
        text = json::writeDocument (bigLibrary());
        folder.getChildFile ("library.json").replaceWithData (text.data(), text.size());
    }
    ~Fixture() { folder.deleteRecursively(); }

    LibraryStore::Options options() const
    {
        LibraryStore::Options o;
        o.root = folder;
        return o;
    }

    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getChildFile ("orvanthe-bench-" + juce::Uuid().toString());
    std::string text;
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

// Loading the store (read, parse, build the records) beside nlohmann/json parsing the same text.
void LibraryLoad (benchmark::State& state)
{
    auto& f = fixture();
    double store = 0, parse = 0;
    for (auto _ : state)
    {
        auto start = Clock::now();
        {
            LibraryStore loaded (f.options());
            benchmark::DoNotOptimize (loaded.document().tracks.size());
        }
        const auto storeTime = secondsSince (start);
        store += storeTime;
        state.SetIterationTime (storeTime);

        start = Clock::now();
        auto parsed = nlohmann::json::parse (f.text);
        benchmark::DoNotOptimize (parsed.size());
        parse += secondsSince (start);
    }
    const auto n = (double) state.iterations();
    state.counters["store_ms"] = store / n * 1000;
    state.counters["json_parse_ms"] = parse / n * 1000;
    state.counters["ratio"] = store / parse;
    state.counters["MB"] = (double) f.text.size() / 1e6;
}

// Saving (records to JSON, text, durable write) beside nlohmann/json dumping the same document.
void LibrarySave (benchmark::State& state)
{
    auto& f = fixture();
    LibraryStore store (f.options());
    const auto parsed = nlohmann::json::parse (f.text);
    double save = 0, dump = 0, toText = 0;
    for (auto _ : state)
    {
        auto start = Clock::now();
        store.saveNow();
        const auto saveTime = secondsSince (start);
        save += saveTime;
        state.SetIterationTime (saveTime);

        start = Clock::now();
        auto text = parsed.dump (2);
        benchmark::DoNotOptimize (text.size());
        dump += secondsSince (start);

        start = Clock::now();
        text = json::writeDocument (store.document());
        benchmark::DoNotOptimize (text.size());
        toText += secondsSince (start);
    }
    const auto n = (double) state.iterations();
    state.counters["store_ms"] = save / n * 1000;
    state.counters["json_dump_ms"] = dump / n * 1000;
    state.counters["to_text_ms"] = toText / n * 1000; // the save without the disk
    state.counters["ratio"] = save / dump;
}

BENCHMARK (LibraryLoad)->Unit (benchmark::kMillisecond)->UseManualTime()->Iterations (5);
BENCHMARK (LibrarySave)->Unit (benchmark::kMillisecond)->UseManualTime()->Iterations (5);

} // namespace
} // namespace orvanthe
