// The library document of 10,000 tracks (20 notes and 10 markers each) beside nlohmann/json doing
// the same work on the same text, like with like, both sides interleaved (see Interleaved.h):
//   LibraryLoad    the store's load (read the file, parse, records) / read the file + tree parse
//   LibraryToText  records to text / tree dump
//   LibrarySave    the store's save (records to text, durable write) / tree dump + the same write
// Load and text count CPU time, the save wall time (its durable write waits for the disk).
// Freeing the results stays out of both sides; the run's first save (which copies the backup)
// happens before the timed rounds.

#include "Interleaved.h"

#include "model/DurableFile.h"
#include "model/LibraryJson.h"
#include "model/LibraryStore.h"

#include <nlohmann/json.hpp>

namespace orvanthe
{
namespace
{

using bench::Clock;
using bench::secondsSince;
using Json = nlohmann::json;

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
        document().replaceWithData (text.data(), text.size());
    }
    ~Fixture() { folder.deleteRecursively(); }

    LibraryStore::Options options() const
    {
        LibraryStore::Options o;
        o.root = folder;
        return o;
    }

    juce::File document() const { return folder.getChildFile ("library.json"); }

    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getChildFile ("orvanthe-bench-" + juce::Uuid().toString());
    std::string text;
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

void LibraryLoad (benchmark::State& state)
{
    auto& f = fixture();
    bench::interleave (
        state, "store",
        [&] {
            const auto start = bench::processCpuSeconds();
            auto store = std::make_unique<LibraryStore> (f.options());
            const auto seconds = bench::cpuSecondsSince (start);
            benchmark::DoNotOptimize (store->document().tracks.size());
            return seconds;
        },
        "read_and_tree_parse",
        [&] {
            const auto start = bench::processCpuSeconds();
            juce::MemoryBlock bytes;
            f.document().loadFileAsData (bytes);
            const auto* data = static_cast<const char*> (bytes.getData());
            auto tree = std::make_unique<Json> (Json::parse (data, data + bytes.getSize()));
            const auto seconds = bench::cpuSecondsSince (start);
            benchmark::DoNotOptimize (tree->size());
            return seconds;
        });
    state.counters["MB"] = (double) f.text.size() / 1e6;
}

void LibraryToText (benchmark::State& state)
{
    auto& f = fixture();
    LibraryStore store (f.options());
    const auto tree = Json::parse (f.text);
    bench::interleave (
        state, "records_to_text",
        [&] {
            const auto start = bench::processCpuSeconds();
            const auto text = json::writeDocument (store.document());
            benchmark::DoNotOptimize (text.data());
            return bench::cpuSecondsSince (start);
        },
        "tree_dump",
        [&] {
            const auto start = bench::processCpuSeconds();
            const auto text = tree.dump (2, ' ', false, Json::error_handler_t::replace);
            benchmark::DoNotOptimize (text.data());
            return bench::cpuSecondsSince (start);
        });
}

void LibrarySave (benchmark::State& state)
{
    auto& f = fixture();
    LibraryStore store (f.options());
    store.saveNow(); // the run's backup copy
    const auto tree = Json::parse (f.text);
    const auto other = f.folder.getChildFile ("dumped.json");
    bench::interleave (
        state, "store_save",
        [&] {
            // An edit each round: a save with nothing new writes nothing.
            store.document().volume = store.document().volume == 0.5 ? 0.6 : 0.5;
            const auto start = Clock::now();
            store.saveNow();
            return secondsSince (start);
        },
        "tree_dump_and_write",
        [&] {
            const auto start = Clock::now();
            const auto text = tree.dump (2, ' ', false, Json::error_handler_t::replace);
            replaceFileDurably (other, text.data(), text.size());
            return secondsSince (start);
        });
}

BENCHMARK (LibraryLoad)->Unit (benchmark::kMillisecond)->UseManualTime()->Iterations (8);
BENCHMARK (LibraryToText)->Unit (benchmark::kMillisecond)->UseManualTime()->Iterations (8);
BENCHMARK (LibrarySave)->Unit (benchmark::kMillisecond)->UseManualTime()->Iterations (8);

} // namespace
} // namespace orvanthe
