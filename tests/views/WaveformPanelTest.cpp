/*
 * Checks the player panel as a whole: how it stacks its parts, what its header says, when the
 * video shows and how the cheat sheet call-out lives and dies. The tests share one pattern: change
 * the model or click a button, call refresh(), then read the child components, because the panel
 * takes up a changed model in refresh(). Bounds are compared in pixels for a panel of 1180 by 760,
 * and some tests paint into an image and measure it. The call-out tests also run the message loop,
 * since JUCE deletes a dismissed call-out later, not within the call.
 */
#include "views/WaveformPanel.h"

#include "FakeVideoView.h"
#include "TextInk.h"
#include "TrackFixture.h"
#include "look/OrvantheLookAndFeel.h"
#include "look/Theme.h"
#include "tests/support/EngineDriver.h"
#include "tests/support/GuiTesting.h"

namespace orvanthe
{
namespace
{

/** The player area on a fake video, over a model with one selected track. */
struct PanelFixture
{
    // The raw pointer is taken before the view is moved into the panel, so that tests can still
    // ask the fake what it was told to load.
    PanelFixture()
    {
        auto surface = std::make_unique<test::FakeVideoView> ([] { return 0.0; });
        fake = surface.get();
        panel = std::make_unique<WaveformPanel> (tracks.model(), std::move (surface));
        panel->setSize (1180, 760);
    }

    PlayerModel& model() { return tracks.model(); }
    Track& track() { return tracks.harness.library().document().tracks.front(); }

    // Declared before the panel and so destroyed after it, because the panel works on this
    // fixture's model.
    test::TrackFixture tracks;
    test::FakeVideoView* fake = nullptr; // owned by the overlay
    std::unique_ptr<WaveformPanel> panel;
};

TEST (WaveformPanelTest, StacksTheCanvasEqKeyboardAndControlBar)
{
    const struct
    {
        bool eq, keyboard;
    } cases[] = { { false, false }, { false, true }, { true, false }, { true, true } };
    for (const auto& c : cases)
    {
        PanelFixture f;
        f.model().eqPanelVisible = c.eq;
        f.model().keyboardVisible = c.keyboard;
        f.panel->refresh();

        // The margin is 18 px, which leaves 1180 - 36 = 1144 px of width and puts the bar's bottom
        // at 760 - 18 = 742. The bar's height depends on its width, so it is asked for rather than
        // fixed.
        const int barHeight = f.panel->controlBar.preferredHeight (1144);
        const juce::Rectangle<int> bar { 18, 742 - barHeight, 1144, barHeight };
        EXPECT_EQ (f.panel->controlBar.getBounds(), bar);
        // The expected layout is worked out upwards from the bar, with 11 px between neighbours,
        // and the canvas takes what is left below y = 50. With both panels open its bottom is 11 +
        // 85 + 189 = 285 px above the bar.
        int bottom = bar.getY() - 11;
        if (c.keyboard)
        {
            EXPECT_EQ (f.panel->keyboard->getBounds(), juce::Rectangle<int> (18, bottom - 74, 1144, 74));
            bottom -= 74 + 11;
        }
        if (c.eq)
        {
            EXPECT_EQ (f.panel->eqPanel->getBounds(), juce::Rectangle<int> (18, bottom - 178, 1144, 178));
            bottom -= 178 + 11;
        }
        EXPECT_EQ (f.panel->canvas.getBounds(), juce::Rectangle<int> (18, 50, 1144, bottom - 50))
            << "eq " << c.eq << " keyboard " << c.keyboard;
        EXPECT_EQ (f.panel->eqPanel->isVisible(), c.eq);
        EXPECT_EQ (f.panel->keyboard->isVisible(), c.keyboard);
    }
}

TEST (WaveformPanelTest, OneDividerUnderTheCanvasWhenNothingElseShows)
{
    PanelFixture f;
    f.panel->refresh();
    juce::Image image (juce::Image::ARGB, 1180, 760, true);
    {
        // The graphics context ends with this block, so drawing is finished before pixels are
        // read. Only the panel's own paint() runs; its children are not drawn.
        juce::Graphics g (image);
        f.panel->paint (g);
    }
    // The gap is 11 px high, so an offset of 5 is its middle row, with five rows on either side.
    const int divider = f.panel->canvas.getBottom() + 5;
    EXPECT_EQ (f.panel->controlBar.getY() - f.panel->canvas.getBottom(), 11);
    int lines = 0;
    // Counts the line-coloured rows in one column across the whole gap, which would also catch a
    // second divider or a thicker one.
    for (int y = f.panel->canvas.getBottom(); y < f.panel->controlBar.getY(); ++y)
        lines += image.getPixelAt (600, y) == Theme::line() ? 1 : 0;
    EXPECT_EQ (lines, 1);
    EXPECT_EQ (image.getPixelAt (600, divider), Theme::line());
    // x = 17 is the last column of the left margin, so the divider must not reach it.
    EXPECT_EQ (image.getPixelAt (17, divider), Theme::surface());
}

TEST (WaveformPanelTest, HeaderTextsAndLoopChipSlot)
{
    const struct
    {
        juce::String soloist, instrument;
        std::optional<int> year;
        // Empty parts are left out together with their separator, so a year alone has no dot
        // before it. The separator is a middle dot in UTF-8.
        const char* subtitle;
    } cases[] = {
        { {}, {}, 1959, "1959" },
        { "Ann", "Sax", std::nullopt, "Ann \xc2\xb7 Sax" },
        { "Ann", "Sax", 1961, "Ann \xc2\xb7 Sax \xc2\xb7 1961" },
    };
    for (const auto& c : cases)
    {
        PanelFixture f;
        f.track().soloist = c.soloist;
        f.track().instrument = c.instrument;
        f.track().year = c.year;
        f.panel->refresh();
        EXPECT_EQ (f.panel->title.text, "Tone");
        EXPECT_FALSE (f.panel->title.muted);
        EXPECT_EQ (f.panel->subtitle.text, juce::String (juce::CharPointer_UTF8 (c.subtitle)));
    }

    PanelFixture f;
    // Taken from the layout made without a loop, to measure how far the chip pushes the readout.
    const int readoutX = f.panel->timeReadout.getX();
    // The start alone is enough to bring up the chip. The readout then moves 139 px to the left to
    // make room.
    f.model().loopA = 1.0;
    f.panel->refresh();
    EXPECT_TRUE (f.panel->loopChip.isVisible());
    EXPECT_EQ (readoutX - f.panel->timeReadout.getX(), 139);

    f.model().selectedTrackID.reset();
    f.panel->refresh();
    EXPECT_EQ (f.panel->title.text, "Orvanthe");
    EXPECT_TRUE (f.panel->title.muted);
    // With no track the subtitle gets an empty rectangle, so it takes no room in the header.
    EXPECT_EQ (f.panel->subtitle.getBounds(), juce::Rectangle<int>());
}

TEST (WaveformPanelTest, TheHelpSignIsSevenPixelsTallAndTheSunHasADisc)
{
    PanelFixture f;
    auto& help = f.panel->helpButton;
    for (const bool dark : { false, true })
    {
        SCOPED_TRACE (dark ? "dark" : "light");
        // The theme flag is global and the model has its own, so both are set before the refresh
        // to keep colours and button state in step.
        Theme::darkMode = dark;
        f.model().darkMode = dark;
        f.panel->refresh();

        // Every fill the button takes; the outline and corners stay out of the measure.
        for (const auto state : { "plain", "hovered", "pressed", "toggled" })
        {
            SCOPED_TRACE (state);
            // Exactly one flag is set for each state but "plain", which clears all three, so
            // nothing carries over from the state before.
            help.hover = juce::String (state) == "hovered";
            help.pressed = juce::String (state) == "pressed";
            help.toggled = juce::String (state) == "toggled";
            const auto image = test::snapshot (help);
            // A pixel at the left, halfway down, lies inside the outline and beside the sign, so
            // it gives the fill that the ink is measured against.
            const auto background = image.getPixelAt (3, help.getHeight() / 2);
            const auto ink = test::measureTextInk (image, image.getBounds().reduced (3), background, Theme::ink());
            EXPECT_GE (ink.rows, 7);
            EXPECT_GE (ink.strongestContrast, Theme::minimumTextContrast);
        }

        const auto& theme = f.panel->themeButton;
        EXPECT_EQ (theme.icon.has_value(), dark);
        if (dark)
        {
            const auto image = test::snapshot (f.panel->themeButton);
            const auto centre = theme.getLocalBounds().getCentre();
            const auto background = image.getPixelAt (3, theme.getHeight() / 2);
            // Just the 2 by 2 pixels at the centre are measured. Both rows must hold ink, and at
            // nearly full strength, so a sun drawn as a bare ring would fail.
            const auto disc = test::measureTextInk (
                image, juce::Rectangle<int> (2, 2).withCentre (centre), background, Theme::ink());
            EXPECT_EQ (disc.rows, 2);
            EXPECT_GE (disc.strongestShare, 0.95f);
        }
    }
    // The flag outlives the test, so it is put back for the tests that run after this one.
    Theme::darkMode = false;
}

TEST (WaveformPanelTest, VideoShowsOnlyWithNothingInTheWay)
{
    // Failure messages print these as numbers: 0 is none, 4 is folder and 9 is imports.
    enum class Change
    {
        none, hiddenByUser, failed, noFile, folder, info, linkTool, deletion, notesViewer, imports
    };
    const struct
    {
        Change change;
        bool shown;
    } cases[] = {
        { Change::none, true }, { Change::hiddenByUser, false }, { Change::failed, false },
        { Change::noFile, false }, { Change::folder, false }, { Change::info, false },
        { Change::linkTool, false }, { Change::deletion, false }, { Change::notesViewer, false },
        { Change::imports, false },
    };
    for (const auto& c : cases)
    {
        PanelFixture f;
        const auto media = f.tracks.harness.library().root().getChildFile ("Media");
        f.track().videoFileName = "clip.mp4";
        // The name exists but is a directory, which must count the same as no file at all.
        if (c.change == Change::folder)
            media.getChildFile ("clip.mp4").createDirectory();
        else if (c.change != Change::noFile)
            media.getChildFile ("clip.mp4").replaceWithText ("not read by the fake");
        f.model().videoVisible = c.change != Change::hiddenByUser;
        f.model().videoFailed = c.change == Change::failed;
        // An engaged optional is what counts as an open prompt, even with a default value inside.
        // The same goes for the empty list of imports below.
        if (c.change == Change::info)
            f.model().infoPrompt = PlayerModel::InfoPrompt {};
        if (c.change == Change::linkTool)
            f.model().linkToolPrompt = PlayerModel::LinkToolPrompt {};
        if (c.change == Change::deletion)
            f.model().pendingDelete = std::set<juce::Uuid> { f.tracks.trackId };
        if (c.change == Change::imports)
            f.model().stagedImports = std::vector<StagedImport> {};
        f.model().notesViewerOpen = c.change == Change::notesViewer;
        f.panel->refresh();

        EXPECT_EQ (f.panel->video->isVisible(), c.shown) << (int) c.change;
        EXPECT_EQ (f.panel->video->getParentComponent(), &f.panel->canvas);
        // Which file the overlay holds depends on the file alone. A prompt or a failure hides the
        // video but leaves its name in place.
        const bool fileWanted = c.change != Change::noFile && c.change != Change::folder;
        EXPECT_EQ (f.panel->video->videoFile.getFileName(), fileWanted ? "clip.mp4" : "") << (int) c.change;
    }

    // Closing the sheet shows the overlay again; the same file is not loaded twice.
    PanelFixture f;
    f.track().videoFileName = "clip.mp4";
    f.tracks.harness.library().root().getChildFile ("Media").getChildFile ("clip.mp4").replaceWithText ("x");
    f.model().videoVisible = true;
    // The prompt is open before the first refresh, so the overlay starts out hidden although its
    // file is there.
    f.model().infoPrompt = PlayerModel::InfoPrompt {};
    f.panel->refresh();
    EXPECT_FALSE (f.panel->video->isVisible());
    f.model().infoPrompt.reset();
    f.panel->refresh();
    EXPECT_TRUE (f.panel->video->isVisible());
    // One load over both refreshes, counted by the fake.
    EXPECT_EQ (f.fake->loads.size(), 1u);
}

TEST (WaveformPanelTest, CheatSheetCallOutOpensAndClosesWithTheFlag)
{
    PanelFixture f;
    // A plain component stands in for the real sheet; the call-out just needs content with a size.
    f.panel->cheatSheetContent = [] (bool) {
        auto content = std::make_unique<juce::Component>();
        content->setSize (200, 300);
        return content;
    };
    const auto settle = [] { juce::MessageManager::getInstance()->runDispatchLoopUntil (50); };

    // The "?" button flips the flag; the refresh opens the call-out pointing at it.
    f.panel->helpButton.onClick();
    EXPECT_TRUE (f.model().cheatSheetOpen);
    f.panel->refresh();
    ASSERT_NE (f.panel->cheatSheet, nullptr);
    ASSERT_NE (f.panel->cheatSheet->box.getComponent(), nullptr);
    EXPECT_TRUE (f.panel->cheatSheet->box->isOnDesktop());
    EXPECT_TRUE (f.panel->helpButton.toggled);
    // A refresh with the flag still set must keep the same call-out, not open another.
    auto* const first = f.panel->cheatSheet->box.getComponent();
    f.panel->refresh();
    EXPECT_EQ (f.panel->cheatSheet->box.getComponent(), first);

    // Closing the call-out (as a click outside does) clears the flag; the next refresh drops it.
    f.panel->cheatSheet->box->dismiss();
    for (int i = 0; i < 40 && f.model().cheatSheetOpen; ++i)
        settle();
    EXPECT_FALSE (f.model().cheatSheetOpen);
    f.panel->refresh();
    EXPECT_EQ (f.panel->cheatSheet, nullptr);
    EXPECT_FALSE (f.panel->helpButton.toggled);

    // Clearing the flag (the "?" key again) dismisses an open call-out.
    f.panel->helpButton.onClick();
    f.panel->refresh();
    ASSERT_NE (f.panel->cheatSheet, nullptr);
    // This pointer turns null when the call-out is deleted. It is taken now because the panel
    // drops its own hold in the refresh below, while the box itself goes later.
    juce::Component::SafePointer<juce::CallOutBox> box (f.panel->cheatSheet->box.getComponent());
    f.panel->helpButton.onClick();
    f.panel->refresh();
    EXPECT_EQ (f.panel->cheatSheet, nullptr);
    for (int i = 0; i < 40 && box != nullptr; ++i)
        settle();
    EXPECT_EQ (box.getComponent(), nullptr);
    EXPECT_FALSE (f.model().cheatSheetOpen);

    // Escape takes the call-out down within the key and clears the flag; a "?" that comes before
    // the refresh sets it again, and the refresh shows a call-out, not the one taken down.
    f.panel->helpButton.onClick();
    f.panel->refresh();
    ASSERT_NE (f.panel->cheatSheet, nullptr);
    auto* const escaped = f.panel->cheatSheet->box.getComponent();
    // These two calls take the call-out down without running the message loop, so the old box
    // still exists when the button is clicked and the panel refreshed. The panel must not mistake
    // it for an open one.
    escaped->exitModalState (0);
    escaped->setVisible (false);
    f.model().setCheatSheetOpen (false);
    f.panel->helpButton.onClick();
    f.panel->refresh();
    ASSERT_NE (f.panel->cheatSheet, nullptr);
    ASSERT_NE (f.panel->cheatSheet->box.getComponent(), nullptr);
    EXPECT_TRUE (f.panel->cheatSheet->box->isVisible()) << "the \"?\" after Escape showed nothing";
}

// A click outside hides the call-out at once and the modal manager deletes it later. A refresh in
// between took the hidden call-out, with the flag still set, for a "?" after Escape and opened a
// new one, which the old one's deletion then took down again.
TEST (WaveformPanelTest, ACallOutClosedByAClickOutsideStaysClosedAtTheNextRefresh)
{
    PanelFixture f;
    f.panel->cheatSheetContent = [] (bool)
    {
        auto content = std::make_unique<juce::Component>();
        content->setSize (200, 300);
        return content;
    };
    f.panel->helpButton.onClick();
    f.panel->refresh();
    ASSERT_NE (f.panel->cheatSheet, nullptr);
    // Watches the box on its own, since the panel is expected to let go of it before it is
    // deleted.
    juce::Component::SafePointer<juce::CallOutBox> box (f.panel->cheatSheet->box.getComponent());
    ASSERT_NE (box, nullptr);

    // The pointer is away from the help button, so this is a click outside, not on the button.
    ASSERT_FALSE (f.panel->helpButton.getScreenBounds().contains (juce::Desktop::getMousePosition()));
    // Called directly in place of a real click. It ends the modal state and hides the box, but the
    // deletion waits for the message loop, which has not run yet at the checks below.
    box->inputAttemptWhenModal();
    ASSERT_NE (box, nullptr) << "still waiting for the modal manager";
    ASSERT_FALSE (box->isVisible());

    EXPECT_FALSE (f.model().cheatSheetOpen) << "the flag follows the call-out at once";
    // This refresh falls between hiding and deletion. The flag is already clear, so it must drop
    // the call-out and open nothing.
    f.panel->refresh();
    EXPECT_EQ (f.panel->cheatSheet, nullptr);
    EXPECT_FALSE (f.panel->helpButton.toggled);

    ASSERT_TRUE (test::dispatchUntil ([&box] { return box == nullptr; })) << "the modal manager deletes it";
    // A refresh after the deletion must not bring anything back either.
    f.panel->refresh();
    EXPECT_EQ (f.panel->cheatSheet, nullptr);
    EXPECT_FALSE (f.model().cheatSheetOpen);
}

// The display's user area holds the window's title bar too. The call-out stays on the screen and
// under the window's top edge while it fits there, and its arrow points at the "?" button.
TEST (WaveformPanelTest, CheatSheetCallOutPointsAtTheHelpButtonUnderTheWindowTop)
{
    const struct
    {
        // The panel is 760 px high, so the second sheet is as tall as the whole window and the
        // call-out around it is taller still.
        int sheetHeight, windowTop;
    } cases[] = { { 500, 30 }, { 760, 30 } };
    for (const auto& c : cases)
    {
        PanelFixture f;
        // Declared after the fixture and so destroyed before it, which is why the panel has to let
        // go of it at the end of each round.
        OrvantheLookAndFeel look;
        f.panel->setLookAndFeel (&look);
        f.panel->cheatSheetContent = [&c] (bool)
        {
            auto content = std::make_unique<juce::Component>();
            content->setSize (360, c.sheetHeight);
            return content;
        };
        f.panel->setTopLeftPosition (60, c.windowTop);
        // The panel becomes a window of its own here, so that screen positions and the display's
        // user area mean something.
        f.panel->addToDesktop (0);
        f.panel->setVisible (true);
        f.panel->helpButton.onClick();
        f.panel->refresh();
        ASSERT_NE (f.panel->cheatSheet, nullptr);
        auto& box = *f.panel->cheatSheet->box;
        const auto where = "sheet " + std::to_string (c.sheetHeight);

        const auto bounds = box.getScreenBounds();
        const auto user = juce::Desktop::getInstance().getDisplays().getDisplayForRect (bounds)->userArea;
        EXPECT_TRUE (user.contains (bounds)) << where;
        // The call-out may start above the window's top only when it would not fit otherwise. With
        // a user area ending at 1080 and a box 800 px high the limit is min(30, 280) = 30; with
        // one ending at 800 it is min(30, 0) = 0.
        EXPECT_GE (bounds.getY(), std::min (c.windowTop, user.getBottom() - bounds.getHeight())) << where;

        // Beside the button on its left, or under it, reaching its edge with the arrow's tip.
        const auto button = f.panel->helpButton.getScreenBounds();
        // The border is the margin around the content in which the arrow is drawn.
        const int border = box.getBorderSize();
        // The call-out overlaps the button by one pixel on the facing side. The button's centre
        // must also lie between the corners of that side, or the arrow could not point at it.
        const bool left = bounds.getRight() - 1 == button.getX() && bounds.getY() + border <= button.getCentreY()
            && button.getCentreY() <= bounds.getBottom() - border;
        const bool below = bounds.getY() + 1 == button.getBottom() && bounds.getX() + border <= button.getCentreX()
            && button.getCentreX() <= bounds.getRight() - border;
        ASSERT_TRUE (left || below) << where << " " << bounds.toString() << " button " << button.toString();

        // The arrow's outline crosses the margin facing the button, level with it, and nowhere else.
        const auto image = box.createComponentSnapshot (box.getLocalBounds());
        // Any brightness other than the surface's counts as ink, which finds the outline in light
        // and dark themes alike.
        const auto inked = [&image] (int x, int y)
        { return image.getPixelAt (x, y).getPerceivedBrightness() != Theme::surface().getPerceivedBrightness(); };
        // The button's centre in the call-out's own coordinates, matching those of the snapshot.
        const auto tip = button.getCentre() - bounds.getPosition();
        int nearArrow = 0, elsewhere = 0;
        // Walks along the facing side, halfway into the margin, and leaves out the corners. For a
        // call-out on the left this is a column near its right edge, for one below a row near its
        // top.
        for (int along = border; along < (left ? bounds.getHeight() : bounds.getWidth()) - border; ++along)
        {
            // Ink within one border width of the button's centre belongs to the arrow; ink further
            // along would mean that the arrow points elsewhere.
            const bool inArrow = std::abs (along - (left ? tip.y : tip.x)) <= border;
            const bool ink = left ? inked (bounds.getWidth() - border / 2, along) : inked (along, border / 2);
            (inArrow ? nearArrow : elsewhere) += ink ? 1 : 0;
        }
        // The line cuts both slanted sides of the arrow, hence at least two inked pixels.
        EXPECT_GE (nearArrow, 2) << where;
        EXPECT_EQ (elsewhere, 0) << where;
        // Ends the modal state before the fixture goes, so that the next round does not start
        // under an open call-out.
        box.exitModalState (0);
        // JUCE requires that no component still uses a look and feel when it is destroyed, and
        // this one ends with the round.
        f.panel->setLookAndFeel (nullptr);
    }
}

} // namespace
} // namespace orvanthe
