#pragma once

#include "player/PlayerModel.h"
#include "tests/support/TestFiles.h"

#include <memory>

namespace orvanthe::test
{

/** A player model over a library in a temporary folder, for the sheets: its output runs on
    the fake device and nothing plays. */
class SheetModel
{
public:
    SheetModel();
    ~SheetModel();

    /** Appends a track whose media file (a few bytes) is in Media; returns its id. */
    juce::Uuid addTrack (const juce::String& title, const std::vector<Note>& notes = {});
    /** The library's copy of the track, or an empty track. */
    Track track (const juce::Uuid& id) const;
    juce::File media() const;

    /** Runs the message loop a little, so the editors' and the model's posted messages arrive. */
    static void pump (int milliseconds = 30);

    TempFolder temp;
    std::unique_ptr<PlayerModel> model;
};

/** A note with those tags, 1 s long. */
Note makeNote (const juce::String& name, const juce::StringArray& tags);

} // namespace orvanthe::test
