#include "views/WaveformPanel.h"

#include "FakeVideoView.h"
#include "TrackFixture.h"
#include "tests/support/GuiTesting.h"

#include <cstdlib>

namespace orvanthe
{
namespace
{

/** Stands in for the window's repaint manager: writes down every area the panel or one of its
    parts asks to have repainted, in the panel's coordinates, and stops it there. */
class RepaintLog : public juce::CachedComponentImage
{
public:
    explicit RepaintLog (juce::Component& owner)
        : component (owner)
    {
    }

    void paint (juce::Graphics&) override { }
    bool invalidateAll() override
    {
        areas.add (component.getLocalBounds());
        return false;
    }
    bool invalidate (const juce::Rectangle<int>& area) override
    {
        areas.add (area);
        return false;
    }
    void releaseResources() override { }

    juce::Component& component;
    juce::RectangleList<int> areas;
};

/** The application's wiring: every change message of the model refreshes the panel. */
struct RefreshOnChange : public juce::ChangeListener
{
    explicit RefreshOnChange (WaveformPanel& p)
        : panel (p)
    {
        panel.model.addChangeListener (this);
    }
    ~RefreshOnChange() override { panel.model.removeChangeListener (this); }
    void changeListenerCallback (juce::ChangeBroadcaster*) override { panel.refresh(); }

    WaveformPanel& panel;
};

juce::Image fullPaint (WaveformPanel& panel)
{
    juce::Image image (juce::Image::ARGB, panel.getWidth(), panel.getHeight(), true);
    juce::Graphics g (image);
    panel.paintEntireComponent (g, true);
    return image;
}

/** Equal up to the rounding of anti-aliased edges, which differs by a step where a clip cuts them. */
bool sameImage (const juce::Image& a, const juce::Image& b)
{
    const juce::Image::BitmapData x (a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData y (b, juce::Image::BitmapData::readOnly);
    for (int row = 0; row < a.getHeight(); ++row)
    {
        const auto* p = x.getLinePointer (row);
        const auto* q = y.getLinePointer (row);
        for (int i = 0; i < a.getWidth() * x.pixelStride; ++i)
            if (std::abs ((int) p[i] - (int) q[i]) > 2)
                return false;
    }
    return true;
}

TEST (PlayingRepaint, OnlyTheMovingMarksAndTheTimeAreRepaintedAndTheScreenStaysRight)
{
    const struct
    {
        const char* name;
        bool dressed; // a loop, a note and a marker on the playhead's way; keyboard and EQ shown
    } cases[] = { { "bare", false }, { "dressed", true } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ASSERT_TRUE (test::ensureDisplay());
        test::TrackFixture tracks;
        auto& model = tracks.model();
        if (c.dressed)
        {
            tracks.harness.editTrack (tracks.trackId,
                [] (Track& t)
                {
                    t.licks.push_back ({ juce::Uuid(), "Riff", 3.5, 4.5, 2, {} });
                    t.markers.push_back ({ juce::Uuid(), 1, 4.0 });
                });
            model.loopA = 2.5;
            model.loopB = 8.0;
            model.loopEnabled = true;
            model.pushLoopToEngine();
            model.keyboardVisible = true;
            model.eqPanelVisible = true;
        }
        model.seekTo (3.0);

        WaveformPanel panel (model, std::make_unique<test::FakeVideoView> ([] { return 0.0; }));
        panel.setSize (1180, 760);
        panel.setVisible (true);
        panel.refresh();
        RefreshOnChange wiring (panel);
        auto log = std::make_unique<RepaintLog> (panel);
        auto& areas = log->areas;
        panel.setCachedComponentImage (log.release());

        model.togglePlayPause();
        ASSERT_TRUE (model.playing);
        model.dispatchPendingMessages();
        auto screen = fullPaint (panel);
        areas.clear();

        // Each frame as the program's window makes it: the model ticks, change messages reach the
        // panel, and only the areas asked for are painted over what the screen shows.
        const double panelArea = 1180.0 * 760.0;
        int framesWithRepaints = 0;
        for (int frame = 0; frame < 150 && model.playing; ++frame)
        {
            tracks.harness.play (1.0 / 60.0);
            model.dispatchPendingMessages();
            auto asked = areas;
            areas.clear();
            asked.clipTo (panel.getLocalBounds());
            double area = 0.0;
            for (const auto& r : asked)
                area += (double) r.getWidth() * r.getHeight();
            EXPECT_LE (area, 0.05 * panelArea) << "frame " << frame;
            framesWithRepaints += asked.isEmpty() ? 0 : 1;

            {
                juce::Graphics g (screen);
                if (g.reduceClipRegion (asked))
                    panel.paintEntireComponent (g, true);
            }
            if (frame % 30 == 29)
            {
                ASSERT_TRUE (sameImage (screen, fullPaint (panel))) << "frame " << frame;
            }
        }
        EXPECT_GT (framesWithRepaints, 100);
        // The ticks stored the position meanwhile, which must not refresh the panel.
        EXPECT_GT (model.selectedTrack()->lastPosition, 3.0);
    }
}

} // namespace
} // namespace orvanthe
