/*
 * Tests the steps between dropping files on the library and copying them in.
 * LibraryStore::expand() turns folders into sorted lists of audio files, stageImports() inspects
 * the files and sorts them into accepted drafts and rejected names, and two smaller helpers tidy
 * instrument names and pick a free destination. The stores live in temporary folders, and one test
 * swaps in a stub inspector so that it needs no real audio.
 */
#include "model/LibraryStore.h"

#include "../support/MediaFixtures.h"
#include "../support/TestFiles.h"

#include <gtest/gtest.h>

namespace orvanthe
{
namespace
{

using test::TempFolder;

// Paths relative to `base` keep the expected lists free of the temporary folder's name.
std::vector<juce::String> names (const std::vector<juce::File>& files, const juce::File& base)
{
    std::vector<juce::String> result;
    for (const auto& f : files)
        result.push_back (f.getRelativePathFrom (base));
    return result;
}

LibraryStore storeIn (const juce::File& root, FileInspector inspector = defaultInspector())
{
    LibraryStore::Options options;
    options.root = root;
    options.inspector = std::move (inspector);
    return LibraryStore (options);
}

TEST (ImportStaging, SupportedExtensions)
{
    struct Case
    {
        const char* name;
        bool supported;
    };
    // Case is ignored and the last suffix decides: "a.mp3.txt" fails on .txt, while ".mp3" passes
    // with nothing before the dot.
    const Case cases[] = {
        { "a.mp3", true }, { "a.MP3", true }, { "a.Mp3", true }, { "a..mp3", true }, { "a.m4a", true },
        { "a.aac", true }, { "a.wav", true }, { "a.aif", true }, { "a.AIFF", true }, { "a.flac", true },
        { "a.caf", true }, { "a.mp3.txt", false }, { "mp3", false }, { "a", false }, { "a.ogg", false },
        { "a.mp4", false }, { ".mp3", true },
    };
    // Nothing exists under /x, so the answer comes from the name alone.
    for (const auto& c : cases)
        EXPECT_EQ (LibraryStore::isSupportedFile (juce::File ("/x").getChildFile (c.name)), c.supported) << c.name;
}

TEST (ImportStaging, FolderFixtureStagesAudioAndRejectsTheRest)
{
    ORVANTHE_REQUIRE_TOOL ("ffmpeg");
    TempFolder tmp;
    const auto in = tmp / "in";
    const auto nested = in.getChildFile ("Nested");
    // This creates `in` as well, since JUCE makes missing parent folders.
    nested.createDirectory();
    ASSERT_TRUE (test::writeSineWav (in.getChildFile ("b.wav"), 44100, 2, 0.5, 440));
    ASSERT_TRUE (test::writeSineWav (nested.getChildFile ("c.wav"), 48000, 1, 0.25, 220));
    ASSERT_TRUE (test::encodeWithFfmpeg (in.getChildFile ("b.wav"), nested.getChildFile ("D.mp3"),
                                         { "-metadata", "title=Dee", "-metadata", "artist=Bird" }));
    ASSERT_TRUE (test::writeWav (in.getChildFile ("empty.wav"), 44100, 1, 0, [] (int, juce::int64) { return 0.0f; }));
    juce::AiffAudioFormat aiff;
    ASSERT_TRUE (test::writeAudioFile (aiff, in.getChildFile ("A.aiff"), 44100, 1, 4410, [] (int, juce::int64) { return 0.1f; }, 16));
    in.getChildFile ("garbage.flac").replaceWithText ("not audio at all");
    in.getChildFile ("notes.txt").replaceWithText ("text");
    // The link points back at the folder that holds it, so a search that follows links meets the
    // same files again one level down.
    ASSERT_TRUE (in.createSymbolicLink (in.getChildFile ("loop"), true)); // a cycle
    const auto dropped = tmp / "dropped.txt";
    dropped.replaceWithText ("x");

    // The empty File and the missing gone.wav vanish without a trace. dropped.txt stays because it
    // was named directly, so that staging can report it, whereas notes.txt was merely found in a
    // folder.
    const auto expanded = LibraryStore::expand ({ juce::File(), tmp / "gone.wav", in, dropped });
    const auto expandedNames = names (expanded, tmp.path());
    // Sorted by full path with upper case first; text files inside folders left out silently.
    const std::vector<juce::String> expected { "in/A.aiff", "in/Nested/D.mp3", "in/Nested/c.wav", "in/b.wav",
                                               "in/empty.wav", "in/garbage.flac", "dropped.txt" };
    // The cycle may add the files once more through "loop/", but never endlessly.
    std::vector<juce::String> withoutLoop;
    for (const auto& n : expandedNames)
        if (! n.startsWith ("in/loop"))
            withoutLoop.push_back (n);
    EXPECT_EQ (withoutLoop, expected);

    const auto store = storeIn (tmp / "lib");
    // Nested expands in its place, which fixes the accepted order as A.aiff, D.mp3, c.wav, b.wav.
    // The three others are rejected in the order they were given.
    const auto staging = store.stageImports ({ in.getChildFile ("A.aiff"), in.getChildFile ("Nested"),
                                               in.getChildFile ("b.wav"), in.getChildFile ("empty.wav"),
                                               in.getChildFile ("garbage.flac"), dropped });
    ASSERT_EQ (staging.accepted.size(), 4u);
    EXPECT_EQ (staging.accepted[0].title, "A");
    EXPECT_EQ (staging.accepted[1].title, "Dee");
    EXPECT_EQ (staging.accepted[1].soloist, "Bird");
    // D.mp3 was encoded from the half-second b.wav. The tolerance is wider here than for the WAV
    // files, whose lengths are whole frame counts: 0.25 s at 48000 is 12000.
    EXPECT_NEAR (staging.accepted[1].duration, 0.5, 0.001);
    EXPECT_EQ (staging.accepted[2].source.getFileName(), "c.wav");
    EXPECT_NEAR (staging.accepted[2].duration, 0.25, 1e-9);
    EXPECT_NEAR (staging.accepted[3].duration, 0.5, 1e-9);
    EXPECT_TRUE (staging.accepted[3].instrument.isEmpty());
    EXPECT_EQ (staging.accepted[3].video, juce::File());
    // Rejections are reported by file name, without the folder.
    EXPECT_EQ (staging.rejected, (std::vector<juce::String> { "empty.wav", "garbage.flac", "dropped.txt" }));
}

TEST (ImportStaging, TagsBecomeTitleAndSoloistAsTheyAre)
{
    TempFolder tmp;
    const auto file = tmp / "Take Five.wav";
    // The file can stay empty because the stub below reports three seconds whatever it holds.
    file.create();
    const auto store = storeIn (tmp / "lib", [] (const juce::File& f) -> std::optional<AudioFileInfo> {
        AudioFileInfo info;
        info.duration = 3.0;
        // The title is left unset, so it must come from the file name without its extension. The
        // artist is a single blank, which counts as a value and is neither trimmed nor dropped.
        if (f.getFileName().startsWith ("Take"))
            info.artist = " ";
        return info;
    });
    const auto staging = store.stageImports ({ file });
    ASSERT_EQ (staging.accepted.size(), 1u);
    EXPECT_EQ (staging.accepted[0].title, "Take Five");
    EXPECT_EQ (staging.accepted[0].soloist, " ");
    EXPECT_NE (staging.accepted[0].id, juce::Uuid::null());
}

TEST (ImportStaging, CapitalisedInstrument)
{
    // A letter is raised at the start and after a blank, slash or hyphen. The others keep their
    // case, so "DJ" survives, and blanks are trimmed at the ends but not inside.
    const std::pair<const char*, const char*> cases[] = {
        { "  electric  guitar ", "Electric  Guitar" },
        { "alto sax/flute", "Alto Sax/Flute" },
        { "e-bass", "E-Bass" },
        { "DJ mcCoy", "DJ McCoy" },
        { "", "" },
        { "   ", "" },
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ (LibraryStore::capitalisedInstrument (in), out) << in;
}

TEST (ImportStaging, AvailableDestinationTakesTheNextFreeName)
{
    TempFolder tmp;
    const auto store = storeIn (tmp.path());
    const auto media = tmp.path().getChildFile ("Media");
    // Creating the first file also creates the Media folder.
    media.getChildFile ("take.mp3").create();
    media.getChildFile ("take-2.mp3").create();
    media.getChildFile ("loop").createDirectory();

    // Numbering starts at 2 and skips taken names, and a folder takes a name just as a file does.
    // JUCE reads a leading ~ as an absolute path on Unix-like systems, so "~x.wav" shows that the
    // name still lands in Media.
    const std::pair<const char*, const char*> cases[] = {
        { "take.mp3", "take-3.mp3" }, { "loop", "loop-2" }, { "new.wav", "new.wav" }, { "~x.wav", "~x.wav" },
    };
    for (const auto& [name, free] : cases)
    {
        const auto destination = store.availableDestination (name);
        EXPECT_EQ (destination.getParentDirectory(), media) << name;
        EXPECT_EQ (destination.getFileName(), free);
    }
}

} // namespace
} // namespace orvanthe
