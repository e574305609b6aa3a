/*
 * vt_capture_engine.h - C interface of the capture module (libVtSystemAudio.so).
 *
 * The host reaches the engine only through these entry points.
 *
 * Conventions for every entry:
 *  - Strings are NUL-terminated UTF-8; invalid sequences are read with U+FFFD.
 *  - `context` is opaque: the engine never dereferences it and hands it back as
 *    the first argument of every callback of that call or recording.
 *  - Callbacks must not be NULL: vt_screen_recorder_start and
 *    vt_system_audio_start refuse a NULL callback with VT_STATUS_FAILED (no log
 *    line), the listings then call nothing.
 *  - Every buffer passed to a callback (message text, level floats, JPEG bytes,
 *    device names, samples) is owned by the engine and valid only during that
 *    callback; copy what you keep.
 *  - Integer results: 0 success, negative failure (VT_STATUS_*).
 *  - No entry takes a lock. The host must not make two calls at the same time
 *    (serialise recorder entries under one mutex, system-audio entries under
 *    another) and must never call an entry from inside a callback: start and
 *    stop wait on the queue that delivers the callbacks.
 *  - No C++ exception ever leaves an entry.
 *
 * Threads of the callbacks:
 *  - VtRecorderEventCallback, VtRecorderLevelsCallback: the recorder's events
 *    queue "com.vantrel.recorder.events", one at a time, in the order raised.
 *  - VtRecorderPreviewCallback: the preview queue "com.vantrel.recorder.preview"
 *    (may run at the same time as an event callback).
 *  - VtSystemAudioSamplesCallback: the queue "com.vantrel.systemaudio.audio".
 *  - VtAudioInputDeviceCallback, VtWindowLayerCallback: synchronously on the
 *    calling thread, before the listing entry returns.
 *
 * After vt_screen_recorder_stop returns (or a start returns non-zero), no
 * callback of that recording comes any more and the host may free `context`.
 */
#ifndef VT_CAPTURE_ENGINE_H
#define VT_CAPTURE_ENGINE_H

#include <stddef.h>
#include <stdint.h>

#if defined(VT_CAPTURE_ENGINE_BUILD)
#define VT_CAPTURE_API __attribute__((visibility("default")))
#else
#define VT_CAPTURE_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Status codes (results of the int32 entries) ---- */
enum {
    VT_STATUS_OK = 0,
    /* NULL path, unknown source kind, NULL callback, or any failure without a
     * code of its own (content query, asset writer creation, capture stream). */
    VT_STATUS_FAILED = -1,
    VT_STATUS_USER_DECLINED = -2,    /* the user declined screen capture */
    VT_STATUS_SOURCE_NOT_FOUND = -3, /* display/window not found, or no content answer within 10 s */
    VT_STATUS_WRITER_FAILED = -4,    /* the movie writer refused an input or failed to start */
    VT_STATUS_ALREADY_ACTIVE = -5,   /* a recording is already active (checked before anything else) */
    VT_STATUS_LOW_DISK = -6          /* less than 524,288,000 bytes free on the recording volume */
};

/* ---- Source kinds (sourceKind of vt_screen_recorder_start) ---- */
enum {
    VT_SOURCE_DISPLAY = 0, /* sourceId is the display id */
    VT_SOURCE_WINDOW = 1   /* sourceId is the window number */
};

/* ---- Quality presets (qualityPreset); any other value records as balanced ---- */
enum { VT_QUALITY_SMALLER = 0, VT_QUALITY_BALANCED = 1, VT_QUALITY_SHARPER = 2 };

/* ---- Level sources (levels callback) ---- */
enum { VT_LEVEL_SOURCE_SYSTEM_AUDIO = 0 };

/* ---- Recorder event codes (eventCallback `code`) ----
 * Messages are "reason|detail" or empty:
 *  1 started, 4 finalized:  ""
 *  2 stoppedByOs:           "<stopReason>|<errorDomain>:<errorCode>"
 *                           stopReason: userStopped, userDeclined, osStoppedLowDisk, osStopped
 *  3 writerFailed:          "writerFailed|<errorDomain>:<errorCode>"
 *  5 micLost:               "<reason>|<detail>"; reason at start: unavailable, denied,
 *                           fallbackDefault; while recording: disconnected, runtimeError,
 *                           interrupted, stopped (each class at most once per recording)
 *  6 stalled:               "noSamples|lag=<seconds %.1f>s"
 *  7 lowDisk:               "systemLowSpace|atStart", "systemLowSpace|midRecording",
 *                           "atStart|<minutes>" or "midRecording|<minutes>"
 * A recording's first events: started, then at most one start-time micLost,
 * then at most one lowDisk. */
typedef enum RecorderEventCode {
    VT_EVENT_STARTED = 1,
    VT_EVENT_STOPPED_BY_OS = 2,
    VT_EVENT_WRITER_FAILED = 3,
    VT_EVENT_FINALIZED = 4,
    VT_EVENT_MIC_LOST = 5,
    VT_EVENT_STALLED = 6,
    VT_EVENT_LOW_DISK = 7
} RecorderEventCode;

/* ---- Callback types ---- */

/* message is never NULL (empty for started and finalized). */
typedef void (*VtRecorderEventCallback)(void* context, int32_t code, const char* message);

/* source is always VT_LEVEL_SOURCE_SYSTEM_AUDIO; 16 bands in 0..1. */
typedef void (*VtRecorderLevelsCallback)(void* context, int32_t source, const float* levels, intptr_t count);

/* One JPEG image and its pixel size. */
typedef void (*VtRecorderPreviewCallback)(void* context, const uint8_t* jpeg, intptr_t length, uint32_t width,
                                          uint32_t height);

/* Interleaved 2-channel 48 kHz float samples; count is the number of floats. */
typedef void (*VtSystemAudioSamplesCallback)(void* context, const float* samples, intptr_t count);

/* One audio input device: its unique id and its display name. */
typedef void (*VtAudioInputDeviceCallback)(void* context, const char* uniqueId, const char* name);

/* One on-screen window: its number and its stacking layer. */
typedef void (*VtWindowLayerCallback)(void* context, uint32_t windowNumber, int32_t layer);

/* ---- Screen recorder ---- */

/* Starts a display or window recording into a new movie file at outputPath
 * (created exclusively; an existing file or symlink there is an error) and
 * blocks until the capture runs or the start failed (tens of seconds at most).
 * captureSystemAudio: non-zero records the system-audio track.
 * micDeviceUid: NULL no microphone; "" the default input; otherwise a device's
 *   unique id (unknown ids fall back to the default and report micLost
 *   "fallbackDefault"). The microphone never makes the start fail.
 * Returns VT_STATUS_*. On 0 the `started` event follows on the events queue. */
VT_CAPTURE_API int32_t vt_screen_recorder_start(void* context, int32_t sourceKind, uint32_t sourceId,
                                                int32_t qualityPreset, int32_t captureSystemAudio,
                                                const char* micDeviceUid, const char* outputPath,
                                                VtRecorderEventCallback eventCallback,
                                                VtRecorderLevelsCallback levelsCallback,
                                                VtRecorderPreviewCallback previewCallback);

/* -1 when no recording is active, else pauses it and returns 0. */
VT_CAPTURE_API int32_t vt_screen_recorder_pause(void);

/* -1 when no recording is active, else resumes it and returns 0. */
VT_CAPTURE_API int32_t vt_screen_recorder_resume(void);

/* -1 when no recording is active, else switches preview frames on (non-zero)
 * or off (0) and returns 0. */
VT_CAPTURE_API int32_t vt_screen_recorder_set_preview_enabled(int32_t enabled);

/* 0.0 when no recording is active, else the pause-adjusted media time in ms. */
VT_CAPTURE_API double vt_screen_recorder_media_time_ms(void);

/* -1 when no recording is active. Otherwise finalises the recording (blocks
 * for at most about 29 s), delivers its pending events, disarms its callbacks,
 * empties the slot, writes the non-NULL outputs and returns 0.
 * outDurationMs: duration in ms; outSettled: 1 when the file was fully
 * written, else 0; outDroppedCounts: [video frames, system-audio buffers,
 * microphone buffers], never negative. A recording that the system or a
 * writer failure already ended stays active until this call, which then
 * returns the stored outcome. */
VT_CAPTURE_API int32_t vt_screen_recorder_stop(double* outDurationMs, int32_t* outSettled,
                                               uint64_t* outDroppedCounts /* [3] */);

/* ---- Files, devices, windows ---- */

/* Duration of a movie file in ms (with the fraction), or -1 for NULL, a file
 * that cannot be loaded as a QuickTime/ISO movie, or no answer within 10 s
 * (a FIFO or a stuck volume cannot hold the caller longer; the time-out is
 * logged with the file name only). */
VT_CAPTURE_API double vt_probe_recording_duration_ms(const char* path);

/* Calls callback once per audio input device, on the calling thread. */
VT_CAPTURE_API void vt_list_audio_input_devices(void* context, VtAudioInputDeviceCallback callback);

/* Calls callback once per on-screen window (desktop elements excluded), on the
 * calling thread. */
VT_CAPTURE_API void vt_list_window_layers(void* context, VtWindowLayerCallback callback);

/* ---- System-audio capture ---- */

/* 0 when the capture started or one already runs (the new context and callback
 * are then ignored); -1 when starting failed or did not finish within 10 s
 * (logged). A capture whose stream ended by itself counts as not running: the
 * next start replaces it. */
VT_CAPTURE_API int32_t vt_system_audio_start(void* context, VtSystemAudioSamplesCallback callback);

/* 1 while a started capture still streams, 0 when none was started or its
 * stream ended by itself (the sound server went away). */
VT_CAPTURE_API int32_t vt_system_audio_is_running(void);

/* Stops the capture and waits at most 5 s for it to end; no samples callback
 * runs after it returns. Does nothing when none was started. */
VT_CAPTURE_API void vt_system_audio_stop(void);

#ifdef __cplusplus
}
#endif

#endif /* VT_CAPTURE_ENGINE_H */
