/*
 * Counts what a drag could import and paints a dimmed panel with a matching title. `paint` takes
 * the number from `fileCount`, which is not computed here.
 */
#include "app/DropOverlay.h"

#include "look/AppFonts.h"
#include "look/Icons.h"
#include "look/Theme.h"
#include "engine/VideoAudio.h"
#include "model/LibraryStore.h"

namespace orvanthe
{

DropOverlay::DropOverlay()
{
    setInterceptsMouseClicks (false, false);
}

DropOverlay::~DropOverlay() = default;

juce::String DropOverlay::titleFor (int count)
{
    // Counts of 0 and 1 share the wording without a number; 3 gives "Drop to add 3 files".
    return count < 2 ? juce::String ("Drop to add to your library") : "Drop to add " + juce::String (count) + " files";
}

bool DropOverlay::isImportable (const juce::String& path)
{
    const juce::File file (path);
    // The folder test asks the disk, so a folder counts whatever its name is.
    return file.isDirectory() || LibraryStore::isSupportedFile (file) || isVideoFile (file);
}

int DropOverlay::importableCount (const juce::StringArray& paths)
{
    return (int) std::count_if (paths.begin(), paths.end(), [] (const juce::String& path) { return isImportable (path); });
}

void DropOverlay::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    g.fillAll (Theme::windowBackground().withAlpha ((juce::uint8) 0xe0));

    // Clamped because a window under 40 px would give the panel a negative size.
    const auto iw = std::max (0.0f, w - 40.0f), ih = std::max (0.0f, h - 40.0f);
    g.setColour (Theme::hover().withAlpha ((juce::uint8) 0x99));
    g.fillRoundedRectangle (20.0f, 20.0f, iw, ih, 14.0f);

    juce::Path outline;
    // Inset by 1 px, half the stroke's width, so the dashes end flush with the panel's edge at 20.
    outline.addRoundedRectangle (21.0f, 21.0f, std::max (0.0f, iw - 2.0f), std::max (0.0f, ih - 2.0f), 14.0f);
    juce::Path dashed;
    const float dashes[] = { 8.0f, 6.0f };
    juce::PathStrokeType (2.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt)
        .createDashedStroke (dashed, outline, dashes, 2);
    g.setColour (Theme::inkMuted());
    // The dashed stroke is already an outline of the dashes, so it is filled, not stroked again.
    g.fillPath (dashed);

    // Centres a block 90 px high: in a window 440 px high the icon starts at 175, the title at 223
    // and the line under it at 245.
    const auto iconY = 20.0f + (ih - 90.0f) / 2.0f;
    drawIcon (g, Icon::Import, { 20.0f + (iw - 36.0f) / 2.0f, iconY, 36.0f, 36.0f }, Theme::ink(), 1.4f);

    const auto titleY = iconY + 36.0f + 12.0f;
    g.setFont (AppFonts::font (16, AppFonts::Weight::Medium));
    g.setColour (Theme::ink());
    g.drawText (titleFor (fileCount), juce::Rectangle<float> (20.0f, titleY, iw, 22.0f), juce::Justification::centred);

    g.setFont (AppFonts::font (10, AppFonts::Weight::Regular));
    g.setColour (Theme::inkMuted());
    g.drawText ("Audio files and folders", juce::Rectangle<float> (20.0f, titleY + 22.0f, iw, 16.0f),
                juce::Justification::centred);
}

} // namespace orvanthe
