/*
 * Creates the tooltip window at a pointer event and destroys it when the timer runs out with no
 * further event.
 */
#include "app/TooltipKeeper.h"

#include <algorithm>

namespace orvanthe
{

namespace
{
// What the tooltips have always waited before showing.
constexpr int tipDelayMilliseconds = 700;
} // namespace

TooltipKeeper::TooltipKeeper (std::function<void (juce::TooltipWindow&)> prepareWindow, int rest)
    : prepare (std::move (prepareWindow)), restMilliseconds (rest)
{
}

TooltipKeeper::~TooltipKeeper()
{
    for (auto& window : watched)
        if (window != nullptr)
            window->removeMouseListener (this);
}

void TooltipKeeper::watch (juce::Component& window)
{
    // Windows deleted since the last call have left null pointers, swept out here.
    watched.erase (std::remove_if (watched.begin(), watched.end(), [] (const auto& w) { return w == nullptr; }),
        watched.end());
    if (std::find (watched.begin(), watched.end(), &window) != watched.end())
        return;
    // `true` includes events from nested child components.
    window.addMouseListener (this, true);
    watched.emplace_back (&window);
}

void TooltipKeeper::keep()
{
    if (tooltip == nullptr)
    {
        tooltip = std::make_unique<juce::TooltipWindow> (nullptr, tipDelayMilliseconds);
        if (prepare)
            prepare (*tooltip);
    }
    // Restarts a running countdown: with 10000 ms, events at 0 and 4000 ms keep the window until
    // 14000.
    startTimer (restMilliseconds);
}

void TooltipKeeper::timerCallback()
{
    stopTimer();
    tooltip.reset();
}

} // namespace orvanthe
