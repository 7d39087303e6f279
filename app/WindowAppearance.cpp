// JUCE's X11 window system (its connection and lock) is declared only with its X headers.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "app/WindowAppearance.h"

#include "app/WindowEventQueue.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <initializer_list>
#include <vector>

namespace orvanthe
{
namespace
{

bool darkVariant = false;

/** A connection of our own for everything that waits for the server's answer: a round trip on
    JUCE's connection would pull its pending events into Xlib's queue, where JUCE's loop does not
    look until the next event arrives (a closed menu stayed on screen). Window ids and atoms are the
    server's, so it reaches JUCE's windows too. Opened on first use and kept for the run; null
    without a display. */
Display* queries()
{
    static Display* connection = []
    {
        // JUCE's window system first: it must be the one to initialise Xlib's thread support.
        juce::Desktop::getInstance().getDisplays();
        return XOpenDisplay (nullptr);
    }();
    return connection;
}

/** JUCE's own connection, for requests about its windows: a window JUCE has just made may still
    wait in that connection's buffer, and a request sent on another connection could reach the
    server first and be refused. Only requests without an answer, then a flush, under JUCE's lock. */
template <typename Requests>
void sendOnJuceConnection (Requests&& requests)
{
    juce::XWindowSystemUtilities::ScopedXLock lock;
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    requests (display);
    XFlush (display);
}

Atom atom (const char* name)
{
    return XInternAtom (queries(), name, False);
}

::Window windowOf (juce::Component& component)
{
    if (queries() == nullptr)
        return 0;
    if (auto* peer = component.getPeer())
        return (::Window) (juce::pointer_sized_uint) peer->getNativeHandle();
    return 0;
}

std::vector<Atom> atomList (::Window window, const char* property)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    std::vector<Atom> atoms;
    if (XGetWindowProperty (
            queries(), window, atom (property), 0, 1024, False, XA_ATOM, &type, &format, &count, &remaining, &data)
            == Success
        && type == XA_ATOM && format == 32)
    {
        const auto* values = reinterpret_cast<const unsigned long*> (data);
        atoms.assign (values, values + count);
    }
    if (data != nullptr)
        XFree (data);
    return atoms;
}

bool contains (const std::vector<Atom>& atoms, Atom wanted)
{
    return std::find (atoms.begin(), atoms.end(), wanted) != atoms.end();
}

/** Whether a window manager runs and announces the EWMH feature `name`. */
bool windowManagerSupports (const char* name)
{
    const auto root = DefaultRootWindow (queries());
    Atom type = None;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    const bool hasWindowManager = XGetWindowProperty (queries(), root, atom ("_NET_SUPPORTING_WM_CHECK"), 0, 1, False,
                                      XA_WINDOW, &type, &format, &count, &remaining, &data)
            == Success
        && type == XA_WINDOW && count == 1;
    if (data != nullptr)
        XFree (data);
    return hasWindowManager && contains (atomList (root, "_NET_SUPPORTED"), atom (name));
}

bool hasFrameExtents (::Window window)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    const bool found = XGetWindowProperty (queries(), window, atom ("_NET_FRAME_EXTENTS"), 0, 4, False, XA_CARDINAL,
                           &type, &format, &count, &remaining, &data)
            == Success
        && type == XA_CARDINAL && count == 4;
    if (data != nullptr)
        XFree (data);
    return found;
}

/** A client message about `window` to the window manager, with up to five numbers. */
void tellWindowManager (::Window window, const char* message, std::initializer_list<long> data = {})
{
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = atom (message);
    event.xclient.format = 32;
    std::copy_n (data.begin(), std::min<size_t> (data.size(), 5), event.xclient.data.l);
    sendOnJuceConnection (
        [&event] (Display* display)
        {
            XSendEvent (
                display, DefaultRootWindow (display), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
        });
}

void setVariant (Display* display, ::Window window)
{
    const juce::String variant = darkVariant ? "dark" : "light";
    XChangeProperty (display, window, atom ("_GTK_THEME_VARIANT"), atom ("UTF8_STRING"), 8, PropModeReplace,
        reinterpret_cast<const unsigned char*> (variant.toRawUTF8()), (int) variant.getNumBytesAsUTF8());
}

} // namespace

void setAppAppearanceDark (bool dark)
{
    darkVariant = dark;
    if (queries() == nullptr)
        return;
    sendOnJuceConnection ([] (Display* display)
    {
        for (int i = 0; i < juce::ComponentPeer::getNumPeers(); ++i)
            if (auto* peer = juce::ComponentPeer::getPeer (i))
                setVariant (display, (::Window) (juce::pointer_sized_uint) peer->getNativeHandle());
    });
}

void applyAppAppearance (juce::Component& component)
{
    if (const auto window = windowOf (component))
        sendOnJuceConnection ([window] (Display* display) { setVariant (display, window); });
}

bool toggleNativeFullScreen (juce::Component& component)
{
    const auto window = windowOf (component);
    if (window == 0 || ! windowManagerSupports ("_NET_WM_STATE_FULLSCREEN"))
        return false;
    const long toggle = 2, fromAnApplication = 1;
    tellWindowManager (
        window, "_NET_WM_STATE", { toggle, (long) atom ("_NET_WM_STATE_FULLSCREEN"), 0, fromAnApplication });
    return true;
}

void awaitWindowFrame (juce::Component& component)
{
    const auto window = windowOf (component);
    if (window == 0 || ! windowManagerSupports ("_NET_REQUEST_FRAME_EXTENTS"))
        return;
    tellWindowManager (window, "_NET_REQUEST_FRAME_EXTENTS");
    for (int waited = 0; waited < 200 && ! hasFrameExtents (window); ++waited)
        juce::Thread::sleep (1);

    // JUCE takes the frame from the server's note of it, which waits in the event queue behind
    // whatever input came meanwhile (a slow window manager answers after clicks and keys), or
    // reads it when it moves the window. Handled here, that input would run inside the caller,
    // a click's handler, which it may destroy; moved there and back while not yet shown, the
    // window has its frame read now, and the input is left to the message loop.
    if (auto* peer = component.getPeer())
    {
        const auto known = peer->getFrameSizeIfPresent();
        if (! known || (known->getTopAndBottom() == 0 && known->getLeftAndRight() == 0))
        {
            const auto bounds = component.getBounds();
            component.setBounds (bounds.translated (1, 0));
            component.setBounds (bounds);
        }
    }
    // Reading the frame waited for the server's answer, which brought the events before it into
    // Xlib's queue, where the message loop does not look until more arrives.
    juce::MessageManager::callAsync (dispatchQueuedWindowEvents);
}

void showCentred (juce::TopLevelWindow& window)
{
    // The native window is made where the window was built, in the display's corner, and moved
    // once its frame is known: JUCE sends a place only when it changes, and this one then goes
    // with the frame taken off, so the window manager puts the frame, not the inside, there.
    window.addToDesktop();
    awaitWindowFrame (window);
    applyAppAppearance (window);
    if (const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
    {
        // None without a window manager.
        juce::BorderSize<int> frame;
        if (const auto* peer = window.getPeer())
            if (const auto known = peer->getFrameSizeIfPresent())
                frame = *known;
        window.setBounds (
            frame.subtractedFrom (frame.addedTo (window.getBounds()).withCentre (display->userArea.getCentre())));
    }
    window.setVisible (true);
    // JUCE sends the window's bounds once more when it makes the window's image, at its first
    // paint. Painted now, those are the bounds just set, not a place read back meanwhile while
    // the window manager puts its frame around the window (a new frame starts in the corner).
    if (auto* peer = window.getPeer())
        peer->performAnyPendingRepaintsNow();
}

bool isNativeFullScreen (juce::Component& component)
{
    const auto window = windowOf (component);
    return window != 0 && contains (atomList (window, "_NET_WM_STATE"), atom ("_NET_WM_STATE_FULLSCREEN"));
}

unsigned long compositingManagerWindow()
{
    auto* display = queries();
    if (display == nullptr)
        return 0;
    const auto selection = "_NET_WM_CM_S" + juce::String (DefaultScreen (display));
    return (unsigned long) XGetSelectionOwner (display, atom (selection.toRawUTF8()));
}

} // namespace orvanthe
