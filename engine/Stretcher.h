#pragma once

// Time-stretching and transposition behind plain C-linkage functions, so that the audio engine
// never sees the stretching library's types (Rubber Band 3: real-time mode, finer engine, channels
// together, no threads of its own).
//
// Buffers are planar: one pointer per channel, each to float samples; counts are frames.
// A handle is not safe for concurrent use: the caller serialises every call on it. Only
// sstretch_create allocates; the wrapper allocates nothing in process, seek or flush.
//
// Timing. Rubber Band sounds an input frame only once it has seen some input beyond it, so the
// output trails the input by a lead. After sstretch_seek at read position P with playback rate r,
// the first `lead` output frames (lead = sstretch_output_latency() read right after the seek) are
// the history just before P, and output frame k (counted from the seek) carries source frame
//     P + (k - lead) * r
// within about one analysis hop (at most 1024 frames). Without history the lead is silence.

#ifdef __cplusplus
#define SSTRETCH_API extern "C"
#else
#define SSTRETCH_API
#endif

typedef struct sstretch_state* sstretch_handle;

// New stretcher for `channels` (1 or more) at `sampleRate` Hz; null when either is not positive.
// It starts as after sstretch_reset.
SSTRETCH_API sstretch_handle sstretch_create (int channels, double sampleRate);

// Frees the stretcher; a null handle is ignored.
SSTRETCH_API void sstretch_destroy (sstretch_handle handle);

// Drops all history and pending output; the transposition is kept. A process call that follows
// without a seek starts as if seeked with no history (its lead is silence).
SSTRETCH_API void sstretch_reset (sstretch_handle handle);

// Transposes by `semitones` (factor 2^(semitones / 12); 0 is exactly 1), also mid-stream. The
// tonality limit is accepted and has no effect: Rubber Band has no equivalent.
SSTRETCH_API void sstretch_set_transpose_semitones (sstretch_handle handle, float semitones, float tonalityLimitHz);

// Frames of history just before the read position that sstretch_seek wants: the stretcher's
// start pad plus the lead, for the current transposition and the faster of the last playback
// rate and 2. Handing fewer (down to none at the start of a track) is fine: the missing history
// counts as silence at the start of the lead. More is fine too: only the last frames are used.
SSTRETCH_API int sstretch_input_latency (sstretch_handle handle);

// Source frames by which the output trails the input right after a seek at `playbackRate` (the
// lead above, for the current transposition). Seeking with input that ends this far beyond the
// read position P starts the output at P itself: no output is spent on history that would only
// be dropped.
SSTRETCH_API int sstretch_seek_lead (sstretch_handle handle, double playbackRate);

// Output frames still owed for the input consumed so far (held in the FIFO and inside Rubber
// Band): what sstretch_flush has to deliver so that the last input is heard. Equals the lead right
// after a seek, 0 after a reset.
SSTRETCH_API int sstretch_output_latency (sstretch_handle handle);

// Restarts at a read position: drops everything as sstretch_reset, then primes with the last
// frames of `inputs` (`count` frames that end just before the read position) at `playbackRate`
// input frames per output frame. The next sstretch_process sounds from its first output frame
// (given history) and lines up as described above.
SSTRETCH_API void sstretch_seek (sstretch_handle handle, const float* const* inputs, int count, double playbackRate);

// Consumes exactly `inputCount` frames and writes exactly `outputCount` frames. The playback rate
// follows inputCount / outputCount (counts that differ from the current rate by the rounding of one
// frame keep it), and a slow correction keeps the output totals in step with the input. Output the
// stretcher cannot give yet is silence and stays owed; this happens only for a moment after a large
// change of rate or transposition without a seek.
SSTRETCH_API void sstretch_process (
    sstretch_handle handle, const float* const* inputs, int inputCount, float* const* outputs, int outputCount);

// Writes `count` frames: the output still owed first (see sstretch_output_latency), then silence.
// The stretcher stays usable; a seek or reset starts it afresh.
SSTRETCH_API void sstretch_flush (sstretch_handle handle, float* const* outputs, int count);
