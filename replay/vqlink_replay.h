/* vqlink_replay.h - control interface of the replay I/O library libvqlink-replay.so.
 *
 * The replay library takes the place of libvqlink.so and answers every I/O call from a trace
 * recorded by the trace library (docs/trace-format.md). Without these functions it loads the
 * trace named by VQLINK_REPLAY_FILE at its first call (VQLINK_REPLAY_MODE=lenient for lenient
 * mode) and reports at exit; programs and bindings that replay several traces in one process
 * use these functions instead. The driver never calls them.
 */
#ifndef VQLINK_REPLAY_H
#define VQLINK_REPLAY_H

#include <stddef.h>

#include "vqlink.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Status of a call that does not match the trace, and of every later call on that handle. */
#define VQREPLAY_ERR_MISMATCH (-1101)
/* No usable trace is loaded, or the trace cannot give this call's result. */
#define VQREPLAY_ERR_TRACE (-1102)

/** Loads the trace at @p path in place of any loaded one; @p strict 1 for strict mode, 0 for
 *  lenient mode. Diagnostics go to the file named by @p report (appended), or to standard error
 *  when it is NULL or empty. 0 = loaded; VQREPLAY_ERR_TRACE with the reason in the diagnostics. */
VQLINK_API int vqreplay_load(const char *path, int strict, const char *report);
/** Reports the recorded calls never replayed and a summary line, then unloads the trace.
 *  Returns the number of failures: mismatched calls, plus unused recorded calls in strict mode. */
VQLINK_API int vqreplay_finish(void);
/** Mismatched calls since the trace was loaded (refused later calls not counted). */
VQLINK_API size_t vqreplay_mismatches(void);
/** Recorded calls not replayed yet. */
VQLINK_API size_t vqreplay_unused(void);
/** Copies the diagnostics written since the trace was loaded into @p out (capacity @p size,
 *  always terminated when size > 0) and returns their full length. Of a long run of them the
 *  first 1 MiB is kept, then the closing report; the report file has them all. */
VQLINK_API size_t vqreplay_diagnostics(char *out, size_t size);

#ifdef __cplusplus
}
#endif
#endif
