#pragma once

#include <functional>
#include <juce_audio_formats/juce_audio_formats.h>

namespace orvanthe
{

/** dest[i] = the sum over channels (channel 0 first) of source[ch][i] / channel count.
    Unclamped; dest must hold numFrames floats. */
void mixToMono (const juce::AudioBuffer<float>& source, int numFrames, float* dest);

/** How a walk of readMonoBlocks ended. */
enum class MonoReadEnd
{
    finished, // every frame was delivered
    readFailed, // a block read failed; the blocks before it were delivered
    stopped // shouldStop asked to stop before a block
};

/** Reads the whole of `reader` from frame 0 in blocks of blockSize frames (the last one
    shorter), with the reader's block read of all channels, and hands each block's mono
    mix (mixToMono) to `consume`. `shouldStop`, when set, is asked before every block.
    One buffer of blockSize frames per channel is the only memory it holds. */
MonoReadEnd readMonoBlocks (juce::AudioFormatReader& reader, int blockSize,
    const std::function<bool()>& shouldStop,
    const std::function<void (const float* mono, int numFrames)>& consume);

} // namespace orvanthe
