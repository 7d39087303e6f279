/*
 * Combines the key strip with a right-hand column holding the heat-map switch and, below it,
 * either note chips or a status text. refresh derives the switch, chips and text from the model
 * and then lays them out; paint draws only the text, as the rest are child components. Chips and
 * text share one row, which works because the text is set only when there is no heat to show.
 */
#include "views/PianoKeyboard.h"

#include "look/AppFonts.h"
#include "look/Theme.h"

#include <cmath>

namespace orvanthe
{

PianoKeyboard::PianoKeyboard (PlayerModel& playerModel)
    : model (playerModel)
    , strip (playerModel)
{
    addAndMakeVisible (strip);
    heatToggle.setTooltip ("Visualiser: pitch heat map of the selected passage");
    heatToggle.onClick = [this] { model.setHeatmapEnabled (! model.heatmapEnabled); };
    addAndMakeVisible (heatToggle);
}

PianoKeyboard::~PianoKeyboard()
{
    removeChips();
}

void PianoKeyboard::removeChips()
{
    // Destroying a chip also takes it out of this component and ends its tone if it is being held.
    while (! chips.empty())
        chips.pop_back();
}

void PianoKeyboard::refresh()
{
    heatToggle.icon = model.heatmapEnabled ? Icon::EyeFilled : Icon::Eye;
    if (model.heatmapEnabled)
        heatToggle.activeFill = Theme::selected();
    else
        heatToggle.activeFill.reset();

    const bool hasHeat = model.heatmapEnabled && model.heatmap.has_value() && ! model.heatmap->weights.empty();
    std::vector<std::pair<int, double>> wanted;
    if (hasHeat)
        wanted = model.heatmap->topNotes (3);

    std::vector<std::pair<int, double>> shown;
    for (const auto& chip : chips)
        shown.emplace_back (chip->midi, chip->weight);
    // Notes, weights and order are all compared, so a changed weight alone also rebuilds the
    // chips.
    if (wanted != shown)
    {
        removeChips();
        for (const auto& [midi, weight] : wanted)
        {
            chips.push_back (std::make_unique<HeatNoteChip> (model, midi, weight));
            chips.back()->setTooltip ("Hold to hear this pitch");
            addAndMakeVisible (*chips.back());
        }
    }

    statusText = {};
    if (model.heatmapEnabled && ! hasHeat)
        statusText = model.loopA.has_value() ? juce::String (juce::CharPointer_UTF8 ("Analysing loop\xe2\x80\xa6"))
                                             : juce::String ("Select a passage");

    // Called directly because new chips have no bounds yet and the component's own size has not
    // changed.
    resized();
    strip.repaint();
    repaint();
}

void PianoKeyboard::resized()
{
    const int W = getWidth(), H = getHeight();
    const int column = juce::jmin (W, 150);
    const int rest = W - column;
    strip.setBounds (0, 0, rest - juce::jmin (rest, 10), H);
    const int x0 = W - column;
    heatToggle.setBounds (x0, 0, juce::jmin (W, 26), juce::jmin (H, 26));

    // From height 30 up the row starts at y 30. At height 28 it starts at 28 with height 0, so
    // nothing goes negative.
    const int rowY = juce::jmin (H, 26) + juce::jmin (H - juce::jmin (H, 26), 4);
    const int rowHeight = juce::jmax (0, juce::jmin (17, H - rowY));
    const auto font = AppFonts::font (10.0f, AppFonts::Weight::Bold);
    int x = x0;
    int left = column;
    for (const auto& chip : chips)
    {
        // Each chip fits its name plus 10 px, limited to the space left: after a 30 px chip, 115
        // of 150 px remain. Chips that find no space get width 0.
        const int width
            = juce::jmin (left, (int) std::ceil (font.getStringWidthFloat (HeatNoteChip::noteName (chip->midi))) + 10);
        chip->setBounds (x, rowY, width, rowHeight);
        x += width + 5;
        left = juce::jmax (0, left - width - 5);
    }
}

void PianoKeyboard::paint (juce::Graphics& g)
{
    if (statusText.isEmpty())
        return;
    const int W = getWidth(), H = getHeight();
    g.setColour (Theme::inkMuted());
    g.setFont (AppFonts::font (10.0f, AppFonts::Weight::Regular));
    // Uses the same row as the chips, with the same clamping for small heights.
    g.drawText (statusText, W - juce::jmin (W, 150), juce::jmin (H, 30), juce::jmin (W, 150),
        juce::jmax (0, juce::jmin (H - juce::jmin (H, 30), 17)), juce::Justification::centredLeft, true);
}

} // namespace orvanthe
