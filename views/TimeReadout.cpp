/*
 * Draws the position and length as two halves of one line, registered with the model for its whole
 * life. Each paint keeps the position text it drew, and playheadMoved compares the new text with
 * that.
 */
#include "views/TimeReadout.h"

#include "look/AppFonts.h"
#include "look/Theme.h"

#include <algorithm>

namespace orvanthe
{

TimeReadout::TimeReadout (PlayerModel& m)
    : model (m)
{
    model.listeners.add (this);
}

TimeReadout::~TimeReadout()
{
    model.listeners.remove (this);
}

void TimeReadout::playheadMoved (double seconds)
{
    if (PlayerModel::preciseTimeString (seconds) != paintedTime)
        repaint();
}

void TimeReadout::paint (juce::Graphics& g)
{
    const auto w = getWidth(), h = getHeight();
    paintedTime = PlayerModel::preciseTimeString (model.playhead);
    g.setColour (Theme::ink());
    g.setFont (AppFonts::font (10, AppFonts::Weight::Bold));
    g.drawText (paintedTime, 0, 0, w / 2, h, juce::Justification::centredRight, false);
    g.setColour (Theme::inkMuted());
    g.setFont (AppFonts::font (10, AppFonts::Weight::Regular));
    // The length starts 5 pixels after the middle: at width 120 the position ends at 60 and this
    // begins at 65.
    g.drawText ("/ " + PlayerModel::timeString (std::max (0.0, model.duration())), w / 2 + 5, 0, w / 2 - 5, h,
        juce::Justification::centredLeft, false);
}

} // namespace orvanthe
