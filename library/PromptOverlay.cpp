/*
 * Matches the sheet on screen to the model's pending records. An update asks chooseKind for the
 * kind wanted now, compares it with the kind and key it last acted on, and on a difference retires
 * the old sheet and has makeSheet build the new one. The confirm and name sheets built here report
 * back through lambdas that change the model, and onAnswered then runs the update again.
 */
#include "library/PromptOverlay.h"

#include "look/Theme.h"
#include "library/ConfirmPrompt.h"
#include "library/ImportSheet.h"
#include "library/InfoSheet.h"
#include "library/LinkToolSheet.h"
#include "library/NamePrompt.h"
#include "library/NotePromptSheet.h"
#include "model/Identifiers.h"

#include <algorithm>

namespace orvanthe
{

PromptOverlay::PromptOverlay (PlayerModel& playerModel, bool canRecord)
    : model (playerModel)
    , recordingAvailable (canRecord)
{
    setVisible (false);
    setInterceptsMouseClicks (true, true);
}

PromptOverlay::~PromptOverlay()
{
    // Both sheets go while the overlay is still whole, because their callbacks capture it.
    sheet.reset();
    retired.reset();
}

std::pair<PromptOverlay::Kind, juce::String> PromptOverlay::chooseKind (const PlayerModel& m)
{
    // The order of these tests is the priority: the first pending record wins and the others wait
    // until it is cleared.
    if (m.stagedImports)
    {
        juce::String key;
        // Joins the ids in staging order, so adding, removing or reordering an item gives a
        // different key.
        for (const auto& item : *m.stagedImports)
            key << idToString (item.id) << ";";
        return { Kind::NameImports, key };
    }
    if (m.infoPrompt)
        return { Kind::EditInfo, {} };
    if (m.pendingDelete)
        return { Kind::DeleteTracks, {} };
    if (m.pendingNoteDelete)
        return { Kind::DeleteNote, {} };
    if (m.notePrompt)
        return { Kind::NoteSheet, {} };
    if (m.groupPrompt)
        return { Kind::GroupName, {} };
    if (m.noteGroupPrompt)
        return { Kind::NoteGroupName, {} };
    if (m.linkToolPrompt)
        return { Kind::LinkTool, {} };
    return { Kind::None, {} };
}

void PromptOverlay::update()
{
    // Runs before the early return, so even an update that changes nothing frees the sheet retired
    // last time.
    retired.reset();
    const auto [chosen, key] = chooseKind (model);
    // Keeps the current sheet when the kind is unchanged and its sheet exists, or when there is
    // nothing to show. With imports on screen, a key going from two ids to one falls through and
    // rebuilds the sheet.
    if (chosen == kind && (chosen == Kind::None || sheet != nullptr)
        && ! (chosen == Kind::NameImports && key != stagedKey))
        return;

    kind = chosen;
    stagedKey = key;
    // The sheet may be answering from its own click or key handler right now: it leaves the
    // screen and the keys at once, and goes at the next update.
    retired = std::move (sheet);
    // Removing a child does not delete it; the retired pointer still owns the sheet.
    if (retired != nullptr)
        removeChildComponent (retired.get());
    if (kind != Kind::None)
        sheet = makeSheet (kind);
    if (sheet == nullptr)
    {
        setVisible (false);
        return;
    }

    sheet->onAnswered = [this] { update(); };
    addAndMakeVisible (*sheet);
    setVisible (true);
    toFront (false);
    // A new sheet has no bounds yet and the overlay's own size may not have changed, so the layout
    // is run by hand.
    resized();
    sheet->focusFirst();
    // When nothing inside the sheet took the focus, the sheet takes it itself so that key presses
    // reach it. This comes after setVisible because JUCE gives focus only to a showing component.
    if (! sheet->hasKeyboardFocus (true))
        sheet->grabKeyboardFocus();
}

std::unique_ptr<SheetBase> PromptOverlay::makeSheet (Kind which)
{
    switch (which)
    {
        case Kind::NameImports:
            return std::make_unique<ImportSheet> (model);
        case Kind::EditInfo:
            return std::make_unique<InfoSheet> (model);
        case Kind::DeleteTracks:
            return makeDeleteTracksSheet();
        case Kind::DeleteNote:
            return makeDeleteNoteSheet();
        case Kind::NoteSheet:
            return std::make_unique<NotePromptSheet> (model);
        case Kind::GroupName:
            return makeGroupNameSheet (false);
        case Kind::NoteGroupName:
            return makeGroupNameSheet (true);
        case Kind::LinkTool:
            return std::make_unique<LinkToolSheet> (model, recordingAvailable);
        case Kind::None:
            break;
    }
    return {};
}

std::unique_ptr<SheetBase> PromptOverlay::makeDeleteTracksSheet()
{
    std::vector<juce::String> titles;
    const auto pending = model.pendingDelete.value_or (std::set<juce::Uuid> {});
    // Walking the document lists the titles in library order, and a pending id with no track there
    // adds no title.
    for (const auto& track : model.store->document().tracks)
        if (pending.count (track.id) != 0)
            titles.push_back (track.title);

    return std::make_unique<ConfirmPrompt> (
        "Delete from library and disk?", ConfirmPrompt::deleteTracksBody (titles), "Move Copy to Trash",
        [this] { model.confirmDelete(); }, [this] { model.cancelPrompt (PlayerModel::Prompt::DeleteTracks); });
}

std::unique_ptr<SheetBase> PromptOverlay::makeDeleteNoteSheet()
{
    const auto name = model.pendingNoteDelete ? model.pendingNoteDelete->name : juce::String();
    return std::make_unique<ConfirmPrompt> (
        "Delete this note?", ConfirmPrompt::deleteNoteBody (name), "Delete", [this] { model.confirmNoteDelete(); },
        [this] { model.cancelPrompt (PlayerModel::Prompt::DeleteNote); });
}

std::unique_ptr<SheetBase> PromptOverlay::makeGroupNameSheet (bool noteGroup)
{
    const auto& prompt = noteGroup ? model.noteGroupPrompt : model.groupPrompt;
    // A prompt that carries a group id renames that group; one without an id names a new group.
    const bool rename = prompt && prompt->groupId.has_value();
    const juce::String title
        = noteGroup ? (rename ? "Rename Note Group" : "New Note Group") : (rename ? "Rename Group" : "New Group");
    // The callbacks run later, so they capture the flag by value and not the local prompt
    // reference.
    return std::make_unique<NamePrompt> (
        title, prompt ? prompt->name : juce::String(),
        [this, noteGroup] (const juce::String& text)
        {
            if (noteGroup)
                model.commitNoteGroupPrompt (text);
            else
                model.commitGroupPrompt (text);
        },
        [this, noteGroup]
        { model.cancelPrompt (noteGroup ? PlayerModel::Prompt::NoteGroup : PlayerModel::Prompt::Group); });
}

void PromptOverlay::mouseDown (const juce::MouseEvent&) { }

void PromptOverlay::paint (juce::Graphics& g)
{
    // The top byte is the alpha: about 45% cover in dark mode and 25% in light.
    g.fillAll (juce::Colour (Theme::darkMode ? 0x73d8dee9u : 0x40171717u));
}

void PromptOverlay::resized()
{
    if (sheet == nullptr)
        return;
    const int w = sheet->width;
    // Leaves at least 20 pixels above and below: in a 600-pixel overlay a taller sheet is cut to
    // 560. An overlay under 40 pixels gives height 0, not a negative one.
    const int h = std::max (0, std::min (getHeight() - 40, sheet->bodyHeight() + SheetBase::frameHeight));
    sheet->setBounds ((getWidth() - w) / 2, (getHeight() - h) / 2, w, h);
}

} // namespace orvanthe
