#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <memory>

namespace orvanthe
{

/** The one about window: opened or brought to the front by the application menu, destroyed by
    its close button, Escape (without a window manager there is no close button) or at shutdown.
    Message thread only. */
class AboutWindow : public juce::DocumentWindow
{
public:
    /** Builds the window off the desktop; `show` puts it there. */
    AboutWindow();
    ~AboutWindow() override;

    /** Opens the about window, or brings the open one to the front. */
    static void show();

    void closeButtonPressed() override;
    bool keyPressed (const juce::KeyPress& key) override;

    /** The open window; empty while there is none. */
    static std::unique_ptr<AboutWindow> instance;
};

} // namespace orvanthe
