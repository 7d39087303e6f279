/*
 * Edits a track's texts and colour label from a copy of the model's prompt. Until the primary
 * action, typed text stays in the editors and the chosen label in colour; then both go to the
 * model together with the track id.
 */
#include "library/InfoSheet.h"

#include "look/AppFonts.h"
#include "look/Theme.h"
#include "library/SheetKeys.h"

#include <algorithm>

namespace orvanthe
{

InfoSheet::InfoSheet (PlayerModel& playerModel)
    : SheetBase ("Edit info", 360)
    , model (playerModel)
{
    // Without a prompt the sheet starts from the defaults of InfoPrompt.
    const auto prompt = model.infoPrompt.value_or (PlayerModel::InfoPrompt {});
    for (auto* field : { &songField, &soloistField, &instrumentField, &yearField })
    {
        addAndMakeVisible (*field);
        SheetKeys::wire (field->editor, *this);
    }
    songField.editor.setText (prompt.title, false);
    soloistField.editor.setText (prompt.soloist, false);
    instrumentField.editor.setText (prompt.instrument, false);
    yearField.editor.setText (prompt.year, false);
    colour = prompt.colorLabel;

    for (int label = 0; label <= 8; ++label)
    {
        auto swatch = std::make_unique<SwatchButton> (label);
        swatch->selected = label == colour;
        // The label is captured by value, so each swatch keeps its own number after the loop moves
        // on.
        swatch->onClick = [this, label] { chooseColour (label); };
        addAndMakeVisible (*swatch);
        swatches.push_back (std::move (swatch));
    }

    // The id is copied into the callback because prompt is local to the constructor.
    onPrimary = [this, trackId = prompt.trackId]
    {
        model.commitInfoPrompt ({ trackId, songField.editor.getText(), soloistField.editor.getText(),
            instrumentField.editor.getText(), yearField.editor.getText(), colour });
    };
    onCancel = [this] { model.cancelPrompt (PlayerModel::Prompt::Info); };
}

InfoSheet::~InfoSheet() = default;

void InfoSheet::chooseColour (int label)
{
    colour = label;
    // Going through all swatches also clears the previous choice, so exactly one stays selected.
    for (auto& swatch : swatches)
    {
        swatch->selected = swatch->label == label;
        swatch->repaint();
    }
}

int InfoSheet::bodyHeight() const
{
    // Four fields of 36 px, each followed by 12, then the caption, a gap of 3 and the swatches:
    // 225 in all. Keep it equal to the sum of the slices layoutBody takes.
    return 4 * 36 + 4 * 12 + 12 + 3 + 18;
}

void InfoSheet::layoutBody (juce::Rectangle<int> area)
{
    // Each call cuts its slice off the top of area, so the order of calls is the order on screen.
    // In a short area the last slices shrink to nothing.
    auto take = [&area] (int height)
    {
        const auto slice = area.removeFromTop (std::min (area.getHeight(), height));
        return slice;
    };
    for (auto* field : { &songField, &soloistField, &instrumentField, &yearField })
    {
        field->setBounds (take (36));
        take (12);
    }
    colourCaptionArea = take (12);
    take (3);
    auto row = take (18);
    // Nine swatches of 18 px with gaps of 6 need 210 px; in a narrower row the last ones are cut.
    for (auto& swatch : swatches)
    {
        swatch->setBounds (row.removeFromLeft (std::min (row.getWidth(), 18)));
        row.removeFromLeft (std::min (row.getWidth(), 6));
    }
}

void InfoSheet::focusFirst()
{
    songField.editor.grabKeyboardFocus();
}

void InfoSheet::paint (juce::Graphics& g)
{
    SheetBase::paint (g);
    g.setColour (Theme::inkMuted());
    g.setFont (AppFonts::font (8, AppFonts::Weight::Bold));
    g.drawText ("Colour", colourCaptionArea, juce::Justification::centredLeft, false);
}

} // namespace orvanthe
