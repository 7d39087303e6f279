/*
 * Tests the application's look and feel by calling its methods directly and comparing colours,
 * bounds and pixels with expected values. Drawing goes into transparent in-memory images, so any
 * pixel with alpha is ink the method put there, and the helpers reduce such an image to its inked
 * columns or its strongest colour. Expected colours come from Theme, whose dark-mode flag is
 * shared by all tests; a test sets the flag first and then applies the theme or draws. Text widths
 * are measured with the application's own font instead of being written down as numbers.
 */
#include "look/OrvantheLookAndFeel.h"
#include "look/AppFonts.h"
#include "look/Theme.h"

#include <gtest/gtest.h>

namespace orvanthe
{
namespace
{

// Theme::darkMode is static and would outlive the test that set it, so each test hands it back as
// light.
struct OrvantheLookAndFeelTest : ::testing::Test
{
    void TearDown() override { Theme::darkMode = false; }
};

TEST_F (OrvantheLookAndFeelTest, ColourTableFollowsTheTheme)
{
    struct Row
    {
        int id;
        // Full ARGB values, so 0 means fully transparent and not merely black.
        juce::uint32 dark, light;
    };
    const Row rows[] = {
        { 0x1005700, 0xff2e3841, 0xffe7e4da },
        { 0x1000200, 0xff3b4754, 0xfff4f2eb },
        { 0x1000201, 0xffd8dee9, 0xff171717 },
        { 0x1000202, 0xff46586e, 0xffb7c3e2 },
        { 0x1000203, 0xffd8dee9, 0xff171717 },
        { 0x1000205, 0xff4a5867, 0xffc2bfb2 },
        { 0x1000206, 0xffd8dee9, 0xff171717 },
        { 0x1000207, 0, 0 },
        { 0x1000204, 0xffd8dee9, 0xff171717 },
        { 0x1000281, 0xffd8dee9, 0xff171717 },
        { 0x1000280, 0, 0 },
        { 0x1000700, 0xff3b4754, 0xfff4f2eb },
        { 0x1000600, 0xffd8dee9, 0xff171717 },
        { 0x1000601, 0xff8a98a8, 0xff6e6c64 },
        { 0x1000900, 0xff46586e, 0xffb7c3e2 },
        { 0x1000800, 0xffd8dee9, 0xff171717 },
        { 0x1000400, 0xff4a5867, 0xffc2bfb2 },
        { 0x1000401, 0, 0 },
        { 0x1000300, 0, 0 },
        { 0x1000100, 0xff3b4754, 0xfff4f2eb },
        { 0x1000101, 0xff46586e, 0xffb7c3e2 },
        { 0x1000102, 0xffd8dee9, 0xff171717 },
        { 0x1000103, 0xffd8dee9, 0xff171717 },
        { 0x1001800, 0xff3b4754, 0xfff4f2eb },
        { 0x1001810, 0xffd8dee9, 0xff171717 },
        { 0x1001820, 0xff4a5867, 0xffc2bfb2 },
        { 0x1001b00, 0xff3b4754, 0xfff4f2eb },
        { 0x1001c00, 0xffd8dee9, 0xff171717 },
        { 0x1001c10, 0xff4a5867, 0xffc2bfb2 },
        { 0x1006501, 0xffd8dee9, 0xff171717 },
        { 0x1006502, 0xffd8dee9, 0xff171717 },
        { 0x1006503, 0xff8a98a8, 0xff6e6c64 },
        { 0x1002800, 0, 0 },
        { 0x1002820, 0xffd8dee9, 0xff171717 },
        // The file chooser's parts, and the editors of labels and combo boxes.
        { 0x1002810, 0xff4a5867, 0xffc2bfb2 },
        { 0x1000284, 0xffd8dee9, 0xff171717 },
        { 0x1000283, 0xff3b4754, 0xfff4f2eb },
        { 0x1000b00, 0xff3b4754, 0xfff4f2eb },
        { 0x1000d00, 0xff3b4754, 0xfff4f2eb },
        { 0x1000a00, 0xffd8dee9, 0xff171717 },
        { 0x1000e00, 0xffd8dee9, 0xff171717 },
        { 0x1000c00, 0xff4a5867, 0xffc2bfb2 },
        { 0x1000f00, 0xffd8dee9, 0xff171717 },
        { 0x1000540, 0xff46586e, 0xffb7c3e2 },
        { 0x1000541, 0xffd8dee9, 0xff171717 },
        { 0x1000542, 0xffd8dee9, 0xff171717 },
        { 0x1000640, 0xff3b4754, 0xfff4f2eb },
        { 0x1000641, 0xffd8dee9, 0xff171717 },
        { 0x1000642, 0xffd8dee9, 0xff171717 },
        { 0x1000643, 0xff3b4754, 0xfff4f2eb },
        { 0x1000644, 0xffd8dee9, 0xff171717 },
        { 0x1000850, 0xffd8dee9, 0xff171717 },
    };
    // Fixes the size of the table, so that a row lost in an edit fails here instead of silently
    // going unchecked.
    ASSERT_EQ (std::size (rows), 52u);

    OrvantheLookAndFeel laf;
    const juce::LookAndFeel_V4 stock;
    // One object goes through both themes, so applyTheme has to replace what it set the time
    // before. The flag must be set before the call, which is when the table is expected to change.
    for (const auto dark : { false, true })
    {
        Theme::darkMode = dark;
        laf.applyTheme();
        for (const auto& row : rows)
            EXPECT_EQ (laf.findColour (row.id).getARGB(), dark ? row.dark : row.light)
                << std::hex << row.id << (dark ? " dark" : " light");
        // Ids outside the table keep the stock values.
        EXPECT_EQ (laf.findColour (juce::Slider::thumbColourId), stock.findColour (juce::Slider::thumbColourId));
        EXPECT_EQ (laf.findColour (juce::TreeView::linesColourId), stock.findColour (juce::TreeView::linesColourId));
    }
}

TEST_F (OrvantheLookAndFeelTest, TooltipOpensAwayFromThePointerInsideTheParent)
{
    OrvantheLookAndFeel laf;
    // Uses the font and size the tooltip is expected to have and cuts the width to an int, so the
    // expected bounds follow the font's real metrics.
    const auto width = [] (const juce::String& t)
    { return (int) AppFonts::font (10.0f, AppFonts::Weight::Regular).getStringWidthFloat (t); };
    const juce::String tip ("Loop");
    const auto tw = width (tip);
    const juce::String wide ("A tooltip much wider than the area it must fit in");

    struct Row
    {
        const char* name;
        juce::String text;
        juce::Point<int> pointer;
        juce::Rectangle<int> parent;
        juce::Rectangle<int> expected;
    };
    // Below right means 16 across and 10 down from the pointer: (200, 150) gives (216, 160), and a
    // pointer exactly on the centre still counts for this side. Above left ends 12 before the
    // pointer and 6 above it: y = 250 - 6 - 22 = 222. The result is then fitted into the parent:
    // in the last row x = 50 + 16 = 66 is pushed to 100, and a parent 10 high cuts the height from
    // 22 to 10.
    const Row rows[] = {
        { "at the centre: below right", tip, { 200, 150 }, { 0, 0, 400, 300 }, { 216, 160, tw + 16, 22 } },
        { "lower right: above left", tip, { 300, 250 }, { 0, 0, 400, 300 }, { 300 - 28 - tw, 222, tw + 16, 22 } },
        { "wider than the area", wide, { 10, 10 }, { 50, 20, 100, 300 }, { 50, 20, 100, 22 } },
        { "lower than 22", tip, { 10, 5 }, { 0, 100, 400, 10 }, { 26, 100, tw + 16, 10 } },
        { "kept inside on the left", tip, { 50, 5 }, { 100, 0, 400, 300 }, { 100, 15, tw + 16, 22 } },
    };
    for (const auto& row : rows)
        EXPECT_EQ (laf.getTooltipBounds (row.text, row.pointer, row.parent), row.expected) << row.name;
}

TEST_F (OrvantheLookAndFeelTest, PopupsAreRoundedOnlyWhileACompositingManagerRuns)
{
    // Without a compositing manager the X server shows a window's transparent pixels black or stale.
    struct Row
    {
        unsigned long owner;
        bool rounded;
    };
    // Only zero, which is None for an X11 window, gives square popups; the size of any other id
    // makes no difference.
    for (const auto& row : { Row { 0, false }, Row { 1, true }, Row { 0x00e00003, true } })
        EXPECT_EQ (OrvantheLookAndFeel::roundedPopups (row.owner), row.rounded) << row.owner;
}

TEST_F (OrvantheLookAndFeelTest, PopupsAreSquareAndOpaqueWithoutACompositingManager)
{
    // The call-out refers to both of these components, so they are declared before it and
    // destroyed after it.
    juce::Component callOutParent, content;
    callOutParent.setSize (400, 300);
    content.setSize (120, 60);
    juce::CallOutBox callOut (content, { 180, 10, 20, 20 }, &callOutParent);
    juce::Path bubble;
    // Reducing by 12.5 puts the outline on the middle of a pixel column, so a line one pixel wide
    // fills column 12 alone. That is the column sampled further down.
    bubble.addRoundedRectangle (callOut.getLocalBounds().toFloat().reduced (12.5f), 6.0f);

    using Paint = std::function<void (OrvantheLookAndFeel&, juce::Graphics&, int w, int h)>;
    // Wraps the three drawing calls in one signature so that the same checks run on each. The
    // call-out takes its size from its component and ignores w and h.
    const std::pair<const char*, Paint> popups[] = {
        { "menu",
            [] (OrvantheLookAndFeel& laf, juce::Graphics& g, int w, int h) { laf.drawPopupMenuBackground (g, w, h); } },
        { "tooltip",
            [] (OrvantheLookAndFeel& laf, juce::Graphics& g, int w, int h) { laf.drawTooltip (g, "Loop", w, h); } },
        { "call-out",
            [&] (OrvantheLookAndFeel& laf, juce::Graphics& g, int, int)
            {
                // A fresh cache for each paint, so that no background kept from another theme or
                // mode can be drawn again.
                juce::Image cache;
                laf.drawCallOutBoxBackground (callOut, g, bubble, cache);
            } },
    };

    OrvantheLookAndFeel laf;
    for (const auto dark : { false, true })
        for (const auto compositing : { false, true })
        {
            Theme::darkMode = dark;
            // Has to come before both preparePopupWindow and the painting, as the window's opacity
            // and the shape of the corners are expected to follow it.
            laf.setCompositingManager (compositing ? 0x00e00003 : 0);
            juce::Component window;
            laf.preparePopupWindow (window);
            // An opaque window promises to fill all of its pixels, so it goes with the square
            // shape; rounded corners need a window that is not opaque.
            EXPECT_EQ (window.isOpaque(), ! compositing);
            for (const auto& [name, paint] : popups)
            {
                const int w = callOut.getWidth(), h = callOut.getHeight();
                juce::Image image (juce::Image::ARGB, w, h, true);
                {
                    // The inner scope ends the Graphics before any pixel of the image is read.
                    juce::Graphics g (image);
                    paint (laf, g, w, h);
                }
                const auto where
                    = juce::String (name) + (dark ? " dark" : " light") + (compositing ? " composited" : "");
                if (compositing)
                {
                    // Rounded popups leave their corners fully transparent. The square checks
                    // below do not apply to them.
                    EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0) << where;
                    EXPECT_EQ (image.getPixelAt (w - 1, h - 1).getAlpha(), 0) << where;
                    continue;
                }
                // Opaque to the corners: the outline runs through them, the surface is beside them. A
                // call-out's outline runs round its bubble, which leaves room for the arrow; its margin
                // is the surface.
                const auto near = [] (juce::Colour a, juce::Colour b)
                {
                    // Alpha must be exactly 255, while each colour channel may be off by 2 from
                    // blending.
                    return a.getAlpha() == 255 && std::abs (a.getRed() - b.getRed()) <= 2
                        && std::abs (a.getGreen() - b.getGreen()) <= 2 && std::abs (a.getBlue() - b.getBlue()) <= 2;
                };
                const bool bubbled = juce::String (name) == "call-out";
                const auto corner = bubbled ? Theme::surface() : Theme::line();
                EXPECT_TRUE (near (image.getPixelAt (0, 0), corner)) << where;
                EXPECT_TRUE (near (image.getPixelAt (w - 1, h - 1), corner)) << where;
                if (bubbled)
                {
                    EXPECT_TRUE (near (image.getPixelAt (12, h / 2), Theme::line())) << where;
                }
                // One pixel in from the corner is past the outline of a square popup, so the
                // surface must already show there.
                EXPECT_TRUE (near (image.getPixelAt (1, 1), Theme::surface())) << where;
                EXPECT_TRUE (near (image.getPixelAt (w - 2, 1), Theme::surface())) << where;
            }
        }
}

juce::Image paintItem (OrvantheLookAndFeel& laf, int width, bool ticked, bool active, bool subMenu,
    const juce::String& text, const juce::String& shortcut = {})
{
    // The image stays 200 wide whatever the item's width is, so ink that runs past a narrow item
    // is still seen. The item is drawn without a highlight, which leaves the tick, text and arrow
    // as the ink to look for.
    juce::Image image (juce::Image::ARGB, 200, 22, true);
    juce::Graphics g (image);
    laf.drawPopupMenuItem (
        g, { 0, 0, width, 22 }, false, active, false, ticked, subMenu, text, shortcut, nullptr, nullptr);
    return image;
}

/** The columns with ink in them. */
juce::Range<int> inkedColumns (const juce::Image& image)
{
    int first = -1, last = -1;
    for (int x = 0; x < image.getWidth(); ++x)
        for (int y = 0; y < image.getHeight(); ++y)
            if (image.getPixelAt (x, y).getAlpha() > 0)
            {
                first = first < 0 ? x : first;
                last = x;
                // One inked pixel is enough for a column, so the rest of it is skipped.
                break;
            }
    // The end is one past the last inked column. An image without ink gives -1 to 0, which fails
    // the lower bounds in the tests.
    return { first, last + 1 };
}

/** The most opaque pixel between two columns, unpremultiplied. */
juce::Colour strongest (const juce::Image& image, int fromX, int toX)
{
    // Starts out transparent, so an area without ink returns a colour that sameRgb rejects.
    // Looking for the most opaque pixel avoids the faint edges of antialiased glyphs, whose colour
    // is less exact.
    juce::Colour best;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = fromX; x < toX; ++x)
            if (image.getPixelAt (x, y).getAlpha() > best.getAlpha())
                best = image.getPixelAt (x, y);
    return best;
}

bool sameRgb (juce::Colour a, juce::Colour b)
{
    // Requires more than half opacity, because colours recovered from fainter pixels are too
    // coarse to compare.
    return a.getAlpha() > 0x80 && std::abs (a.getRed() - b.getRed()) <= 3 && std::abs (a.getGreen() - b.getGreen()) <= 3
        && std::abs (a.getBlue() - b.getBlue()) <= 3;
}

TEST_F (OrvantheLookAndFeelTest, NarrowPopupItemsShowOnlyTheirTickOrArrow)
{
    OrvantheLookAndFeel laf;
    // 24 wide: no text column, the tick from x0 = 12.
    const auto narrow = inkedColumns (paintItem (laf, 24, true, true, false, "Speed", "Ctrl+S"));
    // The end may go past the item's 24 units, but only to 27, which leaves no room for the text
    // or the shortcut.
    EXPECT_GE (narrow.getStart(), 14);
    EXPECT_LE (narrow.getEnd(), 27);

    // Wide enough: the text follows the 20-unit icon column.
    const auto wide = inkedColumns (paintItem (laf, 200, false, true, false, "Speed"));
    // 32 is the start at 12 plus the 20 of the icon column. Ink beyond 40 shows that real text was
    // drawn and not only a small mark.
    EXPECT_GE (wide.getStart(), 32);
    EXPECT_GT (wide.getEnd(), 40);

    // A sub-menu arrow with a text column under 12 sits at the start of that column.
    const auto arrow = inkedColumns (paintItem (laf, 24 + 20 + 8, false, true, true, "Colour"));
    // The width of 24 + 20 + 8 = 52 leaves a text column of 8 starting at 32, so the arrow must
    // lie between 34 and 41.
    EXPECT_GE (arrow.getStart(), 32 + 2);
    EXPECT_LE (arrow.getEnd(), 32 + 9);

    // A ticked inactive item keeps its tick in ink while its text is muted.
    const auto inactive = paintItem (laf, 200, true, false, false, "Speed");
    // The first 27 columns hold only the tick and those from 32 on only the text, so the two
    // colours can be read apart.
    EXPECT_TRUE (sameRgb (strongest (inactive, 0, 27), Theme::ink()));
    EXPECT_TRUE (sameRgb (strongest (inactive, 32, 200), Theme::inkMuted()));
}

TEST_F (OrvantheLookAndFeelTest, IdealMenuItemSizeMeasuresTheTextOnly)
{
    OrvantheLookAndFeel laf;
    int w = 0, h = 0;
    laf.getIdealPopupMenuItemSize ("Rename group", false, 17, w, h);
    // The text width is rounded up before the fixed 64 is added, so a fraction of a pixel is not
    // cut off the text.
    EXPECT_EQ (w,
        (int) std::ceil (AppFonts::font (11.0f, AppFonts::Weight::Regular).getStringWidthFloat ("Rename group")) + 64);
    // The standard height of 17 passed in does not affect the result.
    EXPECT_EQ (h, 22);
    // A separator has a fixed size. w and h still hold the values of the item before, so this also
    // shows that both are written.
    laf.getIdealPopupMenuItemSize ({}, true, 17, w, h);
    EXPECT_EQ (w, 50);
    EXPECT_EQ (h, 7);
}

TEST_F (OrvantheLookAndFeelTest, MenuBarTakesTheThemeColours)
{
    for (const auto dark : { false, true })
    {
        // Set before the look and feel is built. applyTheme is not called in this test, so the bar
        // must have the right colours without it.
        Theme::darkMode = dark;
        OrvantheLookAndFeel laf;
        juce::MenuBarComponent bar;
        juce::Image image (juce::Image::ARGB, 120, 24, true);
        {
            juce::Graphics g (image);
            laf.drawMenuBarBackground (g, 120, 24, false, bar);
            laf.drawMenuBarItem (g, 60, 24, 0, "File", false, true, false, bar);
        }
        // The open item covers only the first 60 columns, so x = 100 shows the bare bar, and row
        // 23 is the last of its 24 rows, where the dividing line runs.
        EXPECT_EQ (image.getPixelAt (100, 10), Theme::windowBackground());
        EXPECT_EQ (image.getPixelAt (100, 23), Theme::line());
        EXPECT_EQ (image.getPixelAt (3, 5), Theme::selected()); // the open item
        EXPECT_EQ (laf.getMenuBarFont (bar, 0, "File").getHeight(), 11.0f);
    }
}

} // namespace
} // namespace orvanthe
