/*
 * Paints the windows that JUCE itself builds, the file chooser and the alert, with the program's
 * look installed, and checks the picture for legibility. Each test runs once per theme, because
 * the suite is instantiated over a bool that SetUp stores in Theme::darkMode. The chooser tests
 * list a temporary folder with two audio files and one subfolder, wait for that list to load, then
 * take a snapshot. Most checks sample a background pixel and ask whether the text beside it
 * reaches Theme::minimumTextContrast.
 */
#include "look/AppFonts.h"
#include "look/OrvantheLookAndFeel.h"
#include "look/Theme.h"
#include "tests/support/EngineDriver.h"
#include "tests/support/FieldInk.h"
#include "tests/support/TestFiles.h"
#include "tests/views/TextInk.h"

#include <gtest/gtest.h>

#include <map>

namespace orvanthe
{
namespace
{

/** The windows JUCE builds for the program (the file chooser that the open panel and the tool
    picker are, an alert) painted in each theme with the program's look installed, as the
    application installs it. */
struct FrameworkWindowsLook : ::testing::TestWithParam<bool>
{
    void SetUp() override
    {
        // The theme has to be chosen before applyTheme(), and the look installed before a test
        // builds its window, so that the window is built with the matching colours.
        Theme::darkMode = GetParam();
        look.applyTheme();
        juce::Desktop::getInstance().setDefaultLookAndFeel (&look);
        folder.path().getChildFile ("Lessons").createDirectory();
        // One character of content is enough: the chooser lists these files by name and never has
        // to play them.
        for (const auto* name : { "Autumn Leaves.wav", "Blue Bossa.wav" })
            folder.path().getChildFile (name).replaceWithText ("x");
    }

    void TearDown() override
    {
        // The look is a member of the fixture, so the desktop must let go of it before it is
        // destroyed. Null brings back JUCE's own default.
        juce::Desktop::getInstance().setDefaultLookAndFeel (nullptr);
        Theme::darkMode = false;
    }

    /** How a text came out against the colour at `backgroundAt`, in the part of the image. */
    static double contrastIn (const juce::Image& image, juce::Rectangle<int> area, juce::Point<int> backgroundAt)
    {
        // The background is read from the picture itself, so `backgroundAt` must be a point that
        // no text or icon covers.
        const auto background = image.getPixelAt (backgroundAt.x, backgroundAt.y);
        return test::measureTextInk (image, area, background, Theme::ink()).strongestContrast;
    }

    OrvantheLookAndFeel look;
    test::TempFolder folder;
};

/** The file chooser JUCE builds for the program, over the test's folder, drawn in place of the
    screen: the open panel picks files and folders, several at once; the tool picker one file. */
struct Chooser
{
    static constexpr int openPanel = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles
        | juce::FileBrowserComponent::canSelectDirectories | juce::FileBrowserComponent::canSelectMultipleItems;
    static constexpr int toolPicker = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;

    // The dialog box gets `desk` as its parent component, so it needs no window on the screen. It
    // fills the desk, 600 by 500, and the tests' fixed coordinates rely on that size.
    Chooser (int flags, const juce::File& folder)
        : browser (flags, folder, &filter, nullptr)
        , box ("Add audio to the Orvanthe library (files are copied in)", {}, browser, false,
              browser.findColour (juce::AlertWindow::backgroundColourId), &desk)
    {
        desk.setSize (600, 500);
        box.setBounds (desk.getLocalBounds());
    }

    /** Waits for the list to show the folder's three entries and selects the second,
        "Blue Bossa.wav", whose name the file box then shows. */
    juce::ListBox* listWithSecondRowSelected()
    {
        // The cast gives null if the browser shows its files in something other than a list box;
        // the caller then gets null as well.
        auto* list = dynamic_cast<juce::ListBox*> (browser.getDisplayComponent());
        const auto& contents = browser.getDisplayComponent()->directoryContentsList;
        // The folder is read in the background, so messages are dispatched until loading is over
        // and all three entries are in. If that does not happen, the result is null, which the
        // callers must check.
        if (list == nullptr
            || ! test::dispatchUntil ([&] { return ! contents.isStillLoading() && contents.getNumFiles() == 3; }))
            return nullptr;
        list->updateContent(); // as the list's next change message would
        list->selectRow (1);
        return list;
    }

    juce::TextEditor* fileBox() const
    {
        // Only direct children are searched, so an editor nested in the path box would not be
        // mistaken for the file box.
        for (auto* part : browser.getChildren())
            if (auto* editor = dynamic_cast<juce::TextEditor*> (part))
                return editor;
        return nullptr;
    }

    // At scale 1 one unit is one pixel, so coordinates within the box can be used directly as
    // pixel positions.
    juce::Image picture() { return box.createComponentSnapshot (box.getLocalBounds(), true, 1.0f); }

    // The order of these members matters: the browser is given the filter, and the box the browser
    // and the desk. Members are built in the order declared and destroyed in reverse, so whatever
    // is referred to outlives its user.
    juce::Component desk;
    juce::WildcardFileFilter filter { "*.wav", "*", {} };
    juce::FileBrowserComponent browser;
    juce::FileChooserDialogBox box;
};

TEST_P (FrameworkWindowsLook, TheFileChooserIsLegibleWithAPanelOfItsOwn)
{
    Chooser chooser (Chooser::openPanel, folder.path());
    auto& browser = chooser.browser;
    auto& box = chooser.box;
    auto* list = chooser.listWithSecondRowSelected();
    ASSERT_NE (list, nullptr) << "the list never showed the folder";
    const auto image = chooser.picture();

    // Its own opaque background and an edge that sets it off from what lies below.
    EXPECT_TRUE (box.isOpaque());
    EXPECT_TRUE (image.getPixelAt (0, 250).isOpaque());
    // Compares the left edge at half height with a point 4 px further in.
    EXPECT_GT (Theme::contrastRatio (image.getPixelAt (0, 250), image.getPixelAt (4, 250)), 1.2);

    // Parts report their bounds relative to their own parent; this turns them into positions in
    // the picture.
    const auto inBox
        = [&box] (juce::Component& part, juce::Rectangle<int> area) { return box.getLocalArea (&part, area); };
    const auto title = juce::Rectangle<int> (4, 2, box.getWidth() - 8, 24);
    EXPECT_GE (contrastIn (image, title, { 3, 3 }), Theme::minimumTextContrast) << "title";

    juce::Rectangle<int> rowBackground[3];
    for (int row = 0; row < 3; ++row)
    {
        const auto bounds = inBox (*list, list->getRowPosition (row, true));
        const juce::Point<int> between (bounds.getX() + 28, bounds.getCentreY()); // after the icon, before the name
        rowBackground[row] = { between.x, between.y, 1, 1 };
        // The name runs from 32 px in to 70 % of the row, and size and date take the rest: in a
        // row 500 wide, 32 to 350 and then 350 to 500.
        const auto name = bounds.withLeft (bounds.getX() + 32).withWidth (bounds.getWidth() * 7 / 10 - 32);
        EXPECT_GE (contrastIn (image, name, between), Theme::minimumTextContrast) << "name in row " << row;
        if (row < 2) // files show their size and date; the folder comes last
        {
            EXPECT_GE (contrastIn (image, bounds.withTrimmedLeft (bounds.getWidth() * 7 / 10), between),
                Theme::minimumTextContrast)
                << "size and date in row " << row;
        }
    }
    const auto pixel = [&image] (juce::Rectangle<int> r) { return image.getPixelAt (r.getX(), r.getY()); };
    EXPECT_GT (Theme::contrastRatio (pixel (rowBackground[1]), pixel (rowBackground[0])), 1.2) << "the selected row";
    // Rows 0 and 2 are both unselected and must share one background, so the contrast found above
    // comes from the selection and not from striping.
    EXPECT_EQ (pixel (rowBackground[0]), pixel (rowBackground[2]));

    int boxes = 0, buttons = 0;
    for (auto* part : browser.getChildren())
        if (dynamic_cast<juce::ComboBox*> (part) != nullptr || dynamic_cast<juce::TextEditor*> (part) != nullptr)
        {
            const auto bounds = inBox (browser, part->getBounds());
            // The background is taken 3 px in from the left, outside the text area, which starts 6
            // px in.
            EXPECT_GE (contrastIn (image, bounds.reduced (6, 3), { bounds.getX() + 3, bounds.getCentreY() }),
                Theme::minimumTextContrast)
                << part->getName() << " (path or file box)";
            if (dynamic_cast<juce::ComboBox*> (part) != nullptr) // the file box here is read-only, below
            {
                EXPECT_EQ (image.getPixelAt (bounds.getX() + 3, bounds.getCentreY()), Theme::surface());
            }
            ++boxes;
        }
    // Hidden buttons are skipped, since they leave no ink in the picture to measure.
    for (auto* part : box.getContentComponent()->getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (part); button != nullptr && button->isVisible())
        {
            const auto bounds = inBox (*box.getContentComponent(), button->getBounds());
            EXPECT_GE (contrastIn (image, bounds.reduced (4), bounds.getCentre().withX (bounds.getX() + 3)),
                Theme::minimumTextContrast)
                << button->getButtonText();
            ++buttons;
        }
    // Without these counts the loops would pass even if they had found no boxes or buttons to
    // check.
    EXPECT_EQ (boxes, 2);
    EXPECT_EQ (buttons, 2);
}

TEST_P (FrameworkWindowsLook, OnlyAFileBoxThatTakesTypingLooksLikeAField)
{
    for (const auto flags : { Chooser::openPanel, Chooser::toolPicker })
    {
        // Picking several items makes the file box read-only; the tool picker's takes a typed path.
        const bool typable = flags == Chooser::toolPicker;
        SCOPED_TRACE (typable ? "the tool picker" : "the open panel");
        Chooser chooser (flags, folder.path());
        ASSERT_NE (chooser.listWithSecondRowSelected(), nullptr) << "the list never showed the folder";
        auto* fileBox = chooser.fileBox();
        ASSERT_NE (fileBox, nullptr);
        ASSERT_EQ (fileBox->isReadOnly(), ! typable);
        ASSERT_EQ (fileBox->getText(), "Blue Bossa.wav");

        const auto shown = fileBox->getText();
        // The caret goes to the end so that a typed character is appended; the expected text
        // depends on it.
        fileBox->setCaretPosition (shown.length());
        // The key is handed straight to the editor, so no keyboard focus is needed. A read-only
        // box must leave its text unchanged.
        fileBox->keyPressed (juce::KeyPress ('x', {}, 'x'));
        EXPECT_EQ (fileBox->getText(), typable ? shown + "x" : shown);
        // The I-beam has to appear exactly when typing is possible; either one without the other
        // fails.
        EXPECT_EQ (fileBox->getMouseCursor() == juce::MouseCursor::IBeamCursor, typable) << "the pointer over it";

        const auto image = chooser.picture();
        const auto bounds = chooser.box.getLocalArea (&chooser.browser, fileBox->getBounds());
        if (typable)
        {
            EXPECT_EQ (image.getPixelAt (bounds.getX() + 3, bounds.getCentreY()), Theme::surface()) << "its fill";
            // A contrast ratio of 1 means equal brightness, so staying below 1.05 allows a slight
            // difference from blending but not another shade.
            EXPECT_LT (
                Theme::contrastRatio (image.getPixelAt (bounds.getCentreX(), bounds.getY()), Theme::line()), 1.05)
                << "its outline";
            const auto ink = test::measureFieldInk (*fileBox, chooser.box);
            EXPECT_GE (ink.text, Theme::minimumTextContrast) << "the typed path";
            EXPECT_GE (ink.caret, Theme::minimumTextContrast) << "the caret";
            EXPECT_GE (ink.selectedText, Theme::minimumTextContrast) << "the selected path";
            // The remaining checks are for the read-only box only.
            continue;
        }
        // Neither fill nor outline: its edges and most of it are the window's background.
        EXPECT_EQ (test::commonestColour (image, bounds), Theme::windowBackground()) << "its fill";
        // Walks the top and bottom rows, then the left and right columns. Corners are visited
        // twice, which does not matter because the number drawn on must be 0.
        int edgePixels = 0, drawnOn = 0;
        for (int x = bounds.getX(); x < bounds.getRight(); ++x)
            for (const auto y : { bounds.getY(), bounds.getBottom() - 1 })
            {
                ++edgePixels;
                drawnOn += image.getPixelAt (x, y) != Theme::windowBackground() ? 1 : 0;
            }
        for (int y = bounds.getY(); y < bounds.getBottom(); ++y)
            for (const auto x : { bounds.getX(), bounds.getRight() - 1 })
            {
                ++edgePixels;
                drawnOn += image.getPixelAt (x, y) != Theme::windowBackground() ? 1 : 0;
            }
        EXPECT_EQ (drawnOn, 0) << "of " << edgePixels << " pixels on its edge (an outline)";
    }
}

TEST_P (FrameworkWindowsLook, TheFileChooserWritesInTheProgramsType)
{
    const auto header = look.createFileChooserHeaderText ("Choose the yt-dlp you downloaded", {});
    // A single attribute means that the whole header is set in one font and one colour, so
    // checking attribute 0 covers all of it.
    ASSERT_EQ (header.getNumAttributes(), 1);
    // The family is asked of AppFonts instead of being written out, because it depends on which
    // fonts the machine has installed.
    EXPECT_EQ (header.getAttribute (0).font.getTypefaceName(),
        AppFonts::font (12.0f, AppFonts::Weight::Bold).getTypefaceName());
    EXPECT_EQ (header.getAttribute (0).colour, Theme::ink());

    juce::ComboBox pathBox;
    EXPECT_EQ (look.getComboBoxFont (pathBox).getTypefaceName(),
        AppFonts::font (11.0f, AppFonts::Weight::Regular).getTypefaceName());
}

TEST_P (FrameworkWindowsLook, AnAlertIsLegibleAndPaintedToItsCorners)
{
    juce::AlertWindow alert (
        "The library could not be saved", "No space left on device.", juce::MessageBoxIconType::WarningIcon);
    alert.addButton ("Try Again", 1, juce::KeyPress (juce::KeyPress::returnKey));
    alert.addButton ("Quit Without Saving", 0);
    // Guards the picture below: an alert without a size would leave nothing to measure.
    ASSERT_GT (alert.getWidth(), 0);
    const auto image = alert.createComponentSnapshot (alert.getLocalBounds(), true, 1.0f);

    // An opaque window painted to its corners, edged in the line colour.
    EXPECT_TRUE (alert.isOpaque());
    // The top left and bottom right corners, the latter at width - 1 and height - 1, the last
    // pixel inside.
    for (const auto corner : { juce::Point<int> (0, 0), { alert.getWidth() - 1, alert.getHeight() - 1 } })
    {
        const auto pixel = image.getPixelAt (corner.x, corner.y);
        EXPECT_TRUE (pixel.isOpaque()) << corner.toString();
        EXPECT_LT (Theme::contrastRatio (pixel, Theme::line()), 1.05) << corner.toString();
    }

    // The bottom 44 px are left out because the buttons stand there; they are measured one by one
    // below. The background point (4, 4) lies outside this area but within the edge.
    const auto text = alert.getLocalBounds().reduced (8).withBottom (alert.getHeight() - 44);
    EXPECT_GE (contrastIn (image, text, { 4, 4 }), Theme::minimumTextContrast) << "title and message";
    for (auto* part : alert.getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (part))
        {
            EXPECT_GE (contrastIn (image, button->getBounds().reduced (4),
                           { button->getX() + 3, button->getBounds().getCentreY() }),
                Theme::minimumTextContrast)
                << button->getButtonText();
        }
}

TEST_P (FrameworkWindowsLook, TheButtonReturnPressesIsDrawnAsTheDefault)
{
    juce::AlertWindow alert (
        "Your changes are not saved", "No space left on device.", juce::MessageBoxIconType::WarningIcon);
    // The Return shortcut is what makes this button the default one; the other button is given no
    // key.
    alert.addButton ("Try Again", 1, juce::KeyPress (juce::KeyPress::returnKey));
    alert.addButton ("Quit Without Saving", 2);

    std::map<juce::String, juce::TextButton*> buttons;
    // Buttons are found by their labels. Looking up a label that is not in the map would insert a
    // null pointer, so the names used below must match those passed to addButton.
    for (auto* part : alert.getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (part))
            buttons[button->getButtonText()] = button;
    ASSERT_EQ (buttons.size(), 2u);
    const auto fill = [&alert] (const juce::TextButton& button)
    {
        // A new snapshot is taken on each call, so the last check sees the button as painted after
        // it was disabled.
        const auto image = alert.createComponentSnapshot (alert.getLocalBounds(), true, 1.0f);
        return image.getPixelAt (button.getX() + 3, button.getBounds().getCentreY());
    };
    EXPECT_EQ (fill (*buttons["Try Again"]), Theme::selected());
    EXPECT_EQ (fill (*buttons["Quit Without Saving"]), Theme::surface());

    // A default that cannot be taken (the file chooser's Open before anything is chosen) is not shown as one.
    buttons["Try Again"]->setEnabled (false);
    EXPECT_EQ (fill (*buttons["Try Again"]), Theme::surface());
}

// Bool() supplies false and then true, and the lambda names the runs Light and Dark, so a failure
// says which theme it happened in.
INSTANTIATE_TEST_SUITE_P (, FrameworkWindowsLook, ::testing::Bool(),
    [] (const ::testing::TestParamInfo<bool>& info) { return info.param ? "Dark" : "Light"; });

} // namespace
} // namespace orvanthe
