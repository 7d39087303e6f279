#pragma once

// Time-stretching and transposition behind plain C-linkage functions, so that the audio engine
// never sees the stretching library's types (Rubber Band 3, real-time mode, finer engine).
//
// Buffers are planar: one pointer per channel, each to float samples; counts are frames.
// A handle is not safe for concurrent use: the caller serialises every call on it.
// Nothing here allocates except sstretch_create; process, seek and flush are real-time safe.

#ifdef __cplusplus
extern "C" {
#endif

typedef struct sstretch_state* sstretch_handle;

// New stretcher for `channels` (1 or more) at `sampleRate` Hz; null when either is not positive
// or the library cannot be set up. Until the first seek it behaves as if seeked with no history.
sstretch_handle sstretch_create (int channels, double sampleRate);

// Frees the stretcher; a null handle is ignored.
void sstretch_destroy (sstretch_handle handle);

// Drops all history and pending output, as after creation (the transposition is kept).
void sstretch_reset (sstretch_handle handle);

// Transposes by `semitones` (factor 2^(semitones / 12); 0 is exactly 1). The tonality limit is
// accepted for compatibility and has no effect: Rubber Band has no equivalent.
void sstretch_set_transpose_semitones (sstretch_handle handle, float semitones, float tonalityLimitHz);

// Frames of source that sstretch_seek wants: the history just before the read position that the
// stretcher analyses before it can sound that position. Handing fewer (down to none, at the start
// of a track) is fine: the missing history counts as silence.
int sstretch_input_latency (sstretch_handle handle);

// Output frames still owed for input already consumed: what sstretch_flush must drain after the
// last sstretch_process so that the end of the source is heard. 0 right after a reset or seek.
int sstretch_output_latency (sstretch_handle handle);

// Restarts the stretcher at a read position: drops everything (as sstretch_reset), then takes
// `count` frames of the source that lie just before that position (normally
// sstretch_input_latency frames) as history, at `playbackRate` input frames per output frame.
// The next sstretch_process sounds from its first output frame, and its output frame k carries
// the source at read position + k × playbackRate, within one hop of the analysis.
void sstretch_seek (sstretch_handle handle, const float* const* inputs, int count, double playbackRate);

// Consumes exactly `inputCount` frames and writes exactly `outputCount` frames; their ratio is the
// stretch of this call. A call with too little input for its output owes the rest (see
// sstretch_output_latency) and pads the shortfall with silence.
void sstretch_process (sstretch_handle handle, const float* const* inputs, int inputCount,
                       float* const* outputs, int outputCount);

// Writes `count` frames of the output still held inside the stretcher, silence beyond it.
void sstretch_flush (sstretch_handle handle, float* const* outputs, int count);

#ifdef __cplusplus
}
#endif
