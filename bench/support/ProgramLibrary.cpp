/*
 * Prepares on disk what the real program needs to start with a known track, and the environment
 * that leads it there. The constructor writes the sound file, then a library document that
 * describes it, and saves that at once. `environment` then points the program at the same
 * temporary folders, so this object must outlive the program's run.
 */
#include "bench/support/ProgramLibrary.h"

#include "links/Subprocess.h"
#include "model/LibraryStore.h"

namespace orvanthe::bench
{

ProgramLibrary::ProgramLibrary (const Options& options)
{
    for (auto* name : { "library", "data", "config", "home" })
        (folder / name).createDirectory();
    const auto media = (folder / "library").getChildFile ("Media");
    media.createDirectory();
    const auto written = test::writeWav (
        media.getChildFile ("take.wav"), 44100.0, 2, (juce::int64) (options.seconds * 44100.0), options.sound, 16);

    LibraryStore::Options storeOptions;
    storeOptions.root = folder / "library";
    LibraryStore store (storeOptions);
    Track track ("take.wav", "Take", "Soloist", "Tenor Sax", 1961, options.seconds);
    // Licks at 40 to 52, 100 to 112 and 160 to 172 s, markers at 30, 100 and 170 s: all within the
    // default 240 s.
    for (int i = 0; i < 3; ++i)
    {
        track.licks.push_back ({ juce::Uuid(), "Lick " + juce::String (i), 40.0 + 60.0 * i, 52.0 + 60.0 * i, 0, {} });
        track.markers.push_back ({ juce::Uuid(), i + 1, 30.0 + 70.0 * i });
    }
    track.speed = options.speed;
    track.semitones = options.semitones;
    track.lastPosition = options.position;
    auto& doc = store.document();
    // The id is copied before the track is moved into the document on the next line.
    doc.selectedTrackID = track.id;
    doc.tracks.push_back (std::move (track));
    doc.keyboardVisible = options.allPanels;
    doc.eqPanelVisible = options.allPanels;
    doc.notesPanelVisible = options.allPanels;
    store.saveNow();
    ready = written;
}

juce::StringArray ProgramLibrary::environment() const
{
    auto env = links::childEnvironment ("/usr/local/bin:/usr/bin:/bin");
    const std::pair<const char*, juce::String> replaced[] = {
        { "ORVANTHE_LIBRARY_ROOT", (folder / "library").getFullPathName() },
        { "XDG_DATA_HOME", (folder / "data").getFullPathName() },
        { "XDG_CONFIG_HOME", (folder / "config").getFullPathName() },
        { "HOME", (folder / "home").getFullPathName() },
        { "DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/orvanthe-bench" },
    };
    for (const auto& [name, value] : replaced)
    {
        // Goes backwards, so that a removal does not shift entries still to be checked. Every
        // entry of that name goes before the new one is added, which leaves exactly one value for
        // the program to find.
        for (int i = env.size(); --i >= 0;)
            if (env[i].upToFirstOccurrenceOf ("=", false, false) == name)
                env.remove (i);
        env.add (juce::String (name) + "=" + value);
    }
    return env;
}

} // namespace orvanthe::bench
