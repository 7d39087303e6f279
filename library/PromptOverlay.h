#pragma once

#include "library/SheetBase.h"
#include "player/PlayerModel.h"

#include <memory>
#include <utility>

namespace orvanthe
{

/** Turns the most urgent of the player model's pending questions into a sheet: it dims the
    whole window, swallows clicks outside the sheet and shows one sheet centred on top. The root
    view runs `update` on every change message of the model, and every answer of a sheet runs it
    at once; a sheet is rebuilt only when the kind changes (or, for the import sheet, the staged
    ids), so typed text survives unrelated changes. Message thread only. */
class PromptOverlay : public juce::Component
{
public:
    /** The kinds of sheet, in their order of priority. */
    enum class Kind
    {
        None,
        NameImports,
        EditInfo,
        DeleteTracks,
        DeleteNote,
        NoteSheet,
        GroupName,
        NoteGroupName,
        LinkTool
    };

    /** `recordingAvailable` is the sidebar's: the link-tool sheet offers recording only with it. */
    PromptOverlay (PlayerModel& model, bool recordingAvailable);
    ~PromptOverlay() override;

    /** Follows the sidebar's answer when it changes; a sheet already open keeps its own. */
    void setRecordingAvailable (bool available) { recordingAvailable = available; }

    /** The sheet step: chooses the kind and keeps, replaces or removes the sheet. */
    void update();

    /** The kind the model asks for now, with the staged-imports key for NameImports. */
    static std::pair<Kind, juce::String> chooseKind (const PlayerModel& model);

    /** The sheet for the model's pending record of that kind (not None). */
    std::unique_ptr<SheetBase> makeSheet (Kind kind);

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    PlayerModel& model;
    bool recordingAvailable;
    std::unique_ptr<SheetBase> sheet;
    /** The sheet just taken off, kept until the next update: its handler may still be running. */
    std::unique_ptr<SheetBase> retired;
    Kind kind = Kind::None;
    juce::String stagedKey;

private:
    std::unique_ptr<SheetBase> makeDeleteTracksSheet();
    std::unique_ptr<SheetBase> makeDeleteNoteSheet();
    std::unique_ptr<SheetBase> makeGroupNameSheet (bool noteGroup);
};

} // namespace orvanthe
