#pragma once

#include <array>
#include <juce_graphics/juce_graphics.h>
#include <optional>

namespace orvanthe
{

/** The single source of the program's colours: a dark and a light palette behind one
    switch, the colour labels shared by tracks, groups and notes, the EQ band colours, and
    the inks that stay readable on any of them.

    Everything here runs on the message thread. Paint code asks the palette anew on every
    paint, so flipping `darkMode` and repainting is all a theme change needs. */
namespace Theme
{
/** Light until the player model copies the library's setting in; only the player model
    writes it. [[ message_thread ]] */
inline bool darkMode = false;

namespace Detail
{
inline juce::Colour pick (juce::uint32 dark, juce::uint32 light)
{
    return juce::Colour (darkMode ? dark : light);
}
} // namespace Detail

inline juce::Colour ink()
{
    return Detail::pick (0xffd8dee9, 0xff171717);
}
inline juce::Colour inkMuted()
{
    return Detail::pick (0xff8a98a8, 0xff6e6c64);
}
inline juce::Colour line()
{
    return Detail::pick (0xff4a5867, 0xffc2bfb2);
}
inline juce::Colour surface()
{
    return Detail::pick (0xff3b4754, 0xfff4f2eb);
}
inline juce::Colour windowBackground()
{
    return Detail::pick (0xff2e3841, 0xffe7e4da);
}
inline juce::Colour hover()
{
    return Detail::pick (0xff45525f, 0xffeae7dc);
}
inline juce::Colour pressed()
{
    return Detail::pick (0xff55636f, 0xffd8d4c5);
}
inline juce::Colour selected()
{
    return Detail::pick (0xff46586e, 0xffb7c3e2);
}
inline juce::Colour accent()
{
    return Detail::pick (0xff4a6fa5, 0xff2e3f8e);
}
inline juce::Colour accentLine()
{
    return Detail::pick (0xff8fb6e8, 0xff1e2a5e);
}
inline juce::Colour strongFill()
{
    return Detail::pick (0xffd8dee9, 0xff2b2a26);
}
inline juce::Colour inkOnStrong()
{
    return Detail::pick (0xff1e252c, 0xfff4f2eb);
}
inline juce::Colour noteDefaultWash()
{
    return Detail::pick (0xffe5c07b, 0xffffe75c);
}

/** Colour labels 1 to 8 are entries 0 to 7 (label 0 means none). RGB without alpha:
    users make them opaque. The same in both themes. */
inline constexpr std::array<juce::uint32, 8> trackColorHexes { 0xe2483c, 0xef8a31, 0xe9b424, 0x59a14f,
    0x19a79a, 0x3585d4, 0x8560c9, 0x9a6b4b };
inline constexpr std::array<const char*, 8> trackColorNames { "red", "orange", "gold", "green", "teal",
    "blue", "violet", "brown" };

/** EQ bands 1 to 5 are entries 0 to 4; RGB, the same in both themes. */
inline constexpr std::array<juce::uint32, 5> eqBandHexes { 0x7fb77e, 0x9b8fcb, 0xe07a6e, 0xe9b14c, 0x6fb3b8 };

/** The fill of a note with this colour label: the label's colour lighter and less
    saturated, or the default wash for 0 and anything outside 1 to 8. */
juce::Colour noteWash (int colorLabel);

/** The WCAG 2 contrast ratio of two colours, from 1 to 21, by their relative luminance
    (alpha ignored). */
double contrastRatio (juce::Colour a, juce::Colour b);

/** The least contrast a text may have on what it is drawn on: WCAG AA for body text. */
inline constexpr double minimumTextContrast = 4.5;

/** `ink` when it has minimumTextContrast, and a tenth more, on the background; else `ink` moved
    the least way towards black or white, whichever stands out more on the background, that gets
    there (at worst all the way, which gives at least 4.58), so a tinted text keeps its hue where
    it can. Alpha ignored; the result is opaque. */
juce::Colour legibleOn (juce::Colour ink, juce::Colour background);

/** Whichever of a near-black and a near-white ink has the higher WCAG contrast on the
    background (alpha ignored); a tie gives the dark one. Independent of the theme. */
juce::Colour inkOn (juce::Colour background);

/** inkOn moved 30 % of the way towards the opaque background, for secondary text. */
juce::Colour inkMutedOn (juce::Colour background);

/** The 18 × 18 swatch of a colour label as the colour rows of popup menus show it: the
    label's colour, or for label 0 the custom colour or, without one, an empty square
    crossed by a diagonal; a tick when selected. A new image on every call. */
juce::Image swatchImage (int colorLabel, bool selected, std::optional<juce::Colour> custom);
} // namespace Theme

} // namespace orvanthe
