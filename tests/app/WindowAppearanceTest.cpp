/*
 * Checks what the appearance functions leave on the X server, not what they report. The fixture
 * opens a second connection and reads each window's _GTK_THEME_VARIANT property through it, as
 * another client would, polling because the two connections are not in step. The same connection
 * plays a compositing manager in the last test, and the full-screen test needs only the functions'
 * return values.
 */
#include "app/AboutView.h"
#include "app/AboutWindow.h"
#include "app/WindowAppearance.h"
#include "tests/app/XServerTest.h"

#include <gtest/gtest.h>

// Last: Xlib's macros (None, Bool, Status) would clash with the headers above.
#include <X11/Xlib.h>

namespace orvanthe
{
namespace
{

struct WindowAppearance : test::XServerTest
{
    void SetUp() override
    {
        XServerTest::SetUp();
        // A skip in the base SetUp returns only from that function, so it has to be asked for here
        // before the display is opened.
        if (IsSkipped())
            return;
        display = XOpenDisplay (nullptr);
        ASSERT_NE (display, nullptr);
    }

    void TearDown() override
    {
        // The appearance is kept outside the fixture, so it goes back to light for the next test.
        // This also runs after a skip or a failed open, hence the null check below.
        setAppAppearanceDark (false);
        if (display != nullptr)
            XCloseDisplay (display);
    }

    static std::unique_ptr<juce::DocumentWindow> openWindow()
    {
        // The last argument puts the window on the desktop, which gives it the peer that variantOf
        // dereferences.
        auto window = std::make_unique<juce::DocumentWindow> ("test", juce::Colours::grey, 0, true);
        window->setBounds (10, 10, 300, 200);
        window->setVisible (true);
        return window;
    }

    juce::String variantOf (juce::Component& window)
    {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, remaining = 0;
        unsigned char* data = nullptr;
        juce::String value;
        const auto xWindow = (::Window) (juce::pointer_sized_uint) window.getPeer()->getNativeHandle();
        // A property that is missing or not of type UTF8_STRING leaves the value empty, so it
        // equals neither "dark" nor "light". The length 64 counts 32-bit units, 256 bytes.
        if (XGetWindowProperty (display, xWindow, XInternAtom (display, "_GTK_THEME_VARIANT", False), 0, 64, False,
                XInternAtom (display, "UTF8_STRING", False), &type, &format, &count, &remaining, &data)
                == Success
            && data != nullptr)
            value = juce::String::fromUTF8 (reinterpret_cast<const char*> (data), (int) count);
        if (data != nullptr)
            XFree (data);
        return value;
    }

    /** The variant once it reads as `expected`, or what it reads after two seconds: the program
        sends on another connection than this one, so the server may not have read it yet. */
    juce::String variantSoon (juce::Component& window, const juce::String& expected)
    {
        auto value = variantOf (window);
        for (int i = 0; i < 200 && value != expected; ++i)
        {
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
            value = variantOf (window);
        }
        // The last value read is returned rather than a yes or no, so a failed comparison prints
        // what the window really had.
        return value;
    }

    Display* display = nullptr;
};

TEST_F (WindowAppearance, EveryWindowTakesTheVariantAndLaterOnesToo)
{
    auto first = openWindow();
    setAppAppearanceDark (true);
    EXPECT_EQ (variantSoon (*first, "dark"), "dark");

    // A window opened after the change gets the current variant through this call; the switch back
    // to light below must then reach both windows without one.
    auto later = openWindow();
    applyAppAppearance (*later);
    EXPECT_EQ (variantSoon (*later, "dark"), "dark");

    setAppAppearanceDark (false);
    EXPECT_EQ (variantSoon (*first, "light"), "light");
    EXPECT_EQ (variantSoon (*later, "light"), "light");
}

TEST_F (WindowAppearance, TheAboutAndLicenceWindowsTakeTheVariant)
{
    setAppAppearanceDark (true);
    AboutWindow::show();
    EXPECT_EQ (variantSoon (*AboutWindow::instance, "dark"), "dark");
    // The dialog is destroyed from the message loop after it is dismissed; a safe pointer turns
    // null then, where a plain one would dangle.
    juce::Component::SafePointer<juce::DialogWindow> licence (AboutView::showLicence (acknowledgements().front()));
    ASSERT_NE (licence, nullptr);
    EXPECT_EQ (variantSoon (*licence, "dark"), "dark");

    licence->exitModalState (0);
    for (int i = 0; i < 200 && licence != nullptr; ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    EXPECT_EQ (licence, nullptr) << "a dismissed licence dialog is destroyed";
    // The instance is static and would otherwise stay set for later tests.
    AboutWindow::instance = nullptr;
}

TEST_F (WindowAppearance, FullScreenNeedsAWindowAndAWindowManager)
{
    // Never added to the desktop, so it has no native window to ask about.
    juce::Component loose;
    EXPECT_FALSE (toggleNativeFullScreen (loose));
    EXPECT_FALSE (isNativeFullScreen (loose));

    auto window = openWindow();
    EXPECT_FALSE (isNativeFullScreen (*window));
    // Xvfb alone has no window manager, so nobody would answer the request.
    EXPECT_FALSE (toggleNativeFullScreen (*window));
    EXPECT_FALSE (isNativeFullScreen (*window));
}

TEST_F (WindowAppearance, TheCompositingManagerIsTheOwnerOfItsSelection)
{
    // Plain Xvfb runs none; this connection then plays one by taking the selection.
    const auto name = "_NET_WM_CM_S" + juce::String (DefaultScreen (display));
    const auto selection = XInternAtom (display, name.toRawUTF8(), False);
    if (XGetSelectionOwner (display, selection) != None)
        GTEST_SKIP() << "a compositing manager runs on this display";
    EXPECT_EQ (compositingManagerWindow(), 0ul);

    // Never mapped: a window only has to exist to own a selection.
    const auto manager = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, 1, 1, 0, 0, 0);
    XSetSelectionOwner (display, selection, manager, CurrentTime);
    // The query below does not use this connection, so the server must have handled the new owner
    // before it is asked.
    XSync (display, False);
    EXPECT_EQ (compositingManagerWindow(), (unsigned long) manager);

    XDestroyWindow (display, manager);
    XSync (display, False);
    EXPECT_EQ (compositingManagerWindow(), 0ul) << "the selection goes with its owner";
}

} // namespace
} // namespace orvanthe
