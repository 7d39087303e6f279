/*
 * Shows the library's notes as cards in clusters on a canvas that pans and zooms. refresh compares
 * a fingerprint of the library, arrangement and canvas size with the last one and, when it
 * differs, has relayout build new nodes and clusters. The timer then eases card positions,
 * opacity, scale and offset towards their targets and stops itself once all is settled and nothing
 * needs redrawing. The canvas draws from this shared state, largely through a bitmap cached per
 * card, and its gestures write scale and offset together with their targets so that the timer does
 * not pull the view back. Playing, editing and selecting go through the model.
 */
#include "library/NotesViewer.h"

#include "look/Menus.h"
#include "look/Theme.h"
#include "model/Identifiers.h"
#include "views/WheelScroll.h"

#include <cmath>

namespace orvanthe
{

namespace
{

constexpr float cardW = NotesLayout::cardWidth;
constexpr float cardH = NotesLayout::cardHeight;
// How long the zoom has to stand still before card bitmaps are rendered again; until then old ones
// are drawn stretched.
constexpr double rerenderPauseMs = 140.0;
// Upper limit of card bitmaps rendered in one paint, so a large library does not stall a frame.
// The remainder is picked up by later paints through rerenderPending.
constexpr int renderBudget = 60;

juce::String arrow()
{
    return juce::String::fromUTF8 (" \xe2\x86\x92 ");
}

/** X11's own move cursor: JUCE draws its dragging hand from an embedded GIF whose decoder
    reads out of bounds. */
juce::MouseCursor panCursor()
{
    return juce::MouseCursor::UpDownLeftRightResizeCursor;
}

juce::String plural (int n, const char* word)
{
    return juce::String (n) + " " + word + (n == 1 ? "" : "s");
}

} // namespace

// The index ties this array to the captions in the constructor and to arrangementButtons, so a
// change of order here has to be made in the captions as well.
const std::array<PlayerModel::NotesArrangement, 6> NotesViewer::arrangementOrder {
    PlayerModel::NotesArrangement::ByTag,  PlayerModel::NotesArrangement::BySoloist,
    PlayerModel::NotesArrangement::ByTrack, PlayerModel::NotesArrangement::ByYear,
    PlayerModel::NotesArrangement::ByName, PlayerModel::NotesArrangement::ByColour
};

NotesViewer::NotesViewer (PlayerModel& m) : model (m), canvas (std::make_unique<Canvas> (*this))
{
    backButton.isBackButton = true;
    backButton.setTooltip ("Back to the player (Esc)");
    backButton.onClick = [this] { model.setNotesViewerOpen (false); };

    const char* captions[] = { "Tags", "Soloist", "Track", "Year", "Name", "Colour" };
    for (size_t i = 0; i < arrangementOrder.size(); ++i)
    {
        auto button = std::make_unique<SmallButton> (captions[i]);
        const auto arrangement = arrangementOrder[i];
        button->toggled = arrangement == model.notesArrangement;
        // A click changes only the model; the toggled state follows when refresh compares each
        // button with the model's arrangement.
        button->onClick = [this, arrangement] { model.setNotesArrangement (arrangement); };
        arrangementButtons.push_back (std::move (button));
    }

    searchField.setFont (AppFonts::font (11, AppFonts::Weight::Regular));
    searchField.setIndents (24, 0);
    searchField.setJustification (juce::Justification::centredLeft);
    // The text stays in this viewer and is not written to the model's note search. It dims cards
    // and does not remove them, so no new layout is needed.
    searchField.onTextChange = [this]
    {
        const auto show = searchField.getText().isNotEmpty();
        if (show != clearButton.isVisible())
            clearButton.setVisible (show);
        applySearch();
    };
    searchField.onEscapeKey = [this]
    {
        // Escape has two stages: with text in the field it clears the text, and with an empty
        // field it closes the viewer. In both cases the keyboard focus is given up.
        if (searchField.getText().isEmpty())
            model.setNotesViewerOpen (false);
        searchField.setText ({}, true);
        searchField.giveAwayKeyboardFocus();
    };
    searchField.onReturnKey = [this] { searchField.giveAwayKeyboardFocus(); };

    clearButton.onClick = [this] { searchField.setText ({}, true); };
    applyTheme();

    resetButton.setTooltip ("Frame every note (F)");
    resetButton.onClick = [this] { fitToView (true); };

    addAndMakeVisible (*canvas);
    addAndMakeVisible (backButton);
    for (auto& b : arrangementButtons)
        addAndMakeVisible (*b);
    addAndMakeVisible (controlBar);
    addAndMakeVisible (resetButton);
    addAndMakeVisible (searchField);
    addChildComponent (clearButton);
}

NotesViewer::~NotesViewer()
{
    // timerCallback uses the nodes and the canvas, so it must not run once they are being
    // destroyed.
    stopTimer();
}

void NotesViewer::applyTheme()
{
    searchField.setColour (juce::TextEditor::backgroundColourId, Theme::windowBackground().withAlpha ((juce::uint8) 0x80));
    searchField.setColour (juce::TextEditor::outlineColourId, Theme::line());
    searchField.setColour (juce::TextEditor::focusedOutlineColourId, Theme::inkMuted());
    searchField.setColour (juce::TextEditor::textColourId, Theme::ink());
    searchField.applyColourToAllText (Theme::ink());
    searchField.setTextToShowWhenEmpty ("Search notes, tags, tracks", Theme::inkMuted());
    clearButton.colour = Theme::inkMuted();
    repaint();
}

// Layout -----------------------------------------------------------------------------------

void NotesViewer::refresh()
{
    for (size_t i = 0; i < arrangementButtons.size(); ++i)
    {
        arrangementButtons[i]->toggled = arrangementOrder[i] == model.notesArrangement;
        arrangementButtons[i]->repaint();
    }
    controlBar.refresh();

    // The buttons and control bar above are kept current even while hidden, but the layout waits:
    // visibilityChanged calls refresh again when the viewer is shown.
    if (! isVisible())
        return;

    // The canvas size goes into the fingerprint because the clusters are packed for it, so a
    // refresh after a resize lays them out again.
    const auto print = NotesLayout::fingerprint (model.store->document(), model.notesArrangement, canvas->getWidth(),
                                                 canvas->getHeight());
    if (print != fingerprint)
    {
        fingerprint = print;
        relayout();
    }

    // The timer stops itself when nothing moves, so it is started again here to keep the progress
    // line of the active card running.
    if (model.playing)
        startAnimation();
    repaint();
}

void NotesViewer::relayout()
{
    // The old nodes and layout key go in so that cards shown before start from their present
    // places and glide to the new ones.
    auto result = NotesLayout::build (model.store->document(), model.notesArrangement, canvas->getBounds(), nodes,
                                      layoutKey);
    noteCount = result.noteCount;
    trackCount = result.trackCount;
    layoutKey = result.layoutKey;
    nodes = std::move (result.nodes);
    clusters = std::move (result.clusters);
    // build leaves the search out, so the new nodes need their dimming set before they are drawn.
    applySearch();

    // A pending first fit jumps into place, because there is no earlier view to move from; a
    // reframe asked for by the layout is animated.
    if (result.mustReframe || needsFit)
        fitToView (! needsFit);
    startAnimation();
}

void NotesViewer::applySearch()
{
    NotesLayout::applySearch (nodes, searchField.getText());
    startAnimation();
    repaint();
}

void NotesViewer::resized()
{
    const auto w = getWidth(), h = getHeight();
    const auto hh = std::min (h, 50);
    const auto y = (hh - 22) / 2;
    // c is the width still free, counted from the 18 px left margin. Items are taken from the
    // right end: at w 1000 it starts at 964, and an 80 px reset button lands at 902 to 982, 18 px
    // from the edge. Each item takes at most what is left, so c cannot fall below 0.
    auto c = std::max (w - 36, 0);

    const auto bw = resetButton.preferredWidth();
    const auto e = std::min (c, bw);
    resetButton.setBounds (18 + (c - e) + (e - bw) / 2, y, bw, 22);
    c -= e;
    c -= std::min (c, 10);

    const auto sw = std::min (c, 240);
    // The field keeps its 240 px even when fewer are free and is then centred on the free part,
    // which is what the last term does. With the full width available that term is 0.
    const auto searchX = 18 + c - sw - (240 - sw) / 2;
    searchField.setBounds (searchX, y, 240, 22);
    clearButton.setBounds (searchX + 222, y + 4, 14, 14);
    c -= sw;
    c -= std::min (c, 18);

    // Runs backwards because the space is filled from the right; the buttons then read in
    // arrangementOrder from left to right.
    for (auto it = arrangementButtons.rbegin(); it != arrangementButtons.rend(); ++it)
    {
        const auto width = (*it)->preferredWidth();
        const auto taken = std::min (c, width);
        (*it)->setBounds (18 + (c - taken) + (taken - width) / 2, y, width, 22);
        c -= taken;
        c -= std::min (c, 4);
    }

    // Without a usable anchor the back button falls back to a 198 by 40 box, 11 px from the right
    // edge and 35 px from the bottom.
    const auto back = backAnchor.getWidth() < 1 || backAnchor.getHeight() < 1
                          ? juce::Rectangle<int> (w - 209, h - 75, 198, 40)
                          : backAnchor;
    backButton.setBounds (back);

    // Centred in the window when it fits, else ending 24 px before the back button, never left of 18.
    const auto full = controlBar.compactContentWidth();
    const auto barHeight = controlBar.preferredHeight (w);
    const auto barX = std::max (18, std::min ((w - full) / 2, back.getX() - 24 - full));
    const auto barWidth = std::max (0, std::min (full, back.getX() - 24 - barX));
    controlBar.setBounds (barX + full / 2 - barWidth / 2, back.getY() + back.getHeight() / 2 - barHeight / 2, barWidth,
                          barHeight);

    // Leaves about the same space above the back button as below it. At h 800 with the fallback
    // box, gap is 35, the canvas ends at 689 and the button starts at 725.
    const auto gap = h - back.getBottom();
    canvas->setBounds (1, 52, std::max (w - 2, 0), std::max (0, h - 53 - 2 * gap - back.getHeight()));

    // fitToView gives up while the canvas has no size and leaves needsFit set, so the fit is tried
    // again here once there is one.
    if (needsFit)
        fitToView (false);
}

void NotesViewer::paint (juce::Graphics& g)
{
    const auto w = getWidth(), h = getHeight();
    const auto hh = std::min (h, 50);
    g.fillAll (Theme::surface());
    g.setColour (Theme::line());
    g.drawRect (getLocalBounds(), 1);

    const auto titleFont = AppFonts::font (13, AppFonts::Weight::Bold);
    const auto tw = std::min ((int) std::ceil (titleFont.getStringWidthFloat ("Notes viewer")) + 2, std::max (w - 36, 0));
    g.setColour (Theme::ink());
    g.setFont (titleFont);
    g.drawText ("Notes viewer", 18, 0, tw, hh, juce::Justification::centredLeft, false);

    g.setColour (Theme::inkMuted());
    g.setFont (AppFonts::font (10, AppFonts::Weight::Regular));
    const auto firstX = arrangementButtons.front()->getX();
    const auto x1 = 18 + tw + std::min (std::max (w - 36, 0) - tw, 10);
    const auto x2 = firstX - 60;
    // In a narrow window x2 can lie left of x1; min and max then give an empty box instead of a
    // negative width.
    g.drawText (plural (noteCount, "note") + juce::String::fromUTF8 (" \xc2\xb7 ") + plural (trackCount, "track"),
                std::min (x1, x2), 0, std::max (x2 - x1, 0), hh, juce::Justification::centredLeft, true);
    g.drawText ("Arrange by", firstX - 70, 0, 64, hh, juce::Justification::centredRight, false);

    const auto sb = searchField.getBounds();
    drawIcon (g, Icon::Search, { (float) sb.getX() + 8.0f, (float) sb.getY() + (float) (sb.getHeight() - 11) / 2.0f, 11.0f, 11.0f },
              Theme::inkMuted(), 0.8f);

    g.setColour (Theme::line());
    g.fillRect (1, 50, w - 2, 1);
    g.fillRect (1, canvas->getBottom(), w - 2, 1);
}

void NotesViewer::visibilityChanged()
{
    if (! isVisible())
    {
        stopTimer();
        return;
    }
    // Showing the viewer asks for a fresh fit. refresh does it through relayout when the
    // fingerprint changed; the direct call after it covers an unchanged library, where relayout
    // does not run.
    needsFit = true;
    refresh();
    fitToView (false);
    startAnimation();
}

bool NotesViewer::handleKey (const juce::KeyPress& key)
{
    const auto c = key.getTextCharacter();
    if (key == juce::KeyPress::escapeKey)
        model.setNotesViewerOpen (false);
    else if (key == juce::KeyPress ('z', juce::ModifierKeys::commandModifier, 0))
        model.undoLast();
    else if (key == juce::KeyPress::spaceKey)
    {
        model.togglePlayPause();
        // The timer may have stopped while nothing moved, and the progress line needs it again
        // once playback starts.
        startAnimation();
    }
    else if (c == 'f' || c == 'F')
        fitToView (true);
    else if (c == '+' || c == '=')
        zoomAroundCentre (1.25f);
    else if (c == '-')
        zoomAroundCentre (0.8f);
    // Reports every key as handled, including those without an action here, so none is passed on
    // from the viewer.
    return true;
}

// View transform and animation ---------------------------------------------------------------

juce::Rectangle<float> NotesViewer::screenRect (const Node& node) const
{
    // Canvas position = layout position * scale + offset. With scale 0.5 and offset (30, 30), a
    // card at (100, 50) lands at (80, 55) and measures 100 by 39. It uses pos and not target, so
    // hit tests match a card that is still gliding.
    return { node.pos.x * scale + offset.x, node.pos.y * scale + offset.y, cardW * scale, cardH * scale };
}

bool NotesViewer::isActiveCard (const Node& node) const
{
    // A note can have a card in several clusters, and all of them are active together. With no
    // selected track or no active note the comparison is false.
    return model.selectedTrackID == node.trackId && model.activeNoteId == node.note.id;
}

bool NotesViewer::isPlayingCard (const Node& node) const
{
    return isActiveCard (node) && model.playing && model.loopEnabled;
}

juce::Colour NotesViewer::fadeColour()
{
    // Matches the look of a cluster's ground: the canvas fills clusters with the surface colour at
    // alpha 0x8c, about 55 %, over the window background, leaving 45 % of the latter. Painted over
    // an opaque card bitmap, this colour looks like transparency.
    return Theme::surface().interpolatedWith (Theme::windowBackground(), 0.45f);
}

void NotesViewer::fitToView (bool animate)
{
    // Returns before needsFit is cleared, so that a later resized or relayout still does the fit.
    if (canvas->getWidth() < 1 || canvas->getHeight() < 1)
        return;
    needsFit = false;
    if (clusters.empty())
        return;

    std::optional<juce::Rectangle<float>> united;
    for (const auto& c : clusters)
        if (c.bounds.getWidth() > 0 && c.bounds.getHeight() > 0)
            united = united ? united->getUnion (c.bounds) : c.bounds;
    if (! united)
        return;

    // Keeps 30 px free on each side. A 1060 by 660 canvas leaves 1000 by 600, so clusters covering
    // 2000 by 800 get min(0.5, 0.75) = 0.5. The lower limit wins over showing everything: clusters
    // 5000 wide would need 0.2 but stay at 0.5 and run off the edges.
    const juce::Point<float> area ((float) std::max (canvas->getWidth() - 60, 0), (float) std::max (canvas->getHeight() - 60, 0));
    const auto s = juce::jlimit (0.5f, 1.25f, std::min (area.x / united->getWidth(), area.y / united->getHeight()));
    targetScale = s;
    // Puts the centre of the clusters at the centre of the canvas. In the same example, with the
    // clusters starting at (0, 0), that is (530, 330) - (1000, 400) * 0.5 = (30, 130).
    targetOffset = area / 2.0f + juce::Point<float> (30.0f, 30.0f) - united->getCentre() * s;
    if (! animate)
    {
        scale = targetScale;
        offset = targetOffset;
    }
    startAnimation();
    canvas->repaint();
}

void NotesViewer::zoomAroundCentre (float factor)
{
    const juce::Point<float> c ((float) (canvas->getWidth() / 2), (float) (canvas->getHeight() / 2));
    const auto newScale = juce::jlimit (minZoom, maxZoom, scale * factor);
    // Keeps the layout point under c in place. In one dimension, with c 500, offset 100 and scale
    // 1 to 1.25, the offset becomes 500 - 400 * 1.25 = 0, and layout point 400 is still drawn at
    // 500.
    offset = c - (c - offset) * (newScale / scale);
    scale = newScale;
    lastZoomChangeMs = juce::Time::getMillisecondCounterHiRes();
    // Without matching targets the next timer tick would ease the view back to the old zoom.
    targetScale = scale;
    targetOffset = offset;
    canvas->updateHover (c);
    canvas->repaint();
}

void NotesViewer::timerCallback()
{
    bool moving = false;
    for (auto& node : nodes)
    {
        // Each tick covers 18 % of the remaining way, so 100 units shrink to 82 and then to about
        // 67. As this would not end by itself, the last half unit is skipped by snapping to the
        // target; opacity and scale below work the same way with their own factors.
        if (node.pos.getDistanceFrom (node.target) >= 0.5f)
        {
            node.pos += (node.target - node.pos) * 0.18f;
            moving = true;
        }
        else
        {
            node.pos = node.target;
        }

        const auto d = node.alphaTarget - node.alpha;
        if (std::abs (d) < 0.002f)
            node.alpha = node.alphaTarget;
        else
        {
            node.alpha += 0.25f * d;
            moving = true;
        }
    }

    const auto before = scale;
    const auto zoomSettled = std::abs (targetScale - scale) < 0.002f;
    scale = zoomSettled ? targetScale : scale + 0.2f * (targetScale - scale);
    // An animated zoom counts as zooming too, which holds back new bitmaps until it has come to
    // rest.
    if (scale != before)
        lastZoomChangeMs = juce::Time::getMillisecondCounterHiRes();

    if (offset.getDistanceFrom (targetOffset) >= 0.5f)
    {
        offset += (targetOffset - offset) * 0.2f;
        canvas->repaint();
        return;
    }
    offset = targetOffset;

    if (zoomSettled && ! moving)
    {
        // Once the zoom has rested, one repaint lets the canvas render stale bitmaps. The flag is
        // cleared first because the paint sets it again when its budget runs out: 150 stale cards
        // in view take three rounds of 60, 60 and 30.
        if (rerenderPending && juce::Time::getMillisecondCounterHiRes() - lastZoomChangeMs >= rerenderPauseMs)
        {
            rerenderPending = false;
            canvas->repaint();
            return;
        }

        if (model.notesViewerOpen && model.activeNoteId && model.selectedTrackID)
        {
            bool activeExists = false;
            // Goes through all nodes without stopping at the first hit, since the active note may
            // have several cards. Only their areas are repainted, which is enough to move the
            // progress line.
            for (const auto& node : nodes)
                if (isActiveCard (node))
                {
                    activeExists = true;
                    canvas->repaint (screenRect (node).expanded (4.0f).getSmallestIntegerContainer());
                }
            // The timer lives on while an active card is playing or bitmaps are still due;
            // otherwise it stops until something calls startAnimation.
            if (! ((activeExists && model.playing) || rerenderPending))
                stopTimer();
        }
        else if (! rerenderPending)
        {
            stopTimer();
        }
        return;
    }

    canvas->repaint();
}

// Canvas drawing -----------------------------------------------------------------------------

NotesViewer::Canvas::Canvas (NotesViewer& o) : owner (o)
{
}

NotesViewer::Canvas::~Canvas() = default;

juce::String NotesViewer::Canvas::keyOf (const Node& node)
{
    // The note id alone is not enough, because the same note can stand in several clusters and
    // only the card under the mouse is hovered. Being a string, the key also stays usable after
    // the nodes are replaced.
    return idToString (node.note.id) + "|" + node.groupKey;
}

void NotesViewer::Canvas::paint (juce::Graphics& g)
{
    const auto w = getWidth(), h = getHeight();
    const auto s = owner.scale;
    g.fillAll (Theme::windowBackground());

    if (owner.nodes.empty())
    {
        g.setColour (Theme::inkMuted());
        g.setFont (AppFonts::font (11, AppFonts::Weight::Regular));
        g.drawFittedText (juce::String::fromUTF8 ("No notes yet.\nSelect a passage on the waveform, right-click \xe2\x86\x92 Add Note,\n"
                                                  "and give it tags to build your lick library."),
                          (w - 420) / 2, (h - 60) / 2, 420, 60, juce::Justification::centred, 3);
        return;
    }

    const auto clip = g.getClipBounds().toFloat();
    if (! clip.isEmpty())
    {
        for (const auto& cluster : owner.clusters)
        {
            const auto r = juce::Rectangle<float> (cluster.bounds.getX() * s + owner.offset.x, cluster.bounds.getY() * s + owner.offset.y,
                                                   cluster.bounds.getWidth() * s, cluster.bounds.getHeight() * s);
            // A timer tick may repaint just one card's area, so clusters outside the clip are
            // skipped.
            if (! r.intersects (clip))
                continue;

            g.setColour (Theme::surface().withAlpha ((juce::uint8) 0x8c));
            g.fillRoundedRectangle (r, 10.0f * s);
            g.setColour (Theme::line().withAlpha ((juce::uint8) 0xcc));
            g.drawRoundedRectangle (r.reduced (0.5f), 10.0f * s, 1.0f);

            auto band = juce::Rectangle<float> (r.getX() + 16.0f * s, r.getY() + 8.0f * s, r.getWidth() - 32.0f * s, 20.0f * s);
            g.setColour (Theme::inkMuted());
            g.setFont (AppFonts::font (12.0f * s, AppFonts::Weight::Regular));
            g.drawText (juce::String (cluster.count), band, juce::Justification::centredRight, false);

            // A negative colour means a cluster without a dot. Otherwise the dot and its gap are
            // cut from the band, which moves the title to the right.
            if (cluster.colour >= 0)
            {
                const auto d = std::min (band.getWidth(), 12.0f * s);
                g.setColour (Theme::noteWash (cluster.colour).withMultipliedSaturation (1.5f));
                g.fillEllipse (band.getX() + d / 2.0f - 6.0f * s, band.getY() + 4.0f * s, 12.0f * s, 12.0f * s);
                band.removeFromLeft (d);
                band.removeFromLeft (std::min (band.getWidth(), 7.0f * s));
            }

            g.setColour (Theme::ink());
            g.setFont (AppFonts::font (15.0f * s, AppFonts::Weight::Bold));
            // Holds back 40 units at the right so that a long title is cut off before it reaches
            // the count.
            g.drawText (cluster.title, band.withWidth (std::max (0.0f, band.getWidth() - 40.0f * s)),
                        juce::Justification::centredLeft, true);
        }
    }

    if (w <= 0 || h <= 0)
    {
        for (auto& node : owner.nodes)
            node.cacheImage = {};
        return;
    }

    const auto ps = std::max (1.0f, g.getInternalContext().getPhysicalPixelScaleFactor());
    // The canvas grown by half its size on each side: at width 1000 it reaches from -500 to 1500.
    // Cards outside it drop their bitmaps, which limits memory, while a short pan still finds the
    // bitmaps just beyond the edge.
    const juce::Rectangle<float> keep ((float) -w / 2.0f, (float) -h / 2.0f, 2.0f * (float) w, 2.0f * (float) h);
    const auto zoomPaused = juce::Time::getMillisecondCounterHiRes() - owner.lastZoomChangeMs >= rerenderPauseMs;
    auto budget = renderBudget;
    bool pending = false;

    for (auto& node : owner.nodes)
    {
        const auto r = owner.screenRect (node);
        if (! r.intersects (keep))
        {
            node.cacheImage = {};
            continue;
        }
        if (clip.isEmpty() || ! r.intersects (clip) || node.alpha <= 0.01f)
            continue;

        // These cards are drawn directly. The active one changes with the playhead, the hovered
        // one looks different, and at high zoom a bitmap would be large while few cards fit in
        // view.
        if (s > 1.6f || owner.isActiveCard (node) || keyOf (node) == hoveredKey)
        {
            drawCard (g, node, r, node.alpha);
            continue;
        }

        // A bitmap is current only if it was made for this zoom, pixel density and theme, and if
        // the card's opacity has settled at the value painted into it.
        const auto valid = node.cacheImage.isValid() && node.cacheScale == s && node.cachePixelScale == ps
                           && node.cacheDark == Theme::darkMode && std::abs (node.alpha - node.alphaTarget) < 0.002f
                           && node.alpha == node.cacheAlpha;

        if (! valid && budget > 0 && zoomPaused)
        {
            // Sized in physical pixels: at scale 1 on a display with factor 2 that is 400 by 156.
            // The transform below lets drawCard go on working in logical units.
            juce::Image image (juce::Image::ARGB, std::max (1, (int) std::ceil (cardW * s * ps)),
                               std::max (1, (int) std::ceil (cardH * s * ps)), true);
            {
                juce::Graphics ig (image);
                ig.addTransform (juce::AffineTransform::scale (ps));
                const juce::Rectangle<float> local (0.0f, 0.0f, cardW * s, cardH * s);
                drawCard (ig, node, local, 1.0f);
                // Fading is painted into the bitmap: the card is drawn opaque, then veiled. A
                // dimmed card with alpha 0.18 gets a veil of 0.82, with the card's own corner
                // radius so that the corners stay clear.
                if (node.alpha < 0.999f)
                {
                    ig.setColour (fadeColour().withAlpha (1.0f - node.alpha));
                    ig.fillRoundedRectangle (local, 7.0f * s);
                }
            }
            node.cacheImage = image;
            node.cacheAlpha = node.alpha;
            node.cacheScale = s;
            node.cacheDark = Theme::darkMode;
            node.cachePixelScale = ps;
            --budget;
        }
        else if (! valid)
        {
            pending = true;
        }

        // An outdated bitmap is still used, stretched to the present size, until its turn to be
        // rendered comes.
        if (node.cacheImage.isValid())
        {
            // Rounds the position to whole physical pixels so that the bitmap is not blurred by
            // falling between them: with ps 2, x 10.3 becomes 21 / 2 = 10.5.
            const auto snapped = juce::Rectangle<float> (std::round (r.getX() * ps) / ps, std::round (r.getY() * ps) / ps,
                                                         r.getWidth(), r.getHeight());
            g.drawImage (node.cacheImage, snapped);
            // The card has become fainter since the bitmap was made. The bitmap already contains
            // cacheAlpha, so the veil covers just the rest: from 1.0 down to 0.5 it is 0.5.
            if (node.cacheAlpha - node.alpha > 0.001f)
            {
                g.setColour (fadeColour().withAlpha (1.0f - node.alpha / node.cacheAlpha));
                g.fillRect (snapped);
            }
        }
        else
        {
            drawCard (g, node, r, node.alpha);
        }
    }

    // Sets the flag but does not clear it, since a paint of a small area says nothing about stale
    // cards elsewhere; timerCallback clears it before asking for a repaint.
    if (pending)
        owner.rerenderPending = true;
}

// Draws a card into any rectangle, on the canvas or at the origin of a bitmap, so all positions
// are taken from r and not from the node. The opacity a is multiplied into every colour through
// fade.
void NotesViewer::Canvas::drawCard (juce::Graphics& g, const Node& node, juce::Rectangle<float> r, float a) const
{
    const auto s = owner.scale;
    const auto hovered = keyOf (node) == hoveredKey;
    const auto playing = owner.isPlayingCard (node);
    const auto fade = [a] (juce::Colour c) { return c.withMultipliedAlpha (a); };

    // The share of the note's colour shows the state: 0.5 when playing, 0.35 when hovered, 0.22
    // otherwise. Playing wins when both apply.
    const auto bg = (hovered ? Theme::hover() : Theme::surface())
                        .interpolatedWith (Theme::noteWash (node.note.colorLabel), playing ? 0.5f : hovered ? 0.35f : 0.22f);
    g.setColour (fade (bg));
    g.fillRoundedRectangle (r, 7.0f * s);

    if (playing)
    {
        g.setColour (fade (Theme::accent()));
        g.drawRoundedRectangle (r.reduced (1.0f), 7.0f * s, 2.0f);
    }
    else
    {
        g.setColour (fade (hovered ? Theme::inkMutedOn (bg) : Theme::line()));
        g.drawRoundedRectangle (r.reduced (0.5f), 7.0f * s, 1.0f);
    }

    g.setColour (fade (Theme::inkOn (bg)));
    g.setFont (AppFonts::font (14.0f * s, AppFonts::Weight::Bold));
    g.drawText (node.note.name, juce::Rectangle<float> (r.getX() + 14.0f * s, r.getY() + 9.0f * s, r.getWidth() - 26.0f * s, 18.0f * s),
                juce::Justification::centredLeft, true);

    auto second = node.trackTitle;
    if (node.soloist.isNotEmpty())
        second << juce::String::fromUTF8 (" \xc2\xb7 ") << node.soloist;
    g.setColour (fade (Theme::inkMutedOn (bg)));
    g.setFont (AppFonts::font (11.0f * s, AppFonts::Weight::Regular));
    g.drawText (second, juce::Rectangle<float> (r.getX() + 14.0f * s, r.getY() + 28.0f * s, r.getWidth() - 26.0f * s, 14.0f * s),
                juce::Justification::centredLeft, true);

    const juce::Rectangle<float> disc (r.getX() + 14.0f * s, r.getY() + 47.0f * s, 22.0f * s, 22.0f * s);
    const auto discColour = playing ? Theme::accent() : Theme::inkOn (bg).withAlpha ((juce::uint8) (hovered ? 0xd9 : 0xb8));
    g.setColour (fade (discColour));
    g.fillEllipse (disc);
    // The disc can be translucent, so the icon's colour is chosen for the mix of disc and card
    // that is really seen.
    drawIcon (g, playing ? Icon::Stop : Icon::Play, disc.reduced (0.3f * 22.0f * s),
              fade (Theme::inkOn (bg.overlaidWith (discColour))), 1.0f);

    // The progress line runs from 50 to 182 of the card's 200 units, 132 long. stripHitBand and
    // scrubTo repeat these numbers, so all three have to change together.
    const auto x0 = r.getX() + 50.0f * s;
    const auto length = r.getRight() - 18.0f * s - x0;
    const auto y = r.getY() + 58.0f * s;
    const auto t = std::max (2.0f * s, 1.5f);
    double p = 0.0;
    // Progress stays 0 for inactive cards and for an empty range, which would otherwise divide by
    // zero. With a 10, b 14 and the playhead at 11 it is 0.25, and the knob stands 33 units along
    // the line at scale 1.
    if (owner.isActiveCard (node) && node.note.a < node.note.b)
        p = juce::jlimit (0.0, 1.0, (owner.model.playhead - node.note.a) / (node.note.b - node.note.a));
    const auto k = x0 + (float) p * length;
    g.setColour (fade (Theme::inkMutedOn (bg).withAlpha ((juce::uint8) 0x8c)));
    g.fillRect (k, y - t / 2.0f, x0 + length - k, t);
    g.setColour (fade (Theme::inkOn (bg)));
    g.fillRect (x0, y - t / 2.0f, k - x0, t);

    const auto d = std::max (13.0f * s, 8.0f);
    const auto knob = juce::Rectangle<float> (d, d).withCentre ({ k, y });
    g.setColour (fade (bg));
    g.fillEllipse (knob);
    g.setColour (fade (Theme::inkOn (bg)));
    g.drawEllipse (knob.reduced (0.75f), 1.5f);
    g.fillEllipse (juce::Rectangle<float> (0.3f * d, 0.3f * d).withCentre ({ k, y }));
}

// Canvas gestures ----------------------------------------------------------------------------

const NotesViewer::Node* NotesViewer::Canvas::cardAt (juce::Point<float> p) const
{
    // Searches backwards because later nodes are drawn on top. Cards dimmed by the search are
    // passed over, judged by alphaTarget, so they stop reacting before their fade has ended. The
    // pointer leads into owner.nodes and is valid only until the next layout replaces them.
    for (auto it = owner.nodes.rbegin(); it != owner.nodes.rend(); ++it)
        if (it->alphaTarget > 0.5f && owner.screenRect (*it).contains (p))
            return &*it;
    return nullptr;
}

namespace
{

juce::Rectangle<float> playHitArea (juce::Rectangle<float> r, float s)
{
    // The play disc with 3 px added on each side. The margin does not scale with the zoom, so a
    // small disc stays easier to hit.
    return { r.getX() + 14.0f * s - 3.0f, r.getY() + 47.0f * s - 3.0f, 22.0f * s + 6.0f, 22.0f * s + 6.0f };
}

juce::Rectangle<float> stripHitBand (juce::Rectangle<float> r, float s)
{
    // The progress line's width and the disc's height, with 4 px more above and below: at scale 1
    // it covers 50 to 182 across and 43 to 73 down.
    return { r.getX() + 50.0f * s, r.getY() + 47.0f * s - 4.0f, std::max (132.0f * s, 0.0f), std::max (22.0f * s + 8.0f, 0.0f) };
}

} // namespace

void NotesViewer::Canvas::updateHover (juce::Point<float> p)
{
    const auto* card = cardAt (p);
    const auto key = card != nullptr ? keyOf (*card) : juce::String();
    // Leaves early while the mouse stays on one card, so the tooltip is not rebuilt and the canvas
    // not repainted on every move.
    if (key == hoveredKey)
        return;
    hoveredKey = key;

    if (card == nullptr)
    {
        setTooltip ({});
        setMouseCursor (juce::MouseCursor::NormalCursor);
    }
    else
    {
        auto tip = PlayerModel::preciseTimeString (card->note.a) + arrow() + PlayerModel::preciseTimeString (card->note.b);
        if (! card->note.tags.empty())
        {
            juce::StringArray tags;
            for (const auto& tag : card->note.tags)
                tags.add (tag);
            tip << "\n" << tags.joinIntoString (", ");
        }
        tip << "\nClick to play, double-click to open";
        setTooltip (tip);
        setMouseCursor (juce::MouseCursor::PointingHandCursor);
    }
    repaint();
}

void NotesViewer::Canvas::mouseMove (const juce::MouseEvent& e)
{
    updateHover (e.position);
}

void NotesViewer::Canvas::mouseExit (const juce::MouseEvent&)
{
    if (hoveredKey.isNotEmpty())
    {
        // The card loses its hovered look and can be drawn from its bitmap again.
        hoveredKey.clear();
        repaint();
    }
}

void NotesViewer::Canvas::mouseDown (const juce::MouseEvent& e)
{
    panning = false;
    scrubbing = false;
    lastDragPos = e.position;

    const auto* card = cardAt (e.position);
    if (e.mods.isPopupMenu())
    {
        if (card != nullptr)
            buildMenu (*card).showMenuAsync (Menus::atMouse());
        return;
    }

    if (e.mods.isLeftButtonDown())
    {
        // A left press scrubs at once on the progress line. Anywhere else it decides nothing yet:
        // mouseDrag may turn it into a pan, and otherwise mouseUp treats it as a click.
        if (card != nullptr && stripHitBand (owner.screenRect (*card), owner.scale).contains (e.position))
        {
            // Remembers ids instead of the card's address, because the nodes may be replaced by a
            // new layout while the drag goes on.
            scrubTrack = card->trackId;
            scrubNote = card->note.id;
            scrubbing = true;
            scrubTo (*card, e.position.x);
        }
        return;
    }

    if (e.mods.isMiddleButtonDown())
    {
        panning = true;
        setMouseCursor (panCursor());
    }
}

void NotesViewer::Canvas::mouseDrag (const juce::MouseEvent& e)
{
    if (scrubbing)
    {
        for (const auto& node : owner.nodes)
            if (node.trackId == scrubTrack && node.note.id == scrubNote)
            {
                scrubTo (node, e.position.x);
                break;
            }
        return;
    }

    // Below 4 px the movement still counts as a click, so a slightly unsteady hand does not pan.
    if (! panning && juce::roundToInt (e.getDistanceFromDragStart()) >= 4)
    {
        panning = true;
        setMouseCursor (panCursor());
    }

    if (panning)
    {
        // lastDragPos still holds the press position when the threshold is crossed, so the first
        // step includes those pixels and the canvas stays under the pointer.
        owner.offset += e.position - lastDragPos;
        owner.targetOffset = owner.offset;
        lastDragPos = e.position;
        repaint();
    }
}

void NotesViewer::Canvas::mouseUp (const juce::MouseEvent& e)
{
    if (scrubbing)
    {
        scrubbing = false;
        return;
    }

    const auto panned = panning;
    panning = false;
    setMouseCursor (juce::MouseCursor::NormalCursor);
    // The second release of a double-click is ignored here; otherwise it would play or stop the
    // note again while mouseDoubleClick opens it.
    if (panned || e.mods.isPopupMenu() || e.getNumberOfClicks() > 1)
        return;

    if (const auto* card = cardAt (e.position))
    {
        auto& model = owner.model;
        // A click on the disc of the playing note toggles playback. A click elsewhere on the card,
        // or on another note, calls playLibraryNote.
        if (playHitArea (owner.screenRect (*card), owner.scale).contains (e.position)
            && model.isPlayingNote (card->trackId, card->note.id))
            model.togglePlayPause();
        else
            model.playLibraryNote (card->trackId, card->note.id);
        owner.startAnimation (1000 / 60);
    }
}

void NotesViewer::Canvas::mouseDoubleClick (const juce::MouseEvent& e)
{
    const auto* card = cardAt (e.position);
    // The progress line is left out because quick presses there are scrubbing.
    if (card == nullptr || stripHitBand (owner.screenRect (*card), owner.scale).contains (e.position))
        return;
    // The ids are copied first, since the model calls below may lead to a new layout that frees
    // the node behind card.
    const auto trackId = card->trackId;
    const auto noteId = card->note.id;
    owner.model.setNotesPanelVisible (true);
    owner.model.openLibraryNoteInPlayer (trackId, noteId);
}

void NotesViewer::Canvas::scrubTo (const Node& node, float x)
{
    auto& model = owner.model;
    const auto r = owner.screenRect (node);
    const auto start = r.getX() + 50.0f * owner.scale;
    const auto end = r.getX() + (cardW - 18.0f) * owner.scale;
    // Maps x to a share of the line, held within 0 to 1 when the drag leaves it. At scale 1 and a
    // card at x 100, the line spans 150 to 282, so x 183 gives 0.25, which is 11 in a note from 10
    // to 14. The divisor is at least 1 and cannot be zero.
    const auto f = juce::jlimit (0.0f, 1.0f, (x - start) / std::max (end - start, 1.0f));
    // Copies, because playLibraryNote may cause the nodes, and node with them, to be replaced
    // before the seek.
    const auto note = node.note;
    const auto trackId = node.trackId;

    // The note has to be the active one before the seek, which names no note itself.
    if (! owner.isActiveCard (node))
        model.playLibraryNote (trackId, note.id);
    model.seekAndMarkStart (note.a + (double) f * (note.b - note.a), note.a);
    owner.startAnimation();
    repaint();
}

void NotesViewer::Canvas::zoomAbout (juce::Point<float> m, float factor)
{
    auto& o = owner;
    const auto newScale = juce::jlimit (minZoom, maxZoom, o.scale * factor);
    o.offset = m - (m - o.offset) * (newScale / o.scale);
    o.scale = newScale;
    o.lastZoomChangeMs = juce::Time::getMillisecondCounterHiRes();
    o.targetScale = o.scale;
    o.targetOffset = o.offset;
    // The cards move under a resting mouse, so the hovered card is worked out again.
    updateHover (m);
    repaint();
}

void NotesViewer::Canvas::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // A trackpad scroll pans, and so does a Shift+wheel notch, X11's sideways scroll; a plain or
    // Ctrl+wheel notch zooms.
    const auto scroll = wheelScroll (wheel, e.mods);
    // Ctrl leads to zooming even for a smooth trackpad scroll, which would pan without it.
    if ((wheel.isSmooth || scroll.x != 0.0) && ! e.mods.isCommandDown())
    {
        owner.offset += scroll.toFloat();
        owner.targetOffset = owner.offset;
        repaint();
        return;
    }
    const auto power = wheel.isSmooth ? wheel.deltaY * 512.0f / 12.0f : wheel.deltaY * 25.6f;
    // As an exponent, equal turns in opposite directions cancel out: a notch with deltaY 0.1 gives
    // a power of 2.56 and a factor of about 1.34, and one with -0.1 gives about 0.75.
    zoomAbout (e.position, std::pow (1.12f, power));
}

void NotesViewer::Canvas::mouseMagnify (const juce::MouseEvent& e, float scaleFactor)
{
    zoomAbout (e.position, scaleFactor);
}

juce::PopupMenu NotesViewer::Canvas::buildMenu (const Node& node)
{
    auto& m = owner.model;
    // The menu is shown asynchronously, so its actions capture copies of the note and ids; the
    // node may be gone by the time one is chosen. The model is captured by reference and has to
    // outlive the menu.
    const auto trackId = node.trackId;
    const auto note = node.note;
    const auto playingNow = m.isPlayingNote (trackId, note.id);
    // Run first by the actions whose model calls are given no track, so that they work on the
    // track this card belongs to.
    const auto selectTrack = [&m, trackId]
    {
        if (m.selectedTrackID != trackId)
            m.select (trackId, false);
    };

    juce::PopupMenu menu;
    Menus::addColorSwatchRow (menu, note.colorLabel, juce::Colour (0xffffe75c), [&m, selectTrack, id = note.id] (int label)
                              {
                                  selectTrack();
                                  // Guarded because the colour call needs a selected track, and
                                  // the selection may still be empty after selectTrack.
                                  if (m.selectedTrackID)
                                      m.setNoteColor (label, id);
                              });
    menu.addSeparator();
    if (playingNow)
        menu.addItem ("Stop", [&m] { m.togglePlayPause(); });
    else
        menu.addItem ("Play", [&m, trackId, id = note.id] { m.playLibraryNote (trackId, id); });
    menu.addItem ("Open in Player", [&m, trackId, id = note.id]
                  {
                      m.setNotesPanelVisible (true);
                      m.openLibraryNoteInPlayer (trackId, id);
                  });
    menu.addSeparator();
    menu.addItem (juce::String::fromUTF8 ("Edit Note\xe2\x80\xa6"), [&m, selectTrack, note]
                  {
                      selectTrack();
                      m.promptRenameNote (note);
                  });
    menu.addItem (juce::String::fromUTF8 ("Edit Track Info\xe2\x80\xa6"), [&m, trackId]
                  {
                      // Looks the track up when the item is chosen, so the dialog gets its present
                      // data; if the track has been removed meanwhile, nothing happens.
                      for (const auto& t : m.store->document().tracks)
                          if (t.id == trackId)
                          {
                              const auto copy = t;
                              m.promptEditInfo (copy);
                              return;
                          }
                  });
    menu.addItem (juce::String::fromUTF8 ("Save as New Track\xe2\x80\xa6"), [&m, selectTrack, note]
                  {
                      selectTrack();
                      m.saveRangeAsNewTrack (note.a, note.b);
                  });
    menu.addSeparator();
    menu.addItem (juce::String::fromUTF8 ("Delete\xe2\x80\xa6"), [&m, selectTrack, note]
                  {
                      selectTrack();
                      m.requestDeleteNote (note);
                  });
    return menu;
}

} // namespace orvanthe
