/*
 * Checks that mixing a span to mono and finding that span's range agree to the last bit, over
 * random audio of one to seven channels. The stored mix from mixToMono is the reference, and
 * monoRange must return its minimum and maximum.
 */
#include "engine/MonoMix.h"

#include <gtest/gtest.h>
#include <random>

namespace orvanthe
{
namespace
{

TEST (MonoMix, RangeMatchesTheStoredMixForEveryLayoutAndSpan)
{
    std::mt19937 random (7);
    std::uniform_real_distribution<float> noise (-1.5f, 1.5f);

    for (int channels : { 1, 2, 3, 5, 6, 7 })
    {
        // The spans below cover a single frame, odd starts and lengths, and the whole 10007-frame
        // buffer, so no block size can be assumed.
        juce::AudioBuffer<float> audio (channels, 10007);
        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < audio.getNumSamples(); ++i)
                audio.setSample (ch, i, noise (random));

        for (const auto& [start, count] :
            { std::pair { 0, 1 }, { 3, 5 }, { 1, 4096 }, { 5, 9001 }, { 0, 10007 } })
        {
            SCOPED_TRACE (
                juce::String (channels) + " channels, " + juce::String (start) + "+" + juce::String (count));
            std::vector<float> mono ((size_t) count);
            mixToMono (audio, start, count, mono.data());

            // Exact equality fixes the arithmetic: float sums depend on order, so the channels are
            // added from 0 upwards and divided once.
            float sumOfFirst = 0.0f;
            for (int ch = 0; ch < channels; ++ch)
                sumOfFirst += audio.getSample (ch, start);
            EXPECT_EQ (mono[0], sumOfFirst / (float) channels);

            const auto range = monoRange (audio, start, count);
            EXPECT_EQ (range.getStart(), *std::min_element (mono.begin(), mono.end()));
            EXPECT_EQ (range.getEnd(), *std::max_element (mono.begin(), mono.end()));
        }
    }
}

} // namespace
} // namespace orvanthe
