#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <memory>

namespace orvanthe
{

/** The note-tag sprite, tinted per colour label, and the logo drawing. Message thread only. */
namespace AppSprites
{
/** Draws the note tag 12 × 12 units large with its top-left corner at (x, y): untinted for
    label 0 or anything outside 1 to 8. Leaves the context's resampling quality at low. */
void drawNoteTag (juce::Graphics& g, float x, float y, int colorLabel);

/** The image tinted for a colour label 1 to 8: dark parts take the label's hue at their own
    brightness, light parts turn lighter and paler; alpha is kept. Other labels return the
    image unchanged. drawNoteTag caches one per label. */
juce::Image tint (const juce::Image& image, int colorLabel);

/** The logo, with its black parts in the theme's ink of the moment; empty when the carried
    SVG cannot be read. A new drawable on every call. */
std::unique_ptr<juce::Drawable> velmor();
} // namespace AppSprites

} // namespace orvanthe
