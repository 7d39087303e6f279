#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <juce_core/juce_core.h>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

namespace orvanthe
{

/** Room for the pyramid's arrays, which the build writes once, element by element. A vector
    grows into it without clearing it first, and arrays of a megabyte or more are asked for in
    huge pages: touching tens of megabytes page by page costs more than decoding the track. */
void* allocatePyramidArray (std::size_t bytes);
void releasePyramidArray (void* array, std::size_t bytes) noexcept;

template <typename T> struct PyramidAllocator
{
    using value_type = T;

    PyramidAllocator() = default;
    template <typename U> PyramidAllocator (const PyramidAllocator<U>&) noexcept { }

    T* allocate (std::size_t n) { return static_cast<T*> (allocatePyramidArray (n * sizeof (T))); }
    void deallocate (T* p, std::size_t n) noexcept { releasePyramidArray (p, n * sizeof (T)); }

    template <typename U> void construct (U* p) noexcept (std::is_nothrow_default_constructible_v<U>)
    {
        ::new (static_cast<void*> (p)) U;
    }

    template <typename U, typename... Args> void construct (U* p, Args&&... args)
    {
        ::new (static_cast<void*> (p)) U (std::forward<Args> (args)...);
    }

    template <typename U> bool operator== (const PyramidAllocator<U>&) const noexcept { return true; }
    template <typename U> bool operator!= (const PyramidAllocator<U>&) const noexcept { return false; }
};

/** The detailed waveform of one track: its mono mix as 16-bit samples, plus min/max levels
    of halving resolution, so that any zoom can be drawn from a level with about as many
    bins as pixels. Memory grows with the track: one int16 per frame (about 5.3 MB a
    minute at 44.1 kHz) and the levels an eighth of that again: about 715 MB for two hours
    at 44.1 kHz, 780 MB at 48 kHz.

    Built on a worker by `build` and never changed afterwards; it is handed to the message
    thread by shared pointer, so readers there need no lock. */
struct WaveformPyramid
{
    static constexpr int finestSamplesPerBin = 32;
    static constexpr int coarsestMaxBins = 1024;
    static constexpr int readBlockFrames = 65536;

    using Samples = std::vector<std::int16_t, PyramidAllocator<std::int16_t>>;

    struct Level
    {
        int samplesPerBin = finestSamplesPerBin;
        Samples minima;
        Samples maxima;
    };

    double sampleRate = 44100.0;
    Samples samples; // mono × 32767, truncated; −32767 … 32767
    std::vector<Level> levels; // finest first; the last is the first with ≤ 1024 bins

    /** Decodes the media file and builds its pyramid. `shouldCancel` is asked on the
        calling thread before every block of 65536 frames and before every level; when it
        answers true the build stops at once and gives nothing. Nothing, too, for media
        that cannot be opened, has no frames, fails in its first block, or does not fit in
        memory; a read failure later gives the pyramid of the part read so far.
        Blocking; meant for a worker. [[ any_thread ]] */
    static std::shared_ptr<const WaveformPyramid> build (
        const juce::File& media, const std::function<bool()>& shouldCancel);
};

} // namespace orvanthe
