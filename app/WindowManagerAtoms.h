#pragma once

namespace orvanthe
{

/* A window manager closes a window by asking its program (WM_DELETE_WINDOW among the window's
   WM_PROTOCOLS), and kills the program instead when the window names no such protocol. JUCE looks
   the protocols' atoms up once, as it connects to the X server, and only where some other client
   made them already: in a session whose window manager starts after the program (xinit, kiosk and
   bare X), the program's windows carried no WM_PROTOCOLS, and closing any of them ended the
   program without saving. */

/** Makes the atoms JUCE looks up only where they exist (the protocols, and the hints a window
    manager reads) on the X server, then has JUCE connect to it. Call before anything else uses the
    desktop; without a display it only leaves JUCE to find none. Message thread. */
void connectWithWindowManagerAtoms();

} // namespace orvanthe
