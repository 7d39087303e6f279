#pragma once

namespace orvanthe::ffmpeg
{

/** FFmpeg's libraries are opened when a file first needs them, not with the program: with the
    hundred-odd libraries they pull in they would add tens of milliseconds to every start, most of
    them spent before the window could show. Every FFmpeg function the program calls is a small
    forwarder of ours (model/FFmpegLibrary.cpp), declared by FFmpeg's own headers, so the compiler
    still checks each call against them; the library versions opened are those of the headers.

    Opens them once; whether they could all be opened. Callers of FFmpeg ask first (through
    `configureOnce`): a forwarder called without them ends the program, as a missing library at
    start-up did. [[ any_thread ]] */
bool loadLibraries();

} // namespace orvanthe::ffmpeg
