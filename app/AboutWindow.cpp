/*
 * Keeps at most one about window in a static pointer: `show` builds and centres it or raises the
 * one already there, and closing clears the pointer, so the next `show` starts with a fresh view.
 */
#include "app/AboutWindow.h"

#include "app/AboutView.h"
#include "look/Theme.h"
#include "app/WindowAppearance.h"

namespace orvanthe
{

std::unique_ptr<AboutWindow> AboutWindow::instance;

AboutWindow::AboutWindow()
    : juce::DocumentWindow ("About Orvanthe", Theme::surface(), juce::DocumentWindow::closeButton, false)
{
    setUsingNativeTitleBar (true);
    setContentOwned (std::make_unique<AboutView>().release(), true);
    setResizable (false, false);
}

AboutWindow::~AboutWindow() = default;

void AboutWindow::show()
{
    if (instance != nullptr)
    {
        instance->toFront (true);
        return;
    }
    instance = std::make_unique<AboutWindow>();
    showCentred (*instance);
}

void AboutWindow::closeButtonPressed()
{
    // Destroys this window; nothing of it may be touched after.
    instance.reset();
}

bool AboutWindow::keyPressed (const juce::KeyPress& key)
{
    if (key != juce::KeyPress (juce::KeyPress::escapeKey))
        return DocumentWindow::keyPressed (key);
    // The window is gone when this returns, so only the constant may follow.
    closeButtonPressed();
    return true;
}

} // namespace orvanthe
