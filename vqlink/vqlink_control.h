/* vqlink_control.h - control interface of the stand-in I/O library.
 *
 * Test programs register emulated instruments, script their replies, inspect the traffic
 * and inject faults. The driver never uses this header.
 */
#ifndef VQLINK_CONTROL_H
#define VQLINK_CONTROL_H

#include <stddef.h>
#include <stdint.h>

#include "vqlink.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Status codes of the stand-in itself. */
#define VQLINK_ERR_NO_INSTRUMENT (-1001) /* unknown resource or handle */
#define VQLINK_ERR_TIMEOUT (-1002)       /* no reply scripted for a receive */
#define VQLINK_ERR_PARSE (-1003)         /* reply does not fit the format */
#define VQLINK_ERR_ADDRESS (-1004)       /* block access outside the instrument memory */
#define VQLINK_ERR_NO_QUERY (-1005)      /* receive without a preceding query */

typedef struct vqlinkctl_config {
    uint32_t model;                /* model code reported by vqlink_model */
    uint16_t interface_type;       /* reported by vqlink_card */
    float revision;                /* reported by vqlink_instr_revision_query */
    uint32_t block_buffer_addr;    /* base address of the block buffer */
    uint32_t maximum_transfer_size;
    uint32_t upload_buffer_size;
    uint32_t download_buffer_size;
    uint32_t memory_size;          /* bytes of instrument memory from address 0 */
    int32_t timeout;               /* initial reply time-out setting */
} vqlinkctl_config;

/** A configuration with sensible defaults for @p model (4 MiB memory, 1 MiB transfers). */
VQLINK_API vqlinkctl_config vqlinkctl_default_config(uint32_t model);

/** Removes every registered instrument and all recorded state. */
VQLINK_API void vqlinkctl_reset(void);
/** Registers an emulated instrument under @p resource (enumerated in registration order). */
VQLINK_API int vqlinkctl_register(const char *resource, const vqlinkctl_config *config);
/** Makes vqlink_add fail for @p resource with @p status (0 clears). */
VQLINK_API int vqlinkctl_fail_add(const char *resource, int status);
/** Interface type passed to the last vqlink_add of @p resource, or -1 when never added. */
VQLINK_API int vqlinkctl_add_interface_type(const char *resource);
/** Handle of the last open of @p resource, or 0 when it is not open. */
VQLINK_API int vqlinkctl_handle(const char *resource);

/* ---- traffic ---- */
typedef enum vqlinkctl_kind {
    VQLINKCTL_SEND = 1,
    VQLINKCTL_RECEIVE,
    VQLINKCTL_STROUT,
    VQLINKCTL_BLKIN,
    VQLINKCTL_BLKOUT,
    VQLINKCTL_TMO_DISABLE,
    VQLINKCTL_TMO_ENABLE,
    VQLINKCTL_CLEAR,
    VQLINKCTL_ABORT,
    VQLINKCTL_REVISION,
    VQLINKCTL_REMOVE
} vqlinkctl_kind;

typedef struct vqlinkctl_event {
    vqlinkctl_kind kind;
    int flag;             /* send/receive flag */
    const char *format;   /* template of a send or receive */
    const char *text;     /* formatted command, the reply consumed, or strout/abort bytes */
    uint32_t length;      /* byte count of text (strout may hold NUL bytes) */
    uint32_t address;     /* block calls */
    uint32_t count;       /* block calls: bytes */
    int result;           /* status returned to the caller */
} vqlinkctl_event;

/** Number of status-returning operations recorded on @p handle since it was opened or cleared. */
VQLINK_API size_t vqlinkctl_event_count(int handle);
/** Event @p index of @p handle; pointers stay valid until the log is cleared. 0 = found. */
VQLINK_API int vqlinkctl_event_at(int handle, size_t index, vqlinkctl_event *event);
/** Forgets the recorded events of @p handle. */
VQLINK_API void vqlinkctl_clear_log(int handle);

/* ---- replies ---- */
/** Queues a reply text; queued replies are consumed first, in order. */
VQLINK_API int vqlinkctl_push_reply(int handle, const char *reply);
/** Fixed answer for a query whose formatted text equals @p query. */
VQLINK_API int vqlinkctl_set_answer(int handle, const char *query, const char *reply);
/** Responder consulted when neither a queued reply nor a fixed answer applies.
 *  It writes a reply for @p query into @p reply (capacity @p size) and returns 0, or
 *  returns non-zero for no reply (time-out). */
typedef int (*vqlinkctl_responder)(void *context, int handle, const char *query, char *reply,
                                   size_t size);
VQLINK_API int vqlinkctl_set_responder(int handle, vqlinkctl_responder responder, void *context);
/** Last resort: a responder that also sees the scanf format of the receive, so it can make up a
 *  reply that fits (used by sweeps over many functions). Same results as a responder. */
typedef int (*vqlinkctl_format_responder)(void *context, int handle, const char *query,
                                          const char *format, char *reply, size_t size);
VQLINK_API int vqlinkctl_set_format_responder(int handle, vqlinkctl_format_responder responder,
                                              void *context);
/** Number of queued replies not yet consumed. */
VQLINK_API size_t vqlinkctl_pending_replies(int handle);

/* ---- memory ---- */
/** Direct access to the instrument memory (bypasses the log). 0 = done. */
VQLINK_API int vqlinkctl_memory_write(int handle, uint32_t address, const void *data, uint32_t count);
VQLINK_API int vqlinkctl_memory_read(int handle, uint32_t address, void *data, uint32_t count);
/** Adds a zeroed address window [base, base + size) beside the memory (registers far above it);
 *  block calls and the memory functions reach it. 0 = done. */
VQLINK_API int vqlinkctl_memory_region(int handle, uint32_t base, uint32_t size);
/** Pointer to the instrument memory, for benchmarks and responders. */
VQLINK_API unsigned char *vqlinkctl_memory(int handle, uint32_t *size);

/* ---- time-out ---- */
VQLINK_API int32_t vqlinkctl_timeout(int handle);
/** 1 while the time-out is switched off by vqlink_tmo_disable. */
VQLINK_API int vqlinkctl_timeout_disabled(int handle);

/* ---- faults ---- */
/** The @p n-th status-returning operation from now (1 = the next one) fails with @p status
 *  without any effect. 0 clears. */
VQLINK_API int vqlinkctl_fail_nth(int handle, size_t n, int status);
/** Every send, strout or abort whose text contains @p substring fails with @p status.
 *  NULL clears. */
VQLINK_API int vqlinkctl_fail_matching(int handle, const char *substring, int status);
/** Number of status-returning operations performed on @p handle since it was opened
 *  (recorded events plus failed ones). */
VQLINK_API size_t vqlinkctl_operation_count(int handle);

#ifdef __cplusplus
}
#endif
#endif
