/*
 * Lays the EQ graph beside a status column up to 150 px wide and fills that column from the
 * model's state. The constructor wires the reset button to the model, and refresh brings the
 * button and both drawings back in line with it. statusLines picks the words and paint places
 * them; both look up the hovered band through the same helper, so the coloured dot and the text
 * describe the same band.
 */
#include "views/EQPanel.h"

#include "look/AppFonts.h"
#include "look/Theme.h"

namespace orvanthe
{
namespace
{

// Returns a copy of the band found by id. An id that matches none of the current bands counts as
// no hover, so the column falls back to its general text.
std::optional<EQBand> hoveredBand (const PlayerModel& model)
{
    if (model.hoveredEQBand.has_value())
        for (const auto& band : model.eq().bands)
            if (band.id == *model.hoveredEQBand)
                return band;
    return std::nullopt;
}

} // namespace

EQPanel::EQPanel (PlayerModel& playerModel)
    : model (playerModel)
    , graph (playerModel)
{
    addAndMakeVisible (graph);
    resetButton.setTooltip ("Reset this track's EQ to flat");
    resetButton.onClick = [this] { model.resetEQ(); };
    addAndMakeVisible (resetButton);
}

EQPanel::~EQPanel() = default;

void EQPanel::resized()
{
    const int W = getWidth(), H = getHeight();
    // At width 600 the column takes 150 and the graph 440, leaving a 10 px gap. At width 155 the
    // gap uses up the remaining 5 px and the graph gets width 0, not a negative one.
    const int column = juce::jmin (W, 150);
    const int rest = W - column;
    graph.setBounds (0, 0, rest - juce::jmin (rest, 10), H);
    resetButton.setBounds (W - juce::jmin (W, 24), 0, juce::jmin (W, 24), juce::jmin (H, 24));
}

void EQPanel::refresh()
{
    const bool neutral = model.eq() == EQSettings::neutral();
    resetButton.setEnabled (! neutral);
    resetButton.setAlpha (neutral ? 0.4f : 1.0f);
    graph.repaint();
    repaint();
}

std::pair<juce::String, juce::String> EQPanel::statusLines() const
{
    if (const auto band = hoveredBand (model))
    {
        // The sign is written separately to get a true minus sign instead of a hyphen, so the
        // number below is printed without its own. A gain of zero reads "+0.0 dB".
        const auto sign
            = band->gain >= 0.0 ? juce::String ("+") : juce::String (juce::CharPointer_UTF8 ("\xe2\x88\x92"));
        const auto first = EQGraph::frequencyLabel (band->frequency, false) + "  " + sign
            + juce::String (std::abs (band->gain), 1) + " dB";
        juce::String second;
        if (band->kind == EQBand::Peak)
            second = "Q " + juce::String (band->q, 2)
                + juce::String (juce::CharPointer_UTF8 (" \xc2\xb7 scroll to widen"));
        else if (band->kind == EQBand::LowShelf)
            second = "Low shelf";
        else if (band->kind == EQBand::HighShelf)
            second = "High shelf";
        return { first, second };
    }
    if (! model.selectedTrackID.has_value())
        return { "No track", {} };
    if (model.eq() == EQSettings::neutral())
        return { "Drag a handle", {} };
    return { juce::String (juce::CharPointer_UTF8 ("Per track \xc2\xb7 kept until reset")), {} };
}

void EQPanel::paint (juce::Graphics& g)
{
    const int W = getWidth(), H = getHeight();
    const int x0 = W - juce::jmin (W, 150);
    const int c = juce::jmin (W, 150);

    g.setColour (Theme::inkMuted());
    g.setFont (AppFonts::font (10.0f, AppFonts::Weight::Bold));
    g.drawText ("EQ", x0, 0, juce::jmin (W, 30), juce::jmin (H, 24), juce::Justification::centredLeft, false);

    // With a height of 24 or more the text starts at y 30. The row heights are clamped: at height
    // 32 the first line gets 2 px and the second 0.
    const int y1 = juce::jmin (H, 24) + 6;
    const auto lines = statusLines();
    if (const auto band = hoveredBand (model))
    {
        g.setColour (EQGraph::bandColour (band->id));
        g.fillEllipse ((float) x0, (float) y1 + 2.5f, 9.0f, 9.0f);
        g.setColour (Theme::ink());
        g.drawText (lines.first, x0 + 14, y1, c - 14, juce::jmax (0, juce::jmin (14, H - y1)),
            juce::Justification::centredLeft, true);
        g.setColour (Theme::inkMuted());
        g.setFont (AppFonts::font (9.0f, AppFonts::Weight::Regular));
        g.drawText (lines.second, x0 + 14, y1 + 16, c - 14, juce::jmax (0, juce::jmin (12, H - y1 - 16)),
            juce::Justification::centredLeft, true);
        return;
    }
    g.setColour (Theme::inkMuted());
    g.setFont (AppFonts::font (9.0f, AppFonts::Weight::Regular));
    g.drawText (
        lines.first, x0, y1, c, juce::jmax (0, juce::jmin (12, H - y1)), juce::Justification::centredLeft, true);
}

} // namespace orvanthe
