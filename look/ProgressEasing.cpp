#include "look/ProgressEasing.h"

#include <algorithm>

namespace orvanthe
{

ProgressEasing ProgressEasing::next (double p) const
{
    if (p < 0.0)
        return { shown, peak, -1.0 };

    // A fall of more than 5 points is real (a new step began); a smaller one is noise.
    const bool fell = p < shown - 0.05;
    const double from = fell ? p : shown;
    const double highest = fell ? p : std::max (peak, p);
    // While behind the real value, 12 % of the gap; then a crawl towards 6 points above it.
    double moved
        = from + (from < highest ? (highest - from) * 0.12 : (std::min (highest + 0.06, 0.985) - from) * 0.006);
    if (p >= 1.0)
        moved += (1.0 - moved) * 0.25;
    return { moved, highest, std::clamp (moved, 0.0, 1.0) };
}

} // namespace orvanthe
