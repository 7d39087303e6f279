#pragma once

#include <juce_core/juce_core.h>

namespace orvanthe::test
{

/** Frames per second, size and key-frame distance of the index clip. */
inline constexpr int indexClipRate = 25;
inline constexpr int indexClipWidth = 128, indexClipHeight = 32;

/** A 128 × 32 clip at 25 frames per second, a key frame every second and reordered frames,
    whose frame n shows n in binary: eight bars of 16 px, bar b light when bit b of n is set.
    `extraArgs` go to the encoder (metadata, aspect). Empty file on failure. */
juce::File makeIndexClip (const juce::File& file, double seconds, const juce::StringArray& extraArgs = {});

/** The number an index-clip picture shows: `pixels` in JUCE's ARGB layout (B, G, R, A bytes),
    `width` × `height`, scaled from the clip's 128 × 32. */
int indexShown (const juce::uint8* pixels, int width, int height);

/** A sound file with cover art: `file`'s extension picks the container (m4a or mp3). */
juce::File makeSoundWithCover (const juce::File& file);

/** A 2 s movie at 25 frames per second whose picture is black but for a white flash at 1.0 s,
    and whose sound track begins 0.5 s into the movie (an edit list) with a 1 kHz beep 0.5 s later,
    so beep and flash sound and show together at 1.0 s. */
juce::File makeFlashAndBeep (const juce::File& file);

} // namespace orvanthe::test
