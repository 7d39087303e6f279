/*
 * Compares the main component's geometry with worked numbers and drives real components through
 * their player model. The static functions turn a window size and panel flags into rectangles or a
 * minimum size. The driven tests share one pattern: change flags or staged files on the model,
 * call updatePanels, then read bounds, visibility, child order or the prompt sheet. The library
 * root variable has to name a temporary folder before a component is built, so the declarations
 * keep that order.
 */
#include "app/MainComponent.h"

#include "look/Theme.h"
#include "tests/support/GuiTesting.h"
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
    // Inside a margin of 10 the sidebar takes up to 260, then comes a gap of 10, the notes panel
    // takes up to 220, and the waveform gets the rest, down to 0. At width 500 the inside is 480:
    // sidebar and gap use 270, the notes panel gets the remaining 210 and the waveform nothing. At
    // width 289 just 9 are left for the gap, so the waveform starts at 279.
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
        // The viewer does not depend on the panels: it is the window less 10 on each side, stopped
        // at 0, so 5 x 5 gives an empty size and not -15.
        EXPECT_EQ (layout.notesViewer, R (10, 10, std::max (0, row.w - 20), std::max (0, row.h - 20)));
        EXPECT_EQ (layout.overlays, R (0, 0, row.w, row.h));
    }

    // The viewer's back button sits where the notes panel's viewer button is at full width.
    EXPECT_EQ (MainComponent::layoutFor (1180, 760, true).notesViewerBackButton, R (951, 665, 198, 40));
    // The button's place is worked out with notes off as well. Its width is 22 less than the
    // panel's: 220 gives 198 above, and the 80 inside a window of 100 give 58.
    EXPECT_EQ (MainComponent::layoutFor (100, 30, false).notesViewerBackButton, R (11, 1, 58, 8));
}

TEST (MainComponent, WindowLimitsFollowThePanels)
{
    // Each flag adds to one side of 850 x 520: the first 230 to the width (a panel of 220 and its
    // gap), the second 181 and the third 85 to the height. All three give 1080 x 786.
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
    // The flag is static and outlives the component, so the loop's last value would leak into
    // later tests of this process.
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
    // The notes panel adds 230 to 850 and the eq panel 181 to 520; the hidden keyboard adds
    // nothing.
    EXPECT_EQ (component.minimumSize(), juce::Point<int> (1080, 701));
}

// Searches depth first, so an editor nested in an early child is found before a later sibling;
// null when there is none.
juce::TextEditor* firstEditorIn (juce::Component& parent)
{
    for (auto* child : parent.getChildren())
    {
        if (auto* editor = dynamic_cast<juce::TextEditor*> (child))
            return editor;
        if (auto* inner = firstEditorIn (*child))
            return inner;
    }
    return nullptr;
}

std::vector<StagedImport> stagedFiles (int count)
{
    std::vector<StagedImport> staged (static_cast<size_t> (count));
    for (auto& import : staged)
        import.title = "Take";
    return staged;
}

// Members are built top to bottom and destroyed in reverse: the folder and the variable come
// before the component and outlive it, and the model reference needs the finished component.
struct MainComponentFixture : ::testing::Test
{
    test::TempFolder library;
    test::ScopedEnvironmentVariable root { "ORVANTHE_LIBRARY_ROOT", library.path().getFullPathName() };
    MainComponent component;
    PlayerModel& model = component.playerModel();
};

TEST_F (MainComponentFixture, PanelsTakeTheirPlacesAndFollowTheNotesPanel)
{
    model.notesPanelVisible = false;
    component.updatePanels();
    EXPECT_FALSE (component.notesPanelView().isVisible());
    EXPECT_EQ (component.sidebarView().getBounds(), juce::Rectangle<int> (10, 10, 260, 740));
    EXPECT_EQ (component.waveformPanelView().getBounds(), juce::Rectangle<int> (280, 10, 890, 740));
    EXPECT_EQ (component.promptOverlayView().getBounds(), juce::Rectangle<int> (0, 0, 1180, 760));

    model.notesPanelVisible = true;
    component.updatePanels();
    EXPECT_TRUE (component.notesPanelView().isVisible());
    EXPECT_EQ (component.notesPanelView().getBounds(), juce::Rectangle<int> (950, 10, 220, 740));
    EXPECT_EQ (component.waveformPanelView().getBounds(), juce::Rectangle<int> (280, 10, 660, 740));
    EXPECT_EQ (component.notesViewerView().backAnchor, juce::Rectangle<int> (951, 665, 198, 40));
}

TEST_F (MainComponentFixture, RepeatedChangeMessagesTouchNoVisibility)
{
    model.notesPanelVisible = true;
    component.updatePanels();
    // Hidden behind the component's back: only a change of the model's flag may show it again.
    component.notesPanelView().setVisible (false);
    component.updatePanels();
    component.updatePanels();
    EXPECT_FALSE (component.notesPanelView().isVisible());
    EXPECT_FALSE (component.promptOverlayView().isVisible());
}

TEST_F (MainComponentFixture, ASheetOfTheSameKindKeepsItsObjectAndText)
{
    model.stagedImports = stagedFiles (1);
    component.updatePanels();
    auto& overlay = component.promptOverlayView();
    ASSERT_EQ (overlay.kind, PromptOverlay::Kind::NameImports);
    auto* const sheet = overlay.sheet.get();
    ASSERT_NE (sheet, nullptr);
    EXPECT_TRUE (overlay.isVisible());
    auto* editor = firstEditorIn (*sheet);
    ASSERT_NE (editor, nullptr);
    editor->setText ("Typed by hand");
    // The object is marked because a pointer comparison could pass by chance: a new sheet may get
    // the address of a freed one.
    test::mark (*sheet);

    model.speed = 1.1;
    component.updatePanels();
    component.updatePanels();
    // Has to stop the test on failure: editor belongs to this sheet and would dangle if the sheet
    // had been replaced.
    ASSERT_TRUE (test::isMarked (*overlay.sheet));
    EXPECT_EQ (editor->getText(), "Typed by hand");

    // Another set of staged files replaces the sheet.
    model.stagedImports = stagedFiles (2);
    component.updatePanels();
    ASSERT_NE (overlay.sheet, nullptr);
    EXPECT_NE (firstEditorIn (*overlay.sheet)->getText(), "Typed by hand");

    model.stagedImports.reset();
    component.updatePanels();
    EXPECT_EQ (overlay.sheet, nullptr);
    EXPECT_FALSE (overlay.isVisible());
}

TEST_F (MainComponentFixture, OpeningTheNotesViewerKeepsAPendingSheetAboveIt)
{
    model.stagedImports = stagedFiles (1);
    component.updatePanels();
    model.notesViewerOpen = true;
    component.updatePanels();
    EXPECT_TRUE (component.notesViewerView().isVisible());
    // In JUCE a higher child index lies further in front. The viewer opens after the sheet here,
    // the order in which it could end up covering it.
    EXPECT_GT (component.getIndexOfChildComponent (&component.promptOverlayView()),
               component.getIndexOfChildComponent (&component.notesViewerView()));

    model.notesViewerOpen = false;
    component.updatePanels();
    EXPECT_FALSE (component.notesViewerView().isVisible());
}

} // namespace
} // namespace orvanthe
