#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

namespace orvanthe
{

/** Keeps the program's tooltip window while the pointer moves over the watched windows, and lets
    it go once the pointer has rested for `restMilliseconds`. JUCE's tooltip window asks where the
    pointer is ten times a second for as long as it exists, and has the desktop ask too, which
    keeps a program left alone awake. Pointer events over a watched window, which the window
    system sends only when the pointer moves, bring it back.

    Message thread only. */
class TooltipKeeper : private juce::MouseListener, private juce::Timer
{
public:
    /** `prepare` is given each new tooltip window before it is first shown. */
    explicit TooltipKeeper (std::function<void (juce::TooltipWindow&)> prepare, int restMilliseconds = 10000);
    ~TooltipKeeper() override;

    /** Watches the pointer over `window` and everything in it, for as long as the window lives. */
    void watch (juce::Component& window);

    /** The tooltip window, while there is one. */
    juce::TooltipWindow* tooltipWindow() const { return tooltip.get(); }

private:
    void mouseMove (const juce::MouseEvent&) override { keep(); }
    void mouseEnter (const juce::MouseEvent&) override { keep(); }
    void mouseDown (const juce::MouseEvent&) override { keep(); }
    void mouseDrag (const juce::MouseEvent&) override { keep(); }
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override { keep(); }
    void timerCallback() override;
    void keep();

    std::function<void (juce::TooltipWindow&)> prepare;
    const int restMilliseconds;
    std::unique_ptr<juce::TooltipWindow> tooltip;
    std::vector<juce::Component::SafePointer<juce::Component>> watched;
};

} // namespace orvanthe
