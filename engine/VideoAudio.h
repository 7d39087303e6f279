#pragma once

#include <juce_core/juce_core.h>

namespace orvanthe
{

/** True when the file name ends in one of the video formats whose sound the program imports:
    mp4, mov or m4v, in any case, however many dots precede it. Decides by the name alone.
    [[ any_thread ]] */
bool isVideoFile (const juce::File& file);

/** How long one extraction may run before it gives up: a broken or hostile video must not
    hold a worker for ever. Ample for hours of sound. */
inline constexpr double videoAudioTimeLimitSeconds = 600.0;

/** Writes the sound of `video` into a new ".m4a" file in `destFolder` (created when missing),
    named after the video, with a number added when the name is taken (clip.m4a, clip2.m4a, ...).
    Returns "" with `out` naming the new file, or a sentence for the user with `out` unchanged and
    no file left behind. Blocks until done, so call it on a worker. [[ any_thread ]]

    Done with FFmpeg's libraries. AAC and ALAC sound that starts with the movie is copied as it
    is; anything else is converted to AAC (stereo, or mono for mono sound). Sample 0 of the result
    is the movie's time zero (the container's start time): sound that starts later is preceded by
    silence and sound before it is cut, so the result stays in step with the picture. The name is
    claimed at once, so extractions running together never write the same file. Only regular
    files are opened: a named pipe would block beyond the reach of the time limit. Success means
    the written file opens through openMediaReader. */
juce::String extractVideoAudio (const juce::File& video, const juce::File& destFolder, juce::File& out,
                                double timeLimitSeconds = videoAudioTimeLimitSeconds);

} // namespace orvanthe
