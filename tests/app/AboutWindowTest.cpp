#include "app/AboutView.h"
#include "app/AboutWindow.h"
#include "look/Theme.h"
#include "tests/app/MainWindowOnServer.h"
#include "tests/support/EngineDriver.h"
#include "tests/support/GuiTesting.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <map>
#include <poll.h>
#include <thread>

// Last: Xlib's macros (None, Bool, Status) would clash with the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace orvanthe
{
namespace
{

template <typename Type>
std::vector<Type*> childrenOfType (juce::Component& parent)
{
    std::vector<Type*> found;
    for (auto* child : parent.getChildren())
    {
        if (auto* typed = dynamic_cast<Type*> (child))
            found.push_back (typed);
        for (auto* deeper : childrenOfType<Type> (*child))
            found.push_back (deeper);
    }
    return found;
}

int desktopWindows()
{
    return juce::Desktop::getInstance().getNumComponents();
}

/** The licence dialogs on the desktop. */
std::vector<juce::DialogWindow*> licenceWindows()
{
    std::vector<juce::DialogWindow*> found;
    for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
        if (auto* dialog = dynamic_cast<juce::DialogWindow*> (juce::Desktop::getInstance().getComponent (i)))
            found.push_back (dialog);
    return found;
}

struct AboutWindowTest : test::XServerTest
{
    void TearDown() override
    {
        AboutWindow::instance = nullptr;
        Theme::darkMode = false;
    }
};

TEST (AboutView, HeightFollowsTheRowsAndTheAutoUpdateRow)
{
    EXPECT_EQ (AboutView::heightFor (7, true), 531);
    EXPECT_EQ (AboutView::heightFor (7, false), 495);

    const AboutView view;
    EXPECT_EQ (view.autoUpdateRow, nullptr) << "updates are not configured in this build";
    ASSERT_EQ (view.rows.size(), acknowledgements().size());
    EXPECT_EQ (view.getWidth(), 380);
    EXPECT_EQ (view.getHeight(), AboutView::heightFor ((int) view.rows.size(), false));

    // Rows under the heading, 26 high and 8 apart, the last one clear of the credit line.
    EXPECT_EQ (view.rows.front()->getBounds(), juce::Rectangle<int> (24, 225, 332, 26));
    EXPECT_EQ (view.rows[1]->getY(), 259);
    EXPECT_LE (view.rows.back()->getBottom() + 10, view.getHeight() - 18 - 12);
}

TEST (AboutView, EveryLibraryCarriesItsLicenceText)
{
    for (const auto& acknowledgement : acknowledgements())
    {
        SCOPED_TRACE (acknowledgement.name);
        ASSERT_NE (acknowledgement.text, nullptr);
        EXPECT_GT (acknowledgement.textSize, 500);
        EXPECT_TRUE (juce::CharPointer_UTF8::isValidString (acknowledgement.text, acknowledgement.textSize));
        EXPECT_TRUE (juce::String::fromUTF8 (acknowledgement.text, acknowledgement.textSize).contains ("Copyright"));
        EXPECT_FALSE (acknowledgement.role.isEmpty());
        EXPECT_FALSE (acknowledgement.licence.isEmpty());
    }
}

TEST (AboutView, PaintsInBothThemesAndRedrawsTheLogoInTheNewInk)
{
    AboutView view;
    for (const bool dark : { false, true })
    {
        Theme::darkMode = dark;
        const auto image = view.createComponentSnapshot (view.getLocalBounds());
        EXPECT_EQ (image.getPixelAt (3, 3), Theme::surface()) << dark;
        EXPECT_EQ (image.getPixelAt (200, 184), Theme::line()) << dark;
        // An edge of its own: without a window manager there is no frame around it.
        for (const auto& edge : { juce::Point<int> (0, 100), juce::Point<int> (379, 100), juce::Point<int> (100, 0),
                 juce::Point<int> (100, view.getHeight() - 1) })
            EXPECT_EQ (image.getPixelAt (edge.x, edge.y), Theme::inkMuted()) << dark << " " << edge.toString();

        // The logo's darkest pixel is the ink of the moment, not the ink it was built with.
        bool inked = false;
        for (int x = 150; x < 230 && ! inked; ++x)
            for (int y = 26; y < 72 && ! inked; ++y)
                inked = image.getPixelAt (x, y) == Theme::ink();
        EXPECT_TRUE (inked) << dark;
    }
    Theme::darkMode = false;
}

TEST (AboutView, TheAutoUpdateRowShowsWhatTheUpdaterKeeps)
{
    AboutView::AutoUpdateRow row;
    row.setSize (300, 22);
    EXPECT_FALSE (row.on);
    row.onClick();
    EXPECT_FALSE (row.on) << "the updater kept its setting, so the row shows it again";
}

TEST_F (AboutWindowTest, ASecondShowOpensNoSecondWindow)
{
    const int before = desktopWindows();
    AboutWindow::show();
    ASSERT_NE (AboutWindow::instance, nullptr);
    auto* first = AboutWindow::instance.get();
    EXPECT_EQ (first->getName(), "About Orvanthe");
    EXPECT_TRUE (first->isVisible());
    EXPECT_FALSE (first->isResizable());
    auto* content = first->getContentComponent();
    ASSERT_NE (content, nullptr);
    EXPECT_EQ (content->getWidth(), 380);
    EXPECT_EQ (content->getHeight(), AboutView::heightFor ((int) acknowledgements().size(), false));

    test::mark (*first);
    AboutWindow::show();
    ASSERT_TRUE (test::isMarked (*AboutWindow::instance));
    EXPECT_EQ (desktopWindows(), before + 1);

    first->closeButtonPressed();
    EXPECT_EQ (AboutWindow::instance, nullptr);
    EXPECT_EQ (desktopWindows(), before);
}

TEST_F (AboutWindowTest, ALicenceIsShownWholeReadOnlyAndDoneClosesOnlyIt)
{
    AboutWindow::show();
    auto rows = childrenOfType<AboutView::AckRow> (*AboutWindow::instance);
    ASSERT_EQ (rows.size(), acknowledgements().size());
    const auto& juce = rows[1]->acknowledgement;
    ASSERT_EQ (juce.name, "JUCE");

    juce::Component::SafePointer<juce::DialogWindow> dialog (AboutView::showLicence (juce));
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->getName(), "JUCE");
    EXPECT_EQ (dialog->getContentComponent()->getBounds().getWidth(), 560);
    EXPECT_EQ (dialog->getContentComponent()->getHeight(), 460);

    for (const bool dark : { false, true })
    {
        Theme::darkMode = dark;
        auto& sheet = *dialog->getContentComponent();
        const auto image = sheet.createComponentSnapshot (sheet.getLocalBounds());
        EXPECT_EQ (image.getPixelAt (0, 200), Theme::inkMuted()) << dark << ": the licence has an edge too";
        EXPECT_EQ (image.getPixelAt (559, 200), Theme::inkMuted()) << dark;
    }
    Theme::darkMode = false;

    auto editors = childrenOfType<juce::TextEditor> (*dialog);
    ASSERT_EQ (editors.size(), 1u);
    EXPECT_TRUE (editors[0]->isReadOnly());
    EXPECT_EQ (editors[0]->getText(), juce::String::fromUTF8 (juce.text, juce.textSize));

    auto buttons = childrenOfType<SmallButton> (*dialog);
    ASSERT_EQ (buttons.size(), 1u);
    EXPECT_EQ (buttons[0]->text, "Done");
    buttons[0]->onClick();
    EXPECT_TRUE (test::dispatchUntil ([&] { return dialog == nullptr; })) << "the dialog is destroyed once dismissed";
    EXPECT_NE (AboutWindow::instance, nullptr);
    EXPECT_TRUE (AboutWindow::instance->isVisible());
}

TEST_F (AboutWindowTest, ClickingARowTakesItsTooltipDownBeforeTheLicenceOpens)
{
    // The tooltip floats above every window and stayed drawn over the licence dialog.
    AboutWindow::show();
    auto rows = childrenOfType<AboutView::AckRow> (*AboutWindow::instance);
    ASSERT_FALSE (rows.empty());
    juce::TooltipWindow tooltip (nullptr, 700);
    tooltip.displayTip (rows[0]->getScreenBounds().getCentre(), rows[0]->getTooltip());
    ASSERT_TRUE (tooltip.isVisible());

    rows[0]->onClick();
    EXPECT_FALSE (tooltip.isVisible());
    juce::Component::SafePointer<juce::DialogWindow> licence;
    ASSERT_TRUE (test::dispatchUntil (
        [&licence]
        {
            licence = licenceWindows().empty() ? nullptr : licenceWindows().front();
            return licence != nullptr;
        }))
        << "the licence opens once the click has been handled";
    licence->exitModalState (0);
    EXPECT_TRUE (test::dispatchUntil ([&] { return licence == nullptr; }));
}

/** The windows on the root as the test's own connection sees them, as another program would:
    where and how large each was at every moment it was mapped. Under a window manager that is
    the frame it put the window in. */
class WindowMaps
{
public:
    WindowMaps()
    {
        if (display != nullptr)
        {
            XSelectInput (display, DefaultRootWindow (display), SubstructureNotifyMask);
            XSync (display, False);
        }
    }

    ~WindowMaps()
    {
        if (display != nullptr)
            XCloseDisplay (display);
    }

    WindowMaps (const WindowMaps&) = delete;
    WindowMaps& operator= (const WindowMaps&) = delete;

    /** Takes in the events the server has sent so far. */
    void read()
    {
        while (XPending (display) > 0)
        {
            XEvent event;
            XNextEvent (display, &event);
            if (event.type == CreateNotify)
            {
                const auto& created = event.xcreatewindow;
                bounds[created.window] = { created.x, created.y, created.width, created.height };
            }
            else if (event.type == ConfigureNotify)
            {
                const auto& configured = event.xconfigure;
                bounds[configured.window] = { configured.x, configured.y, configured.width, configured.height };
            }
            else if (event.type == ReparentNotify)
            {
                frames[event.xreparent.window] = event.xreparent.parent;
            }
            else if (event.type == MapNotify)
            {
                maps[event.xmap.window].add (bounds[event.xmap.window].toString());
            }
        }
    }

    /** How many windows have been mapped since the object was made. */
    int mappedWindows() const { return (int) maps.size(); }

    /** Where the window holding `window` (its frame, if it has one) was at each map. */
    juce::StringArray mapsOf (::Window window) const
    {
        const auto frame = frames.find (window);
        const auto topLevel = frame != frames.end() ? frame->second : window;
        const auto found = maps.find (topLevel);
        return found != maps.end() ? found->second : juce::StringArray();
    }

    /** The frame the window manager put around `window`; none without a window manager. */
    juce::BorderSize<int> frameOf (::Window window) const
    {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, remaining = 0;
        unsigned char* data = nullptr;
        juce::BorderSize<int> frame;
        if (XGetWindowProperty (display, window, XInternAtom (display, "_NET_FRAME_EXTENTS", False), 0, 4, False,
                XA_CARDINAL, &type, &format, &count, &remaining, &data)
                == Success
            && type == XA_CARDINAL && count == 4)
        {
            const auto* sides = reinterpret_cast<const unsigned long*> (data); // left, right, top, bottom
            frame = { (int) sides[2], (int) sides[0], (int) sides[3], (int) sides[1] };
        }
        if (data != nullptr)
            XFree (data);
        return frame;
    }

    /** Where `window` is on the screen and how large, as the server has it now. */
    juce::Rectangle<int> screenBoundsOf (::Window window) const
    {
        ::Window root = 0, child = 0;
        int x = 0, y = 0;
        unsigned int width = 0, height = 0, border = 0, depth = 0;
        XGetGeometry (display, window, &root, &x, &y, &width, &height, &border, &depth);
        XTranslateCoordinates (display, window, root, 0, 0, &x, &y, &child);
        return { x, y, (int) width, (int) height };
    }

    Display* const display = XOpenDisplay (nullptr);

private:
    std::map<::Window, juce::Rectangle<int>> bounds;
    std::map<::Window, ::Window> frames; // a window's frame, from the window manager
    std::map<::Window, juce::StringArray> maps;
};

::Window nativeWindow (juce::Component& window)
{
    return (::Window) (juce::pointer_sized_uint) window.getPeer()->getNativeHandle();
}

/** A window manager that keeps a window waiting for its frame, on a thread of its own: it
    announces the frame request (and manages no window), and answers each request with a frame;
    `meanwhile` runs on its connection for the first request, before the answer or after it: the
    input a user gives while a slow or a prompt window manager frames the window. */
class FrameAnswers
{
public:
    enum class Input
    {
        beforeTheAnswer,
        afterTheAnswer
    };

    FrameAnswers (Input when, std::function<void (Display*)> input)
        : order (when)
        , meanwhile (std::move (input))
    {
        const auto root = DefaultRootWindow (display);
        check = XCreateSimpleWindow (display, root, 0, 0, 1, 1, 0, 0, 0);
        XChangeProperty (display, root, atom ("_NET_SUPPORTING_WM_CHECK"), XA_WINDOW, 32, PropModeReplace,
            reinterpret_cast<const unsigned char*> (&check), 1);
        const auto request = atom ("_NET_REQUEST_FRAME_EXTENTS");
        XChangeProperty (display, root, atom ("_NET_SUPPORTED"), XA_ATOM, 32, PropModeReplace,
            reinterpret_cast<const unsigned char*> (&request), 1);
        // Requests come as client messages to the root, for those that watch its children.
        XSelectInput (display, root, SubstructureNotifyMask);
        XSync (display, False);
        thread = std::thread ([this] { run(); });
    }

    ~FrameAnswers()
    {
        stop = true;
        thread.join();
        // Later tests on this server run without a window manager.
        for (const auto* name : { "_NET_SUPPORTING_WM_CHECK", "_NET_SUPPORTED" })
            XDeleteProperty (display, DefaultRootWindow (display), atom (name));
        XDestroyWindow (display, check);
        XCloseDisplay (display);
    }

    FrameAnswers (const FrameAnswers&) = delete;
    FrameAnswers& operator= (const FrameAnswers&) = delete;

    int answered() const { return answers; }

private:
    Atom atom (const char* name) { return XInternAtom (display, name, False); }

    void run()
    {
        const auto request = atom ("_NET_REQUEST_FRAME_EXTENTS");
        while (! stop)
        {
            if (XPending (display) == 0)
            {
                pollfd connection { ConnectionNumber (display), POLLIN, 0 };
                poll (&connection, 1, 10);
                continue;
            }
            XEvent event;
            XNextEvent (display, &event);
            if (event.type != ClientMessage || event.xclient.message_type != request)
                continue;
            const bool first = answers == 0;
            if (first && order == Input::beforeTheAnswer)
                meanwhile (display);
            const unsigned long frame[] = { 4, 4, 24, 4 }; // left, right, top, bottom
            XChangeProperty (display, event.xclient.window, atom ("_NET_FRAME_EXTENTS"), XA_CARDINAL, 32,
                PropModeReplace, reinterpret_cast<const unsigned char*> (frame), 4);
            XSync (display, False);
            if (first && order == Input::afterTheAnswer)
                meanwhile (display);
            ++answers;
        }
    }

    Display* const display = XOpenDisplay (nullptr);
    const Input order;
    const std::function<void (Display*)> meanwhile;
    ::Window check = 0;
    std::atomic<bool> stop { false };
    std::atomic<int> answers { 0 };
    std::thread thread;
};

/** The about and licence windows opened and closed again and again over the main window, as a
    user does from the menu, on the test's X server. */
struct TopLevelWindows : test::MainWindowOnServer
{
    using MainWindowOnServer::MainWindowOnServer;

    void SetUp() override
    {
        MainWindowOnServer::SetUp();
        if (! IsSkipped())
        {
            ASSERT_NE (maps.display, nullptr);
        }
    }

    /** Waits until `opened` is mapped, then expects it to have been mapped once only, at its
        content's size, centred on the main display with its frame, over the main window, and
        to be there now, for the server and for JUCE. */
    void expectShownOnceCentred (juce::ResizableWindow& opened, int width, int height)
    {
        const auto handle = nativeWindow (opened);
        ASSERT_TRUE (waitFor (
            [&]
            {
                maps.read();
                return ! maps.mapsOf (handle).isEmpty();
            }));
        syncWithServer();
        maps.read();

        const auto frame = maps.frameOf (handle);
        if (withWindowManager)
        {
            ASSERT_GT (frame.getTop(), 0) << "openbox gives the window a title bar";
        }
        const auto screen = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
        const auto outside = frame.addedTo (juce::Rectangle<int> (width, height)).withCentre (screen.getCentre());
        const auto inside = frame.subtractedFrom (outside);

        EXPECT_EQ (maps.mapsOf (handle).joinIntoString ("; "), outside.toString())
            << "mapped once, at its own size and place";
        EXPECT_EQ (maps.screenBoundsOf (handle).toString(), inside.toString()) << "where it is now";
        EXPECT_EQ (opened.getBounds().toString(), inside.toString()) << "where JUCE takes it to be";
        EXPECT_EQ (
            opened.getContentComponent()->getBounds().toString(), juce::Rectangle<int> (width, height).toString());

        const auto mainFrame = window->getPeer()->getFrameSizeIfPresent();
        const auto mainOutside = mainFrame ? mainFrame->addedTo (window->getBounds()) : window->getBounds();
        EXPECT_TRUE (mainOutside.contains (outside)) << "over the main window " << mainOutside.toString();
    }

    /** Escape, once `window` has the keys; then waits until `closed` holds. */
    void pressEscapeIn (juce::Component& window, const std::function<bool()>& closed)
    {
        ASSERT_TRUE (waitFor ([&window] { return window.getPeer()->isFocused(); })) << "the window has the keys";
        pressKey ("Escape");
        ASSERT_TRUE (waitFor (closed));
    }

    void eachOpeningIsAtItsSizeAndPlace()
    {
        const int aboutHeight = AboutView::heightFor ((int) acknowledgements().size(), false);
        for (int round = 0; round < 5; ++round)
        {
            SCOPED_TRACE ("round " + std::to_string (round));
            AboutWindow::show();
            ASSERT_NE (AboutWindow::instance, nullptr);
            expectShownOnceCentred (*AboutWindow::instance, AboutView::width, aboutHeight);
            if (HasFatalFailure())
                return;

            juce::Component::SafePointer<juce::DialogWindow> licence (AboutView::showLicence (
                acknowledgements()[(size_t) round % acknowledgements().size()], AboutWindow::instance.get()));
            ASSERT_NE (licence, nullptr);
            expectShownOnceCentred (*licence, 560, 460);
            if (HasFatalFailure())
                return;

            pressEscapeIn (*licence, [&licence] { return licence == nullptr; });
            pressEscapeIn (*AboutWindow::instance, [] { return AboutWindow::instance == nullptr; });
            if (HasFatalFailure())
                return;
        }
    }

    WindowMaps maps;
};

struct AboutAndLicenceWindows : TopLevelWindows
{
    AboutAndLicenceWindows()
        : TopLevelWindows (false)
    {
    }
};

/** The same under a window manager, which frames and places the windows in its own time. */
struct AboutAndLicenceWindowsUnderOpenbox : TopLevelWindows
{
    AboutAndLicenceWindowsUnderOpenbox()
        : TopLevelWindows (true)
    {
    }
};

TEST_F (AboutAndLicenceWindows, EachOpeningIsAtItsSizeAndPlace)
{
    eachOpeningIsAtItsSizeAndPlace();
}

// A window manager puts a new window into a frame that starts out in the display's corner, and
// moves the frame to the window's place after. JUCE read the window's place in between, and its
// first paint of the window sent that passing place out as the window's own. The test moves the
// window there and back as the window manager does, and the paint comes between the two reads.
TEST_F (AboutAndLicenceWindows, APlaceReadBackWhileTheWindowIsFramedIsNotSentOut)
{
    struct Row
    {
        const char* name;
        std::function<juce::ResizableWindow*()> open;
    };
    const Row rows[] = {
        { "about window",
            []
            {
                AboutWindow::show();
                return AboutWindow::instance.get();
            } },
        { "licence window", [] { return AboutView::showLicence (acknowledgements().front()); } },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        juce::Component::SafePointer<juce::ResizableWindow> opened (row.open());
        ASSERT_NE (opened, nullptr);
        const auto handle = nativeWindow (*opened);
        const auto place = opened->getBounds();

        XMoveWindow (maps.display, handle, 0, 0);
        XSync (maps.display, False);
        readWindowEvents();
        ASSERT_EQ (opened->getBounds().getPosition().toString(), "0, 0") << "the program read the passing place";
        XMoveWindow (maps.display, handle, place.getX(), place.getY());
        XSync (maps.display, False);
        opened->getPeer()->performAnyPendingRepaintsNow();
        syncWithServer();

        EXPECT_EQ (maps.screenBoundsOf (handle).toString(), place.toString());
        EXPECT_EQ (opened->getBounds().toString(), place.toString());
        opened->exitModalState (0);
        AboutWindow::instance.reset();
        ASSERT_TRUE (waitFor ([&opened] { return opened == nullptr; }));
    }
}

// A click on a row opened its licence inside the click's handler, and waiting there for the window
// manager's frame handled all the input that had come meanwhile: a second click on the row opened
// a second licence inside the first, and an Escape closed the about window, destroying the row
// whose handler was still running. The input now waits until the click has been handled, and
// does under a slow window manager what it does under a prompt one: the second click finds the
// licence open, and the Escape closes it.
TEST_F (AboutAndLicenceWindows, InputWhileTheLicenceIsFramedIsHandledAfterTheClickThatOpenedIt)
{
    for (const auto when : { FrameAnswers::Input::beforeTheAnswer, FrameAnswers::Input::afterTheAnswer })
    {
        SCOPED_TRACE (when == FrameAnswers::Input::beforeTheAnswer ? "slow window manager" : "prompt window manager");
        AboutWindow::show();
        juce::Component::SafePointer<AboutWindow> about (AboutWindow::instance.get());
        ASSERT_NE (about, nullptr);
        ASSERT_TRUE (waitFor ([&about] { return about->getPeer()->isFocused(); })) << "the about window has the keys";
        auto rows = childrenOfType<AboutView::AckRow> (*about);
        ASSERT_FALSE (rows.empty());
        juce::Component::SafePointer<AboutView::AckRow> row (rows.front());
        maps.read();
        const int mappedBefore = maps.mappedWindows();

        FrameAnswers windowManager (when,
            [] (Display* display)
            {
                // A second click where the pointer is, on the row, and Escape.
                XTestFakeButtonEvent (display, 1, True, CurrentTime);
                XTestFakeButtonEvent (display, 1, False, CurrentTime);
                const auto escape = XKeysymToKeycode (display, XK_Escape);
                XTestFakeKeyEvent (display, escape, True, CurrentTime);
                XTestFakeKeyEvent (display, escape, False, CurrentTime);
                XSync (display, False);
            });
        clickAt (row->getScreenBounds().getCentre());

        // The licence is mapped, then the Escape closes it.
        ASSERT_TRUE (waitFor (
            [&]
            {
                maps.read();
                return windowManager.answered() > 0 && maps.mappedWindows() > mappedBefore && licenceWindows().empty();
            }))
            << "licence windows open: " << licenceWindows().size();
        syncWithServer();
        maps.read();
        EXPECT_EQ (maps.mappedWindows() - mappedBefore, 1) << "one licence window opened";
        EXPECT_EQ (windowManager.answered(), 1);
        ASSERT_NE (about, nullptr) << "the about window is still open";
        EXPECT_TRUE (about->isVisible());
        EXPECT_NE (row, nullptr);
        AboutWindow::instance.reset();
    }
}

// JUCE mapped the about window at its smallest size in the display's corner while it was still
// being built; openbox framed it there, and the window kept that size and place now and then.
TEST_F (AboutAndLicenceWindowsUnderOpenbox, EachOpeningIsAtItsSizeAndPlace)
{
    eachOpeningIsAtItsSizeAndPlace();
}

} // namespace
} // namespace orvanthe
