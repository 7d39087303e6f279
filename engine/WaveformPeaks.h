#pragma once

#include <vector>

namespace orvanthe
{

/** The overview of a whole track: binCount bins of its mono mix, each with the lowest and
    highest sample in it. Bin i covers frames [i·L/binCount, (i+1)·L/binCount) of a track of
    L frames. Minima are ≤ 0 and maxima ≥ 0 (both start at 0), all within [−1, 1]. Both
    vectors are empty for a track without frames. */
struct WaveformPeaks
{
    static constexpr int binCount = 4096;

    std::vector<float> minima;
    std::vector<float> maxima;
};

} // namespace orvanthe
