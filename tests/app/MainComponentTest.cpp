#include "app/MainComponent.h"

#include "app/Theme.h"
#include "tests/support/ScopedEnvironmentVariable.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

namespace orvanthe
{
namespace
{

TEST (MainComponent, LayoutTable)
{
    using R = juce::Rectangle<int>;
    struct Row
    {
        int w, h;
        bool notes;
        R sidebar, waveform, notesPanel;
    };
    const Row rows[] = {
        { 1180, 760, false, R (10, 10, 260, 740), R (280, 10, 890, 740), R() },
        { 1180, 760, true, R (10, 10, 260, 740), R (280, 10, 660, 740), R (950, 10, 220, 740) },
        { 289, 300, false, R (10, 10, 260, 280), R (279, 10, 0, 280), R() },
        { 200, 300, true, R (10, 10, 180, 280), R (190, 10, 0, 280), R (190, 10, 0, 280) },
        { 5, 5, true, R (10, 10, 0, 0), R (10, 10, 0, 0), R (10, 10, 0, 0) },
        { 500, 400, true, R (10, 10, 260, 380), R (280, 10, 0, 380), R (280, 10, 210, 380) },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (juce::String (row.w) + " x " + juce::String (row.h) + (row.notes ? " notes" : ""));
        const auto layout = MainComponent::layoutFor (row.w, row.h, row.notes);
        EXPECT_EQ (layout.sidebar, row.sidebar);
        EXPECT_EQ (layout.waveformPanel, row.waveform);
        EXPECT_GE (layout.waveformPanel.getWidth(), 0);
        if (row.notes)
        {
            EXPECT_EQ (layout.notesPanel, row.notesPanel);
        }
        EXPECT_EQ (layout.notesViewer, R (10, 10, std::max (0, row.w - 20), std::max (0, row.h - 20)));
        EXPECT_EQ (layout.overlays, R (0, 0, row.w, row.h));
    }

    // The viewer's back button sits where the notes panel's viewer button is at full width.
    EXPECT_EQ (MainComponent::layoutFor (1180, 760, true).notesViewerBackButton, R (951, 665, 198, 40));
    EXPECT_EQ (MainComponent::layoutFor (100, 30, false).notesViewerBackButton, R (11, 1, 58, 8));
}

TEST (MainComponent, WindowLimitsFollowThePanels)
{
    EXPECT_EQ (MainComponent::minimumSize (false, false, false), juce::Point<int> (850, 520));
    EXPECT_EQ (MainComponent::minimumSize (true, false, false), juce::Point<int> (1080, 520));
    EXPECT_EQ (MainComponent::minimumSize (false, true, false), juce::Point<int> (850, 701));
    EXPECT_EQ (MainComponent::minimumSize (false, false, true), juce::Point<int> (850, 605));
    EXPECT_EQ (MainComponent::minimumSize (true, true, true), juce::Point<int> (1080, 786));
}

TEST (MainComponent, PaintsTheWindowBackgroundOfEachTheme)
{
    test::TempFolder library;
    test::ScopedEnvironmentVariable root ("ORVANTHE_LIBRARY_ROOT", library.path().getFullPathName());
    MainComponent component;
    EXPECT_EQ (component.getWidth(), 1180);
    EXPECT_EQ (component.getHeight(), 760);
    for (const bool dark : { false, true })
    {
        Theme::darkMode = dark;
        const auto image = component.createComponentSnapshot ({ 0, 0, 40, 40 });
        EXPECT_EQ (image.getPixelAt (20, 20), Theme::windowBackground());
    }
    Theme::darkMode = false;
}

TEST (MainComponent, RepeatedChangeMessagesChangeNothingAndLimitsFollowThePanels)
{
    test::TempFolder library;
    test::ScopedEnvironmentVariable root ("ORVANTHE_LIBRARY_ROOT", library.path().getFullPathName());
    MainComponent component;
    auto& model = component.playerModel();
    const auto before = component.minimumSize();
    component.updatePanels();
    component.updatePanels();
    EXPECT_EQ (component.minimumSize(), before);

    model.eqPanelVisible = true;
    model.keyboardVisible = false;
    model.notesPanelVisible = true;
    component.updatePanels();
    EXPECT_EQ (component.minimumSize(), juce::Point<int> (1080, 701));
}

} // namespace
} // namespace orvanthe
