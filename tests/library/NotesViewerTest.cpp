/*
 * Exercises the card viewer on a player model: framing and zoom, drawing, search, arrangement
 * buttons, placement of the controls, and mouse input on the canvas. The harness holds the library
 * and the model; the viewer lays the notes out as nodes, and the canvas turns pointer positions
 * into cards through the viewer's scale and offset. Animation steps are run by hand, while search
 * text and model messages need the harness to dispatch the message loop. Two tests flip the global
 * Theme::darkMode and put it back before they end.
 */
#include "library/NotesViewer.h"
#include "look/AppFonts.h"
#include "look/Theme.h"
#include "tests/player/PlayerHarness.h"
#include "tests/support/GuiTesting.h"

#include <gtest/gtest.h>

namespace orvanthe
{
namespace
{

using test::mouseEvent;
using test::PlayerHarness;

/** A library of one 4 s track with `count` notes (n0 at 1..2 s, then one per second) and a
    viewer of 900 x 600 shown over it. */
struct ViewerFixture
{
    // The notes are added before makeModel(), so the model starts with the library complete.
    // Starts are half a second apart: n1 runs from 1.5 to 2.5, which the tooltip test relies on.
    explicit ViewerFixture (int count = 1, std::vector<juce::String> tags = {})
    {
        trackId = harness.addTrack ("Take", 8.0);
        harness.editTrack (trackId, [&] (Track& t)
                           {
                               for (int i = 0; i < count; ++i)
                                   t.licks.push_back (Note { juce::Uuid(), "n" + juce::String (i), 1.0 + i * 0.5, 2.0 + i * 0.5, 0, tags });
                           });
        harness.makeModel();
        viewer = std::make_unique<NotesViewer> (harness.model());
        viewer->setBounds (0, 0, 900, 600);
        viewer->setVisible (true);
    }

    PlayerModel& model() { return harness.model(); }
    NotesViewer::Canvas& canvas() { return *viewer->canvas; }
    // Turns a position inside a card, given in unscaled card units, into canvas coordinates. At
    // scale 1.25 an offset of (100, 20) becomes (125, 25) from the card's corner. The result goes
    // stale as soon as the view pans, zooms or animates.
    juce::Point<float> cardPoint (size_t index, float dx, float dy)
    {
        return viewer->screenRect (viewer->nodes[index]).getTopLeft() + juce::Point<float> (dx, dy) * viewer->scale;
    }
    // Runs the animation to its end without waiting for real time. The limit of 400 steps keeps a
    // test from hanging if the animation doesn't come to rest.
    void settle()
    {
        for (int i = 0; i < 400 && viewer->isAnimating(); ++i)
            viewer->timerCallback();
    }

    // The viewer refers to the harness's model, so it is declared last and is therefore destroyed
    // first.
    PlayerHarness harness;
    juce::Uuid trackId;
    std::unique_ptr<NotesViewer> viewer;
};

// One card would fit the 898 px wide canvas at well over 1.25, so framing stops there. Four
// hundred cards, each taking a cell of 212 x 90, would need less than 0.25 to fit by area alone,
// so the lower limit of 0.5 applies and part of the cards stays outside the view.
TEST (NotesViewer, FramingClampsTheZoom)
{
    ViewerFixture one (1);
    ASSERT_EQ (one.viewer->nodes.size(), 1u);
    EXPECT_EQ (one.viewer->scale, 1.25f);
    const auto centre = one.viewer->screenRect (one.viewer->nodes[0]).getCentre();
    EXPECT_GT (centre.x, 0.0f);

    ViewerFixture many (400);
    EXPECT_EQ (many.viewer->scale, 0.5f);
}

// Fitting starts the timer even when the view is already in place. The first step has to notice
// that nothing is left to move and stop it; otherwise an idle viewer would keep on ticking.
TEST (NotesViewer, TheTimerStopsOnItsFirstStepWhenSettled)
{
    ViewerFixture f (2);
    f.settle();
    EXPECT_FALSE (f.viewer->isAnimating());
    f.viewer->fitToView (false);
    ASSERT_TRUE (f.viewer->isAnimating());
    f.viewer->timerCallback();
    EXPECT_FALSE (f.viewer->isAnimating());
}

// Each node keeps a rendered image together with the theme and the alpha it was drawn with. When
// either no longer matches, the image has to be drawn again, or old colours would stay on screen.
TEST (NotesViewer, AThemeSwitchRendersTheCardsAgainAndADimmedCardIsFaded)
{
    ViewerFixture f (2);
    f.viewer->searchField.setText ("n1", true);
    PlayerHarness::dispatch (30);
    f.settle();
    auto& c = f.canvas();
    const auto dark = Theme::darkMode;

    // Painting is what fills the cache, so its fields can be checked only after a snapshot.
    auto image = test::snapshot (c);
    ASSERT_TRUE (f.viewer->nodes[0].cacheImage.isValid());
    EXPECT_EQ (f.viewer->nodes[0].cacheDark, dark);
    EXPECT_NEAR (f.viewer->nodes[0].cacheAlpha, 0.18f, 0.01f);

    // The dimmed card's name area is the fade colour, its neighbour's is not.
    const auto probe = [&] (size_t i) { return image.getPixelAt ((int) f.cardPoint (i, 150, 20).x, (int) f.cardPoint (i, 150, 20).y); };
    const auto fade = NotesViewer::fadeColour();
    const auto dimmed = probe (0);
    // The match is approximate because a dimmed card still shows through at 0.18; a tolerance of
    // 12 per channel allows for that.
    EXPECT_NEAR (dimmed.getRed(), fade.getRed(), 12);
    EXPECT_NEAR (dimmed.getGreen(), fade.getGreen(), 12);
    EXPECT_NE (probe (1), dimmed);

    // From here to the restore only EXPECT checks are used. A failing ASSERT would leave the
    // function early and hand the flipped theme to the tests that follow.
    Theme::darkMode = ! dark;
    image = test::snapshot (c);
    EXPECT_EQ (f.viewer->nodes[0].cacheDark, ! dark);
    Theme::darkMode = dark;
}

// Counts the pixels that differ from the background in a box of 420 x 60 around the canvas centre.
// More than 50 of them means that some text was drawn, without tying the test to a font or a
// wording.
TEST (NotesViewer, AnEmptyLibraryShowsItsHint)
{
    PlayerHarness harness;
    harness.makeModel();
    NotesViewer viewer (harness.model());
    viewer.setBounds (0, 0, 900, 600);
    viewer.setVisible (true);
    EXPECT_TRUE (viewer.clusters.empty());
    const auto image = test::snapshot (*viewer.canvas);
    const auto background = Theme::windowBackground();
    int ink = 0;
    for (int x = (viewer.canvas->getWidth() - 420) / 2; x < (viewer.canvas->getWidth() + 420) / 2; ++x)
        for (int y = viewer.canvas->getHeight() / 2 - 30; y < viewer.canvas->getHeight() / 2 + 30; ++y)
            ink += image.getPixelAt (x, y) != background ? 1 : 0;
    EXPECT_GT (ink, 50);
}

// The first Escape only empties the field and the second closes the viewer, so a search can be
// dropped without losing the view.
TEST (NotesViewer, EscapeClearsTheSearchThenCloses)
{
    ViewerFixture f (1);
    // The fixture only makes the component visible; the open flag lives in the model and has to be
    // set for the closing to be seen.
    f.model().setNotesViewerOpen (true);
    f.viewer->searchField.setText ("zz", true);
    PlayerHarness::dispatch (30);
    EXPECT_TRUE (f.viewer->clearButton.isVisible());
    f.viewer->searchField.onEscapeKey();
    EXPECT_TRUE (f.viewer->searchField.isEmpty());
    EXPECT_TRUE (f.model().notesViewerOpen);
    f.viewer->searchField.onEscapeKey();
    EXPECT_FALSE (f.model().notesViewerOpen);
}

// A click on the active arrangement must not send a change message, as listeners would refresh for
// nothing.
TEST (NotesViewer, ChoosingTheCurrentArrangementSendsNothing)
{
    ViewerFixture f (1);
    test::RecordingListener listener (f.model());
    // Messages left over from building the model are delivered and then forgotten, so that the
    // count below belongs to the clicks alone.
    listener.settle();
    listener.clear();
    f.viewer->arrangementButtons[0]->onClick(); // Tags, the current one
    PlayerHarness::dispatch (50);
    EXPECT_EQ (listener.changeMessages, 0);

    f.viewer->arrangementButtons[5]->onClick(); // Colour
    PlayerHarness::dispatch (50);
    EXPECT_EQ (f.model().notesArrangement, PlayerModel::NotesArrangement::ByColour);
    EXPECT_GE (listener.changeMessages, 1);
    // The toggled states and the clusters are brought up to date in refresh(), not by the click
    // itself. The note has label 0, so its cluster is Yellow.
    f.viewer->refresh();
    EXPECT_TRUE (f.viewer->arrangementButtons[5]->toggled);
    EXPECT_FALSE (f.viewer->arrangementButtons[0]->toggled);
    EXPECT_EQ (f.viewer->clusters[0].title, "Yellow");
}

// By default the button sits at (691, 525), which leaves 35 px below it. The canvas begins at 52
// and its height is 600 - 53 - 70 - 40 = 437, so it ends at 489, 36 px above the button. An anchor
// that has been set replaces the default position.
TEST (NotesViewer, DefaultBackButtonAndHeader)
{
    ViewerFixture f (1);
    EXPECT_EQ (f.viewer->backButton.getBounds(), juce::Rectangle<int> (900 - 209, 600 - 75, 198, 40));
    const auto gap = 600 - f.viewer->backButton.getBottom();
    EXPECT_EQ (f.viewer->canvas->getBounds(), juce::Rectangle<int> (1, 52, 898, 600 - 53 - 2 * gap - 40));
    EXPECT_EQ (f.viewer->searchField.getRight(), 900 - 18 - f.viewer->resetButton.getWidth() - 10);
    f.viewer->backAnchor = { 10, 500, 198, 40 };
    // The size hasn't changed, so setting it again would not trigger a layout; the call is made
    // directly.
    f.viewer->resized();
    EXPECT_EQ (f.viewer->backButton.getBounds(), f.viewer->backAnchor);
}

// The bar is centred in the window as long as that keeps it 24 px clear of the back button,
// otherwise it moves left to end there, and no further than x = 18. Below that it gets narrower.
// The third width follows from these limits: 209 for the button, 24 for the gap and 18 for the
// margin make 251 plus the full bar.
TEST (NotesViewer, CompactBarPlacementAtFourWidths)
{
    ViewerFixture f (1);
    const auto& bar = f.viewer->controlBar;
    ASSERT_TRUE (bar.compact);
    EXPECT_TRUE (bar.isVisible());
    // The full width depends on how wide the installed font draws "Mono", so it is measured here
    // and not written as a number.
    const auto full = 678 + (int) std::ceil (AppFonts::font (10, AppFonts::Weight::Bold).getStringWidthFloat ("Mono"));
    const auto backX = [] (int w) { return w - 209; };

    struct Case { int width; int x; int barWidth; };
    const Case cases[] = {
        { 1600, (1600 - full) / 2, full },                                  // centred in the window
        { 1000, backX (1000) - 24 - full, full },                           // ends 24 px before the back button
        { 251 + full, 18, full },                                           // starts at the left margin
        { 700, 18 + full / 2 - (backX (700) - 42) / 2, backX (700) - 42 }, // narrowed, centred on the slot from 18
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.width);
        f.viewer->setSize (c.width, 600);
        // Vertically the bar follows the button's middle: 525 + 20 = 545, less half of its own 46
        // px, gives 522. At width 700 the button starts at 491, which leaves 491 - 42 = 449 px for
        // the bar.
        EXPECT_EQ (bar.getBounds(), juce::Rectangle<int> (c.x, 525 + 20 - 23, c.barWidth, 46));
    }

    // A given back anchor moves the bar with it and centres it vertically on the button.
    f.viewer->backAnchor = { 1000, 700, 198, 60 };
    f.viewer->setSize (1600, 800);
    EXPECT_EQ (bar.getBounds(), juce::Rectangle<int> (1000 - 24 - full, 730 - 23, full, 46));
}

TEST (NotesViewer, RefreshShowsTheModelInTheCompactBar)
{
    ViewerFixture f (1);
    EXPECT_FALSE (f.viewer->controlBar.monoPill.toggled);
    f.model().setMonoSum (true);
    f.viewer->refresh();
    EXPECT_TRUE (f.viewer->controlBar.monoPill.toggled);
}

// The colours are stored in the child components, so flipping the flag alone doesn't reach them;
// applyTheme() has to copy them over again.
TEST (NotesViewer, ApplyThemeTakesTheNewColours)
{
    ViewerFixture f (1);
    const auto dark = Theme::darkMode;
    Theme::darkMode = ! dark;
    f.viewer->applyTheme();
    EXPECT_EQ (f.viewer->clearButton.colour, Theme::inkMuted());
    EXPECT_EQ (f.viewer->searchField.findColour (juce::TextEditor::textColourId), Theme::ink());
    Theme::darkMode = dark;
}

// Searching for n1 dims n0. A dimmed card is neither found under the pointer nor hovered, so
// clicks pass it by. The tooltip belongs to the hovered card, which is why updateHover() is called
// before it is read.
TEST (NotesViewer, ADimmedCardCannotBeHit)
{
    ViewerFixture f (2);
    f.viewer->searchField.setText ("n1", true);
    PlayerHarness::dispatch (30);
    f.settle();
    EXPECT_EQ (f.canvas().cardAt (f.cardPoint (0, 100, 20)), nullptr);
    EXPECT_EQ (f.canvas().cardAt (f.cardPoint (1, 100, 20)), &f.viewer->nodes[1]);
    f.canvas().updateHover (f.cardPoint (0, 100, 20));
    EXPECT_TRUE (f.canvas().hoveredKey.isEmpty());
    f.canvas().updateHover (f.cardPoint (1, 100, 20));
    EXPECT_EQ (f.canvas().getTooltip(),
               PlayerModel::preciseTimeString (1.5) + juce::String::fromUTF8 (" \xe2\x86\x92 ")
                   + PlayerModel::preciseTimeString (2.5) + "\nClick to play, double-click to open");
}

// Builds a drag event from the press point to the current one. The moved flag is set from 4 px
// upwards, the same distance at which the canvas starts to pan.
juce::MouseEvent dragTo (juce::Component& c, juce::Point<float> down, juce::Point<float> now)
{
    const auto t = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(), now, juce::ModifierKeys::leftButtonModifier,
             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
             juce::MouseInputSource::defaultTiltY, &c, &c, t, down, t, 1, down.getDistanceFrom (now) >= 4.0f };
}

// Press, move and release on the name area of a card. At 3 px this still counts as a click and the
// view stays put. At 4 px the note isn't played and the view moves by the full 4 px, with nothing
// lost to the threshold.
TEST (NotesViewer, UnderFourPixelsPlaysFourOrMorePans)
{
    const std::pair<float, bool> cases[] = { { 3.0f, true }, { 4.0f, false } };
    for (const auto& [distance, plays] : cases)
    {
        ViewerFixture f (1);
        f.settle();
        auto& c = f.canvas();
        const auto down = f.cardPoint (0, 100, 20);
        const auto up = down.translated (distance, 0.0f);
        const auto offsetBefore = f.viewer->offset;
        c.mouseDown (mouseEvent (c, down));
        c.mouseDrag (dragTo (c, down, up));
        c.mouseUp (dragTo (c, down, up));
        EXPECT_EQ (f.model().activeNoteId.has_value(), plays) << distance;
        EXPECT_EQ (f.viewer->offset.x - offsetBefore.x, plays ? 0.0f : distance) << distance;
    }
}

// The first click on the strip makes the note active and starts it. Later presses only move the
// playhead within the note: x = 181.9 lands at its end and x = 50.1 at its start. An unchanged
// playStart shows that playback wasn't started anew.
TEST (NotesViewer, PressingTheStripEndsSeeksWithoutRestarting)
{
    ViewerFixture f (1);
    f.settle();
    auto& c = f.canvas();
    const auto& note = f.viewer->nodes[0].note;

    c.mouseDown (mouseEvent (c, f.cardPoint (0, 60, 58)));
    c.mouseUp (mouseEvent (c, f.cardPoint (0, 60, 58)));
    ASSERT_EQ (f.model().activeNoteId, note.id);
    f.harness.play (0.2);
    const auto playStart = f.model().playStart;

    c.mouseDown (mouseEvent (c, f.cardPoint (0, 181.9f, 58)));
    EXPECT_NEAR (f.model().playhead, note.b, 0.01);
    c.mouseUp (mouseEvent (c, f.cardPoint (0, 181.9f, 58)));
    // The press alone has to seek, so no release follows before the check.
    c.mouseDown (mouseEvent (c, f.cardPoint (0, 50.1f, 58)));
    EXPECT_NEAR (f.model().playhead, note.a, 0.01);
    EXPECT_TRUE (f.model().playing);
    EXPECT_EQ (f.model().playStart, playStart);
}

// A stepped wheel zooms and a smooth trackpad scroll pans. Ctrl turns the trackpad into a zoom,
// and Shift turns the stepped wheel into a sideways pan, but Ctrl wins when both are held. The
// expected pans give the factors: a notch of 50 / 256 moves 50 px, so 256 per unit, while a smooth
// 0.01 moves 5.12 px, so 512 per unit.
TEST (NotesViewer, WheelTable)
{
    constexpr float notch = 50.0f / 256.0f; // one step of an X11 wheel, as JUCE reports it
    using Mods = juce::ModifierKeys;
    struct Row
    {
        const char* name;
        float deltaX, deltaY;
        bool smooth;
        int mods;
        juce::Point<float> pan; // how far the canvas moves; none when it zooms
        int zoom; // +1 in, -1 out, 0 unchanged
    };
    const Row rows[] = {
        { "wheel up", 0, notch, false, 0, {}, 1 },
        { "wheel down", 0, -notch, false, 0, {}, -1 },
        { "Ctrl+wheel up", 0, notch, false, Mods::ctrlModifier, {}, 1 },
        // Shift+wheel down scrolls right, as in GTK and Qt programs and the waveform: the cards
        // move left.
        { "Shift+wheel up moves the cards right", 0, notch, false, Mods::shiftModifier, { 50.0f, 0.0f }, 0 },
        { "Shift+wheel down moves the cards left", 0, -notch, false, Mods::shiftModifier, { -50.0f, 0.0f }, 0 },
        { "Ctrl+Shift+wheel zooms", 0, notch, false, Mods::ctrlModifier | Mods::shiftModifier, {}, 1 },
        { "trackpad scroll", 0.01f, 0.02f, true, 0, { 5.12f, 10.24f }, 0 },
        { "Ctrl+trackpad scroll", 0, 0.02f, true, Mods::ctrlModifier, {}, 1 },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        ViewerFixture f (3);
        // An animation still under way could move the offset as well and spoil the comparison.
        f.settle();
        auto& c = f.canvas();
        const auto scale = f.viewer->scale;
        const auto offset = f.viewer->offset;
        juce::MouseWheelDetails wheel {};
        wheel.deltaX = row.deltaX;
        wheel.deltaY = row.deltaY;
        wheel.isSmooth = row.smooth;
        c.mouseWheelMove (mouseEvent (c, { 300.0f, 200.0f }, Mods (row.mods)), wheel);

        // The difference of the two comparisons is 1, -1 or 0, the same coding as the table's zoom
        // column.
        EXPECT_EQ (row.zoom, (f.viewer->scale > scale) - (f.viewer->scale < scale));
        if (row.zoom == 0)
        {
            EXPECT_NEAR (f.viewer->offset.x - offset.x, row.pan.x, 1.0e-3f);
            EXPECT_NEAR (f.viewer->offset.y - offset.y, row.pan.y, 1.0e-3f);
            // A pan takes effect at once. If the target stayed behind, the next animation step
            // would pull the cards back.
            EXPECT_EQ (f.viewer->targetOffset, f.viewer->offset);
        }
    }
}

// Wheel, pinch and zoomAroundCentre() share the same limits. Twenty large steps each way have to
// end exactly on the limit, which is why the checks are for equality. The pinch by 100 starts from
// the minimum, so it crosses the whole range in one call, and 0.01 takes it back.
TEST (NotesViewer, ZoomStaysWithinItsRange)
{
    ViewerFixture f (1);
    auto& c = f.canvas();
    juce::MouseWheelDetails wheel {};
    for (const auto delta : { 10.0f, -10.0f })
    {
        wheel.deltaY = delta;
        for (int i = 0; i < 20; ++i)
            c.mouseWheelMove (mouseEvent (c, { 100.0f, 100.0f }), wheel);
        EXPECT_EQ (f.viewer->scale, delta > 0 ? NotesViewer::maxZoom : NotesViewer::minZoom);
    }
    c.mouseMagnify (mouseEvent (c, { 100.0f, 100.0f }), 100.0f);
    EXPECT_EQ (f.viewer->scale, NotesViewer::maxZoom);
    f.viewer->zoomAroundCentre (0.01f);
    EXPECT_EQ (f.viewer->scale, NotesViewer::minZoom);
}

} // namespace
} // namespace orvanthe
