#pragma once

#include <juce_graphics/juce_graphics.h>

namespace orvanthe
{

/** The only way the program makes fonts. Once per run it decides the family it writes in: the
    system's "Lucida Grande" when that is installed, otherwise the JetBrains Mono faces the
    program carries in three weights, each backed by the carried DejaVu Sans for characters it
    lacks (see CarriedTypeface). Signs come from DejaVu Sans alone (signFont). Message thread only,
    but for installedPreferredFamilies. */
namespace AppFonts
{
enum class Weight
{
    Regular = 0,
    Medium = 1,
    Bold = 2
};

/** Loads the carried faces and picks the family from the installed ones; later calls return
    at once until releaseBundledFonts. */
void registerBundledFonts();

/** Which of the families the program prefers fontconfig knows: a query of some milliseconds,
    which the start-up makes beside other work and hands to registerBundledFonts.
    [[ any_thread ]] */
juce::StringArray installedPreferredFamilies();

/** The same with the list of installed family names given, so tests can pretend a family is
    installed. */
void registerBundledFonts (const juce::StringArray& installedFamilies);

/** A new font of `size` pixels (ascent plus descent) in the chosen family; registers first when
    that has not happened. A weight outside the enumeration is taken as Regular. */
juce::Font font (float size, Weight weight);

/** The width of `text` in font (size, weight), rounded up to whole pixels. */
int textWidth (const juce::String& text, float size, Weight weight);

/** A font of `size` pixels in the carried DejaVu Sans alone, whatever the chosen family: the
    face signs (☼ ☽ ♭ ♯ × and the like) are drawn from, as its ♭ and ♯ are music signs where
    JetBrains Mono draws a b and a slanted #. Registers first when that has not happened. */
juce::Font signFont (float size);

/** Drops the carried typefaces; a later font() registers again. Called at shutdown. */
void releaseBundledFonts();
} // namespace AppFonts

} // namespace orvanthe
