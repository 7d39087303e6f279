#pragma once

#include <juce_graphics/juce_graphics.h>
#include <memory>

namespace orvanthe
{

/** A carried font face with a second carried face behind it for the characters it lacks.

    Stands in for the glyph fallback that JUCE 7 on Linux does not have: there a character
    missing from a typeface is drawn as that face's empty box. This typeface takes each glyph
    from the primary face when the face maps the character, else from the fallback face scaled
    to the primary's em, so that text in JetBrains Mono can still show ♭, ☼ and the like.
    Characters neither face maps get the primary's box, as JUCE would draw them.

    The glyphs come straight from FreeType outlines, unhinted, as JUCE's own typefaces do.
    Used on the message thread only, like every typeface. */
class CarriedTypeface : public juce::CustomTypeface
{
public:
    /** Both blocks must outlive the typeface (the program passes compiled-in data). When the
        primary block is not a font, the typeface is not valid and draws nothing. */
    CarriedTypeface (const void* primaryData, size_t primarySize, const void* fallbackData, size_t fallbackSize);
    ~CarriedTypeface() override;

    bool isValid() const;

    /** Whether the primary or the fallback face maps the character. */
    bool covers (juce::juce_wchar character) const;

protected:
    bool loadGlyphIfPossible (juce::juce_wchar character) override;

private:
    struct Face;
    std::unique_ptr<Face> primary, fallback;
    float unitsToEm = 0.0f; // the primary's font height per em, to scale either face alike

    JUCE_DECLARE_NON_COPYABLE (CarriedTypeface)
};

} // namespace orvanthe
