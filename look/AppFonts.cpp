/*
 * Decides once which family text is drawn in and hands out fonts from it, keeping the carried
 * typefaces in file-level variables. font and signFont register on first use, so callers need no
 * set-up call; the fontconfig query can also run elsewhere and have its result passed in. The
 * variables have no lock and only the query keeps clear of them, so everything else has to stay on
 * one thread.
 */
#include "look/AppFonts.h"

#include "look/CarriedTypeface.h"

#include <OrvantheResources.h>

#include <cmath>

#include <fontconfig/fontconfig.h>

namespace orvanthe
{
namespace
{

juce::Typeface::Ptr monoRegular, monoMedium, monoBold, signs;
juce::String primaryFamily;
bool registered = false;

// In order of preference: the first one installed wins.
const juce::StringArray preferredFamilies { "Lucida Grande" };

juce::Typeface::Ptr carried (const char* data, int size, const char* fallback, int fallbackSize)
{
    auto typeface = juce::Typeface::Ptr (new CarriedTypeface (data, (size_t) size, fallback, (size_t) fallbackSize));
    // Data that can't be used gives null, which ofHeight turns into JUCE's default font at the
    // same size.
    return dynamic_cast<CarriedTypeface&> (*typeface).isValid() ? typeface : nullptr;
}

juce::Typeface::Ptr carried (const char* data, int size)
{
    return carried (data, size, OrvantheRes::DejaVuSans_ttf, OrvantheRes::DejaVuSans_ttfSize);
}

juce::Font ofHeight (const juce::Typeface::Ptr& typeface, float size)
{
    return typeface != nullptr ? juce::Font (typeface).withHeight (size) : juce::Font (size);
}

/** Which of `families` fontconfig knows. Asked one family at a time: listing every installed
    family opens every font file, which took longer than the rest of the start-up. */
juce::StringArray installedOf (const juce::StringArray& families)
{
    juce::StringArray installed;
    // A configuration of our own, destroyed after: fontconfig's shared one is never freed.
    auto* config = FcInitLoadConfigAndFonts();
    // Without a configuration no family counts as installed, and the carried faces are used.
    if (config == nullptr)
        return installed;
    for (const auto& family : families)
    {
        auto* pattern = FcPatternCreate();
        auto* properties = FcObjectSetBuild (FC_FAMILY, nullptr);
        FcPatternAddString (pattern, FC_FAMILY, reinterpret_cast<const FcChar8*> (family.toRawUTF8()));
        if (auto* fonts = FcFontList (config, pattern, properties))
        {
            if (fonts->nfont > 0)
                installed.add (family);
            FcFontSetDestroy (fonts);
        }
        FcObjectSetDestroy (properties);
        FcPatternDestroy (pattern);
    }
    FcConfigDestroy (config);
    return installed;
}

} // namespace

void AppFonts::registerBundledFonts()
{
    // Tested here as well as in the overload, so that a repeated call skips the fontconfig query.
    if (! registered)
        registerBundledFonts (installedPreferredFamilies());
}

juce::StringArray AppFonts::installedPreferredFamilies()
{
    return installedOf (preferredFamilies);
}

void AppFonts::registerBundledFonts (const juce::StringArray& installedFamilies)
{
    if (registered)
        return;
    // Set before loading, so a face that fails to load isn't tried again at each font() call.
    registered = true;

    monoRegular = carried (OrvantheRes::JetBrainsMonoRegular_ttf, OrvantheRes::JetBrainsMonoRegular_ttfSize);
    monoMedium = carried (OrvantheRes::JetBrainsMonoMedium_ttf, OrvantheRes::JetBrainsMonoMedium_ttfSize);
    monoBold = carried (OrvantheRes::JetBrainsMonoBold_ttf, OrvantheRes::JetBrainsMonoBold_ttfSize);
    // This face is itself the fallback of the others, so it gets none.
    signs = carried (OrvantheRes::DejaVuSans_ttf, OrvantheRes::DejaVuSans_ttfSize, nullptr, 0);

    // releaseBundledFonts leaves the old name in place, so a new registration has to clear it.
    primaryFamily = {};
    for (const auto& family : preferredFamilies)
        if (installedFamilies.contains (family))
        {
            primaryFamily = family;
            break;
        }
}

juce::Font AppFonts::font (float size, Weight weight)
{
    if (! registered)
        registerBundledFonts();

    // The system family is asked for two styles only, so Medium comes out as Regular here.
    if (primaryFamily.isNotEmpty())
        return juce::Font (primaryFamily, weight == Weight::Bold ? "Bold" : "Regular", size);

    return ofHeight (weight == Weight::Medium ? monoMedium : weight == Weight::Bold ? monoBold : monoRegular, size);
}

int AppFonts::textWidth (const juce::String& text, float size, Weight weight)
{
    return (int) std::ceil (font (size, weight).getStringWidthFloat (text));
}

juce::Font AppFonts::signFont (float size)
{
    if (! registered)
        registerBundledFonts();
    return ofHeight (signs, size);
}

void AppFonts::releaseBundledFonts()
{
    monoRegular = nullptr;
    monoMedium = nullptr;
    monoBold = nullptr;
    signs = nullptr;
    registered = false;
}

} // namespace orvanthe
