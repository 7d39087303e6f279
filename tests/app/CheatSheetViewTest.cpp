/*
 * Checks the cheat sheet's rows, size and painting, and how its holder ties it to the model's open
 * flag. Most tests build the view directly from the pause-in-place setting and read its pairs of
 * keys and description. The last one puts views into holders on a real model over a temporary
 * library folder, and destroys holder and model in either order.
 */
#include "app/CheatSheetView.h"

#include "look/AppFonts.h"
#include "look/Theme.h"
#include "views/SheetHolder.h"
#include "tests/support/ScopedEnvironmentVariable.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

namespace orvanthe
{
namespace
{

TEST (CheatSheetView, FirstRowsFollowPauseInPlace)
{
    const CheatSheetView stopping (false), pausing (true);
    ASSERT_EQ (stopping.rows.size(), 43u);
    EXPECT_EQ (stopping.rows[0].second, "play / stop, back to start");
    EXPECT_EQ (stopping.rows[1].second, juce::String (juce::CharPointer_UTF8 ("Pause in Place \xe2\x80\x94 Space resumes where you stopped")));
    EXPECT_EQ (pausing.rows[0].second, "play / pause in place");
    EXPECT_EQ (pausing.rows[1].second, juce::String (juce::CharPointer_UTF8 ("Pause in Place is on \xe2\x80\x94 untick to go back to start")));
    EXPECT_EQ (stopping.getHeight(), 766);
    EXPECT_EQ (pausing.getHeight(), 766);
    EXPECT_EQ (stopping.rows[41].first, "F11");
    EXPECT_EQ (stopping.rows[9].first, "Ctrl+Z");
}

TEST (CheatSheetView, GesturesAreTheOnesAnX11WheelCanMake)
{
    const CheatSheetView view (false);
    // The first row with these keys wins. A missing row gives "(no row)", so the comparison fails
    // with a readable text.
    const auto descriptionOf = [&view] (const juce::String& keys)
    {
        for (const auto& [k, description] : view.rows)
            if (k == keys)
                return description;
        return juce::String ("(no row)");
    };
    const std::pair<const char*, const char*> rows[] = {
        { "wheel / Ctrl+wheel", "zoom waveform at pointer" },
        { "Shift+wheel / middle-drag", "pan zoomed waveform" },
        { "wheel / Shift+wheel", "zoom / pan the notes viewer" },
    };
    for (const auto& [keys, description] : rows)
        EXPECT_EQ (descriptionOf (keys), description) << keys;

    // No trackpad gesture and no Mac key symbol is taught.
    for (const auto& [keys, description] : view.rows)
        for (const auto* word :
            { "pinch", "scroll", "\xe2\x8c\x98", "\xe2\x8c\xa5", "\xe2\x87\xa7", "\xe2\x86\xa9", "\xe2\x8c\xab" })
        {
            const auto w = juce::String (juce::CharPointer_UTF8 (word));
            EXPECT_FALSE (keys.contains (w) || description.contains (w)) << keys << ": " << description;
        }

    // The keys column fits its widest text.
    const auto bold = AppFonts::font (10, AppFonts::Weight::Bold);
    // Widths are compared as floats, so a text 50.2 wide would fail a column of 50.
    for (const auto& row : view.rows)
        EXPECT_LE (bold.getStringWidthFloat (row.first), (float) view.keysWidth) << row.first;
}

TEST (CheatSheetView, PaintsOnTheSurface)
{
    CheatSheetView view (false);
    const auto image = view.createComponentSnapshot (view.getLocalBounds());
    EXPECT_EQ (image.getPixelAt (3, 3), Theme::surface());
    // Some ink in the first row's keys column.
    bool inked = false;
    // Antialiased strokes may never reach the full ink colour, so one pixel unlike the surface is
    // enough, and both loops stop there.
    for (int x = 14; x < 40 && ! inked; ++x)
        for (int y = 32; y < 48 && ! inked; ++y)
            inked = image.getPixelAt (x, y) != Theme::surface();
    EXPECT_TRUE (inked);
}

TEST (CheatSheetView, TheHolderClosesTheFlagOnceAndOutlivesTheModel)
{
    test::TempFolder library;
    test::ScopedEnvironmentVariable root ("ORVANTHE_LIBRARY_ROOT", library.path().getFullPathName());
    auto model = std::make_unique<PlayerModel> (nullptr);
    // Dereferences the model at each call, so it may be called only while the model exists.
    const auto holder
        = [&model] { return std::make_unique<SheetHolder> (*model, std::make_unique<CheatSheetView> (false)); };

    struct Counter : juce::ChangeListener
    {
        int count = 0;
        void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
    } counter;
    model->addChangeListener (&counter);

    model->cheatSheetOpen = true;
    auto first = holder();
    EXPECT_EQ (first->getBounds(), CheatSheetView (false).getBounds());
    first.reset();
    EXPECT_FALSE (model->cheatSheetOpen);
    // Change messages are asynchronous and pending ones merge; this delivers them at once, without
    // a message loop. The count therefore shows that closing sent something, not how often it did.
    model->dispatchPendingMessages();
    EXPECT_EQ (counter.count, 1);

    // Already closed through the key map: nothing more is sent.
    holder().reset();
    model->dispatchPendingMessages();
    EXPECT_EQ (counter.count, 1);
    // The counter is declared after the model and would be destroyed before it, so it must not
    // stay registered.
    model->removeChangeListener (&counter);

    // The flag is still true when the holder closes, so it has something to clear, but the model
    // is already gone. Getting through the last reset without a crash is the whole check.
    auto late = holder();
    model->cheatSheetOpen = true;
    model.reset();
    late.reset();
}

} // namespace
} // namespace orvanthe
