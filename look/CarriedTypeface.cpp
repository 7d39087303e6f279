/*
 * Turns the outlines of two in-memory font faces into the glyph paths of one JUCE custom typeface.
 * The constructor opens both faces and takes the names, ascent and scale from the primary. When a
 * character has no glyph yet, loadGlyphIfPossible picks a face, loads the glyph in font units and
 * has FreeType walk its outline through the OutlineSink callbacks. The finished path and its
 * advance then go to addGlyph, which stores them in the typeface.
 */
#include "look/CarriedTypeface.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

namespace orvanthe
{

/** One FreeType library and face over a block of font data. */
struct CarriedTypeface::Face
{
    FT_Library library = nullptr;
    FT_Face face = nullptr;

    Face (const void* data, size_t size)
    {
        if (data == nullptr || size == 0 || FT_Init_FreeType (&library) != 0)
            return;
        if (FT_New_Memory_Face (library, static_cast<const FT_Byte*> (data), (FT_Long) size, 0, &face) != 0)
            face = nullptr;
        // A face without an em size, such as a bitmap-only one, is dropped here, because
        // loadGlyphIfPossible divides by units_per_EM.
        if (face != nullptr && face->units_per_EM == 0)
        {
            FT_Done_Face (face);
            face = nullptr;
        }
    }

    ~Face()
    {
        // The face goes first: FT_Done_FreeType also destroys the faces still open in its library,
        // so the other order would release the face twice.
        if (face != nullptr)
            FT_Done_Face (face);
        if (library != nullptr)
            FT_Done_FreeType (library);
    }

    bool maps (juce::juce_wchar character) const
    {
        return face != nullptr && FT_Get_Char_Index (face, (FT_ULong) character) != 0;
    }

    JUCE_DECLARE_NON_COPYABLE (Face)
};

namespace
{

/** FreeType outline walker that writes a JUCE path in font-height units, y downwards. */
struct OutlineSink
{
    juce::Path& path;
    float scale;

    juce::Point<float> at (const FT_Vector* v) const { return { (float) v->x * scale, -(float) v->y * scale }; }

    static OutlineSink& of (void* user) { return *static_cast<OutlineSink*> (user); }

    static int moveTo (const FT_Vector* to, void* user)
    {
        auto& s = of (user);
        // FreeType reports no end of contour, so each new contour closes the one before it;
        // loadGlyphIfPossible closes the last.
        if (! s.path.isEmpty())
            s.path.closeSubPath();
        s.path.startNewSubPath (s.at (to));
        return 0;
    }

    static int lineTo (const FT_Vector* to, void* user)
    {
        auto& s = of (user);
        s.path.lineTo (s.at (to));
        return 0;
    }

    static int conicTo (const FT_Vector* control, const FT_Vector* to, void* user)
    {
        auto& s = of (user);
        s.path.quadraticTo (s.at (control), s.at (to));
        return 0;
    }

    static int cubicTo (const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user)
    {
        auto& s = of (user);
        s.path.cubicTo (s.at (c1), s.at (c2), s.at (to));
        return 0;
    }
};

} // namespace

CarriedTypeface::CarriedTypeface (
    const void* primaryData, size_t primarySize, const void* fallbackData, size_t fallbackSize)
    : primary (std::make_unique<Face> (primaryData, primarySize))
    , fallback (std::make_unique<Face> (fallbackData, fallbackSize))
{
    if (! isValid())
        return;

    const auto* f = primary->face;
    // The descender is normally negative, so the subtraction adds the two. With an em of 1000,
    // ascender 1000 and descender -250 the height is 1250, and unitsToEm and the ascent are both
    // 0.8.
    const auto height = (float) (f->ascender - f->descender);
    unitsToEm = height > 0.0f ? (float) f->units_per_EM / height : 1.0f;
    setCharacteristics (juce::String::fromUTF8 (f->family_name), juce::String::fromUTF8 (f->style_name),
        height > 0.0f ? (float) f->ascender / height : 0.8f, L' ');
}

// Defined here because unique_ptr needs the complete Face to delete it.
CarriedTypeface::~CarriedTypeface() = default;

bool CarriedTypeface::isValid() const
{
    return primary->face != nullptr;
}

bool CarriedTypeface::covers (juce::juce_wchar character) const
{
    return primary->maps (character) || fallback->maps (character);
}

bool CarriedTypeface::loadGlyphIfPossible (juce::juce_wchar character)
{
    if (! isValid())
        return false;

    // The primary's box stands for characters that neither face has.
    const auto& source = primary->maps (character) || ! fallback->maps (character) ? *primary : *fallback;
    auto* face = source.face;
    const auto index = FT_Get_Char_Index (face, (FT_ULong) character);
    if (FT_Load_Glyph (
            face, index, FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP | FT_LOAD_IGNORE_TRANSFORM | FT_LOAD_NO_HINTING)
            != 0
        || face->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
        return false;

    // One em of either face comes out unitsToEm font heights long: at 0.8, a primary with 1000
    // units per em scales by 0.0008 and a fallback with 2048 by about 0.00039.
    const auto scale = unitsToEm / (float) face->units_per_EM;
    juce::Path shape;
    OutlineSink sink { shape, scale };
    FT_Outline_Funcs funcs {};
    funcs.move_to = &OutlineSink::moveTo;
    funcs.line_to = &OutlineSink::lineTo;
    funcs.conic_to = &OutlineSink::conicTo;
    funcs.cubic_to = &OutlineSink::cubicTo;
    if (FT_Outline_Decompose (&face->glyph->outline, &funcs, &sink) != 0)
        return false;
    if (! shape.isEmpty())
        shape.closeSubPath();

    addGlyph (character, shape, (float) face->glyph->metrics.horiAdvance * scale);
    return true;
}

} // namespace orvanthe
