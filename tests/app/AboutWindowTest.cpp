#include "app/AboutView.h"
#include "app/AboutWindow.h"
#include "look/Theme.h"
#include "tests/app/XServerTest.h"
#include "tests/support/GuiTesting.h"

#include <gtest/gtest.h>

namespace orvanthe
{
namespace
{

/** Dispatches messages until `done` holds, for at most two seconds. */
template <typename Condition>
bool settle (Condition done)
{
    for (int i = 0; i < 200 && ! done(); ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    return done();
}

template <typename Type>
std::vector<Type*> childrenOfType (juce::Component& parent)
{
    std::vector<Type*> found;
    for (auto* child : parent.getChildren())
    {
        if (auto* typed = dynamic_cast<Type*> (child))
            found.push_back (typed);
        for (auto* deeper : childrenOfType<Type> (*child))
            found.push_back (deeper);
    }
    return found;
}

int desktopWindows()
{
    return juce::Desktop::getInstance().getNumComponents();
}

struct AboutWindowTest : test::XServerTest
{
    void TearDown() override
    {
        AboutWindow::instance = nullptr;
        Theme::darkMode = false;
    }
};

TEST (AboutView, HeightFollowsTheRowsAndTheAutoUpdateRow)
{
    EXPECT_EQ (AboutView::heightFor (7, true), 531);
    EXPECT_EQ (AboutView::heightFor (7, false), 495);

    const AboutView view;
    EXPECT_EQ (view.autoUpdateRow, nullptr) << "updates are not configured in this build";
    ASSERT_EQ (view.rows.size(), acknowledgements().size());
    EXPECT_EQ (view.getWidth(), 380);
    EXPECT_EQ (view.getHeight(), AboutView::heightFor ((int) view.rows.size(), false));

    // Rows under the heading, 26 high and 8 apart, the last one clear of the credit line.
    EXPECT_EQ (view.rows.front()->getBounds(), juce::Rectangle<int> (24, 225, 332, 26));
    EXPECT_EQ (view.rows[1]->getY(), 259);
    EXPECT_LE (view.rows.back()->getBottom() + 10, view.getHeight() - 18 - 12);
}

TEST (AboutView, EveryLibraryCarriesItsLicenceText)
{
    for (const auto& acknowledgement : acknowledgements())
    {
        SCOPED_TRACE (acknowledgement.name);
        ASSERT_NE (acknowledgement.text, nullptr);
        EXPECT_GT (acknowledgement.textSize, 500);
        EXPECT_TRUE (juce::CharPointer_UTF8::isValidString (acknowledgement.text, acknowledgement.textSize));
        EXPECT_TRUE (juce::String::fromUTF8 (acknowledgement.text, acknowledgement.textSize).contains ("Copyright"));
        EXPECT_FALSE (acknowledgement.role.isEmpty());
        EXPECT_FALSE (acknowledgement.licence.isEmpty());
    }
}

TEST (AboutView, PaintsInBothThemesAndRedrawsTheLogoInTheNewInk)
{
    AboutView view;
    for (const bool dark : { false, true })
    {
        Theme::darkMode = dark;
        const auto image = view.createComponentSnapshot (view.getLocalBounds());
        EXPECT_EQ (image.getPixelAt (3, 3), Theme::surface()) << dark;
        EXPECT_EQ (image.getPixelAt (200, 184), Theme::line()) << dark;
        // An edge of its own: without a window manager there is no frame around it.
        for (const auto& edge : { juce::Point<int> (0, 100), juce::Point<int> (379, 100), juce::Point<int> (100, 0),
                 juce::Point<int> (100, view.getHeight() - 1) })
            EXPECT_EQ (image.getPixelAt (edge.x, edge.y), Theme::inkMuted()) << dark << " " << edge.toString();

        // The logo's darkest pixel is the ink of the moment, not the ink it was built with.
        bool inked = false;
        for (int x = 150; x < 230 && ! inked; ++x)
            for (int y = 26; y < 72 && ! inked; ++y)
                inked = image.getPixelAt (x, y) == Theme::ink();
        EXPECT_TRUE (inked) << dark;
    }
    Theme::darkMode = false;
}

TEST (AboutView, TheAutoUpdateRowShowsWhatTheUpdaterKeeps)
{
    AboutView::AutoUpdateRow row;
    row.setSize (300, 22);
    EXPECT_FALSE (row.on);
    row.onClick();
    EXPECT_FALSE (row.on) << "the updater kept its setting, so the row shows it again";
}

TEST_F (AboutWindowTest, ASecondShowOpensNoSecondWindow)
{
    const int before = desktopWindows();
    AboutWindow::show();
    ASSERT_NE (AboutWindow::instance, nullptr);
    auto* first = AboutWindow::instance.get();
    EXPECT_EQ (first->getName(), "About Orvanthe");
    EXPECT_TRUE (first->isVisible());
    EXPECT_FALSE (first->isResizable());
    auto* content = first->getContentComponent();
    ASSERT_NE (content, nullptr);
    EXPECT_EQ (content->getWidth(), 380);
    EXPECT_EQ (content->getHeight(), AboutView::heightFor ((int) acknowledgements().size(), false));

    test::mark (*first);
    AboutWindow::show();
    ASSERT_TRUE (test::isMarked (*AboutWindow::instance));
    EXPECT_EQ (desktopWindows(), before + 1);

    first->closeButtonPressed();
    EXPECT_EQ (AboutWindow::instance, nullptr);
    EXPECT_EQ (desktopWindows(), before);
}

TEST_F (AboutWindowTest, ALicenceIsShownWholeReadOnlyAndDoneClosesOnlyIt)
{
    AboutWindow::show();
    auto rows = childrenOfType<AboutView::AckRow> (*AboutWindow::instance);
    ASSERT_EQ (rows.size(), acknowledgements().size());
    const auto& juce = rows[1]->acknowledgement;
    ASSERT_EQ (juce.name, "JUCE");

    juce::Component::SafePointer<juce::DialogWindow> dialog (AboutView::showLicence (juce));
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->getName(), "JUCE");
    EXPECT_EQ (dialog->getContentComponent()->getBounds().getWidth(), 560);
    EXPECT_EQ (dialog->getContentComponent()->getHeight(), 460);

    for (const bool dark : { false, true })
    {
        Theme::darkMode = dark;
        auto& sheet = *dialog->getContentComponent();
        const auto image = sheet.createComponentSnapshot (sheet.getLocalBounds());
        EXPECT_EQ (image.getPixelAt (0, 200), Theme::inkMuted()) << dark << ": the licence has an edge too";
        EXPECT_EQ (image.getPixelAt (559, 200), Theme::inkMuted()) << dark;
    }
    Theme::darkMode = false;

    auto editors = childrenOfType<juce::TextEditor> (*dialog);
    ASSERT_EQ (editors.size(), 1u);
    EXPECT_TRUE (editors[0]->isReadOnly());
    EXPECT_EQ (editors[0]->getText(), juce::String::fromUTF8 (juce.text, juce.textSize));

    auto buttons = childrenOfType<SmallButton> (*dialog);
    ASSERT_EQ (buttons.size(), 1u);
    EXPECT_EQ (buttons[0]->text, "Done");
    buttons[0]->onClick();
    EXPECT_TRUE (settle ([&] { return dialog == nullptr; })) << "the dialog is destroyed once dismissed";
    EXPECT_NE (AboutWindow::instance, nullptr);
    EXPECT_TRUE (AboutWindow::instance->isVisible());
}

TEST_F (AboutWindowTest, ClickingARowTakesItsTooltipDownBeforeTheLicenceOpens)
{
    // The tooltip floats above every window and stayed drawn over the licence dialog.
    AboutWindow::show();
    auto rows = childrenOfType<AboutView::AckRow> (*AboutWindow::instance);
    ASSERT_FALSE (rows.empty());
    juce::TooltipWindow tooltip (nullptr, 700);
    tooltip.displayTip (rows[0]->getScreenBounds().getCentre(), rows[0]->getTooltip());
    ASSERT_TRUE (tooltip.isVisible());

    rows[0]->onClick();
    EXPECT_FALSE (tooltip.isVisible());
    juce::Component::SafePointer<juce::DialogWindow> licence;
    for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
        if (auto* dialog = dynamic_cast<juce::DialogWindow*> (juce::Desktop::getInstance().getComponent (i)))
            licence = dialog;
    ASSERT_NE (licence, nullptr);
    licence->exitModalState (0);
    EXPECT_TRUE (settle ([&] { return licence == nullptr; }));
}

} // namespace
} // namespace orvanthe
