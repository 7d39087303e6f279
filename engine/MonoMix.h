#pragma once

#include <functional>
#include <juce_audio_formats/juce_audio_formats.h>

namespace orvanthe
{

/** dest[i] = (Σ over channels, channel 0 first, of source[ch][startFrame + i]) / channel count,
    unclamped. dest must hold numFrames floats. */
void mixToMono (const juce::AudioBuffer<float>& source, int startFrame, int numFrames, float* dest);

/** The lowest and highest value of what mixToMono would give for these frames, without
    storing the mix. */
juce::Range<float> monoRange (const juce::AudioBuffer<float>& source, int startFrame, int numFrames);

/** How a walk of readBlocks ended. */
enum class BlockReadEnd
{
    finished, // every frame was delivered
    readFailed, // a block read failed; the blocks before it were delivered
    stopped // shouldStop asked to stop before a block
};

/** Reads the whole of `reader` from frame 0 in blocks of blockSize frames (the last one
    shorter) with the reader's block read of all channels, and hands each block to
    `consume` (frames from index 0). `shouldStop`, when set, is asked before every block.
    One buffer of blockSize frames per channel is all the memory it holds. */
BlockReadEnd readBlocks (juce::AudioFormatReader& reader, int blockSize,
    const std::function<bool()>& shouldStop,
    const std::function<void (const juce::AudioBuffer<float>& block, int numFrames)>& consume);

} // namespace orvanthe
