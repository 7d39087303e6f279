/*
 * Builds a PlayerModel over a store in a temporary folder and edits the library's document
 * directly, so a view must be refreshed to show a track added later. The Media folder comes last
 * in construction because its path is taken from the store.
 */
#include "SheetModel.h"

#include "tests/support/FakeAudioDevice.h"

#include <gtest/gtest.h>

namespace orvanthe::test
{

SheetModel::SheetModel()
{
    // A function-local static is set once per process, so later models reuse the same fake output.
    static const bool fakeOutput = useFakeSharedOutput (44100.0);
    EXPECT_TRUE (fakeOutput);
    LibraryStore::Options options;
    options.root = temp / "Library";
    model = std::make_unique<PlayerModel> (std::make_unique<LibraryStore> (options));
    media().createDirectory();
}

SheetModel::~SheetModel()
{
    // The model goes first, then its leftover messages run while temp still exists, as members are
    // destroyed after this body.
    model.reset();
    pump (0);
}

juce::File SheetModel::media() const
{
    return model->store->root().getChildFile ("Media");
}

juce::Uuid SheetModel::addTrack (const juce::String& title, const std::vector<Note>& notes)
{
    const auto fileName = juce::File::createLegalFileName (title) + ".wav";
    // The file exists but cannot be decoded. Titles with the same legal name share one file.
    media().getChildFile (fileName).replaceWithText ("not audio");
    Track track (fileName, title, {}, {}, std::nullopt, 60.0);
    track.licks = notes;
    model->store->document().tracks.push_back (track);
    return track.id;
}

Track SheetModel::track (const juce::Uuid& id) const
{
    for (const auto& t : model->store->document().tracks)
        if (t.id == id)
            return t;
    return {};
}

void SheetModel::pump (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

Note makeNote (const juce::String& name, const juce::StringArray& tags)
{
    Note note;
    note.id = juce::Uuid();
    note.name = name;
    note.a = 1.0;
    note.b = 2.0;
    for (const auto& tag : tags)
        note.tags.push_back (tag);
    return note;
}

} // namespace orvanthe::test
