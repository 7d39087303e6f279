#include "app/CheatSheetView.h"

#include "look/Theme.h"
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
    ASSERT_EQ (stopping.rows.size(), 42u);
    EXPECT_EQ (stopping.rows[0].second, "play / stop, back to start");
    EXPECT_EQ (stopping.rows[1].second, juce::String (juce::CharPointer_UTF8 ("Pause in Place \xe2\x80\x94 Space resumes where you stopped")));
    EXPECT_EQ (pausing.rows[0].second, "play / pause in place");
    EXPECT_EQ (pausing.rows[1].second, juce::String (juce::CharPointer_UTF8 ("Pause in Place is on \xe2\x80\x94 untick to go back to start")));
    EXPECT_EQ (stopping.getHeight(), 750);
    EXPECT_EQ (pausing.getHeight(), 750);
    EXPECT_EQ (stopping.rows[40].first, "F11");
    EXPECT_EQ (stopping.rows[9].first, "Ctrl+Z");
}

TEST (CheatSheetView, PaintsOnTheSurface)
{
    CheatSheetView view (false);
    const auto image = view.createComponentSnapshot (view.getLocalBounds());
    EXPECT_EQ (image.getPixelAt (3, 3), Theme::surface());
    // Some ink in the first row's keys column.
    bool inked = false;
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

    struct Counter : juce::ChangeListener
    {
        int count = 0;
        void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
    } counter;
    model->addChangeListener (&counter);

    model->cheatSheetOpen = true;
    CheatSheetView::forModel (*model).reset();
    EXPECT_FALSE (model->cheatSheetOpen);
    model->dispatchPendingMessages();
    EXPECT_EQ (counter.count, 1);

    // Already closed through the key map: nothing more is sent.
    CheatSheetView::forModel (*model).reset();
    model->dispatchPendingMessages();
    EXPECT_EQ (counter.count, 1);
    model->removeChangeListener (&counter);

    auto late = CheatSheetView::forModel (*model);
    model->cheatSheetOpen = true;
    model.reset();
    late.reset();
}

} // namespace
} // namespace orvanthe
