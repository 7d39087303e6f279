#include "engine/Stretcher.h"

#include <algorithm>
#include <memory>
#include <vector>

// Placeholder until the Rubber Band wrapper lands: keeps the interface linkable and outputs
// silence of the promised length.
struct sstretch_state
{
    int channels = 0;
    double sampleRate = 0;
};

extern "C" {

sstretch_handle sstretch_create (int channels, double sampleRate)
{
    if (channels < 1 || ! (sampleRate > 0))
        return nullptr;

    auto state = std::make_unique<sstretch_state>();
    state->channels = channels;
    state->sampleRate = sampleRate;
    return state.release();
}

void sstretch_destroy (sstretch_handle handle)
{
    std::unique_ptr<sstretch_state> owned (handle);
}

void sstretch_reset (sstretch_handle) {}

void sstretch_set_transpose_semitones (sstretch_handle, float, float) {}

int sstretch_input_latency (sstretch_handle) { return 0; }

int sstretch_output_latency (sstretch_handle) { return 0; }

void sstretch_seek (sstretch_handle, const float* const*, int, double) {}

void sstretch_process (sstretch_handle handle, const float* const*, int, float* const* outputs, int outputCount)
{
    for (int c = 0; c < handle->channels; ++c)
        std::fill (outputs[c], outputs[c] + std::max (0, outputCount), 0.0f);
}

void sstretch_flush (sstretch_handle handle, float* const* outputs, int count)
{
    sstretch_process (handle, nullptr, 0, outputs, count);
}

} // extern "C"
