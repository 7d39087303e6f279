/*
 * Holds the fixed table of credited components that the about window turns into rows, one for each
 * entry and in the same order, so adding an entry also makes that window 34 px taller.
 */
#include "app/Acknowledgements.h"

#include "OrvantheResources.h"

namespace orvanthe
{

const std::vector<Acknowledgement>& acknowledgements()
{
    using namespace OrvantheRes;
    // Built at the first call and shared by later ones, so the returned reference stays good until
    // the program exits. The strings are copied in, while the licence texts are only pointed to,
    // each with its own size; the two must come from the same resource.
    static const std::vector<Acknowledgement> all {
        { "Rubber Band", "Time-stretching and pitch-shifting", "GPL-2.0+", LICENSErubberband_txt, LICENSErubberband_txtSize },
        { "JUCE", "Application framework, audio and graphics", "GPL-3.0 / ISC", LICENSEjuce_txt, LICENSEjuce_txtSize },
        { "TagLib", "Reads title and artist tags on import", "LGPL-2.1 / MPL-1.1", LICENSEtaglib_txt, LICENSEtaglib_txtSize },
        { "nlohmann/json", "The library file format", "MIT", LICENSEnlohmannjson_txt, LICENSEnlohmannjson_txtSize },
        { "FFmpeg", "Decodes audio and video, writes a video's sound", "LGPL-2.1+ / GPL-2+", LICENSEffmpeg_txt, LICENSEffmpeg_txtSize },
        { "PulseAudio", "Records what the computer plays", "LGPL-2.1+", LICENSEpulseaudio_txt, LICENSEpulseaudio_txtSize },
        { "GLib", "Trash, media keys and the single window", "LGPL-2.1+", LICENSEglib_txt, LICENSEglib_txtSize },
        { "libcurl", "Downloads for importing links", "curl", LICENSEcurl_txt, LICENSEcurl_txtSize },
        { "Xlib", "Full screen and the window's dark or light look", "MIT", LICENSExlib_txt, LICENSExlib_txtSize },
        { "JetBrains Mono", "Fallback typeface", "OFL-1.1", LICENSEjetbrainsmono_txt, LICENSEjetbrainsmono_txtSize },
        { "DejaVu Sans", "Symbols the typeface lacks", "Bitstream Vera", LICENSEdejavu_txt, LICENSEdejavu_txtSize },
    };
    return all;
}

} // namespace orvanthe
