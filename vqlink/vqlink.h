/* vqlink.h - contract of the instrument I/O library libvqlink.so.
 *
 * The driver calls exactly these operations, resolved at run time with dlopen/dlsym.
 * A negative result is an error; zero or positive is success.
 */
#ifndef VQLINK_H
#define VQLINK_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(__GNUC__)
#define VQLINK_API __attribute__((visibility("default")))
#else
#define VQLINK_API
#endif

/** Adds the instrument named by @p resource; writes its handle. 0 = added. */
VQLINK_API int vqlink_add(const char *resource, uint16_t interface_type, int *handle);
/** Releases the instrument whose handle @p handle points to. */
VQLINK_API int vqlink_remove(int *handle);
/** Model code of an open handle (0 for an unknown handle). */
VQLINK_API uint32_t vqlink_model(int handle);
/** Writes the resource string and interface type of card @p index; non-zero = no such card. */
VQLINK_API int vqlink_card(char *resource, uint16_t *interface_type, int index);
/** Formats and sends one command; @p reply_flag is 1 for a query, 0 otherwise. */
VQLINK_API int vqlink_send(int handle, int reply_flag, const char *format, ...);
/** Reads one reply and parses it with the scanf-style @p format. */
VQLINK_API int vqlink_receive(int handle, int reply_flag, const char *format, ...);
/** Sends @p count bytes of @p text as they are. */
VQLINK_API int vqlink_strout(int handle, const char *text, uint32_t count);
/** Reads @p count bytes from instrument address @p address. */
VQLINK_API int vqlink_blkin(int handle, uint32_t address, uint32_t count, void *destination);
/** Writes @p count bytes to instrument address @p address. */
VQLINK_API int vqlink_blkout(int handle, uint32_t address, uint32_t count, const void *source);
/** Base address of the instrument's block buffer. */
VQLINK_API uint32_t vqlink_block_buffer_addr(int handle);
/** Largest byte count of one block call. */
VQLINK_API uint32_t vqlink_maximum_transfer_size(int handle);
/** Upload buffer size in bytes. */
VQLINK_API uint32_t vqlink_upload_buffer_size(int handle);
/** Download buffer size in bytes. */
VQLINK_API uint32_t vqlink_download_buffer_size(int handle);
/** Switches the reply time-out off, storing the previous setting in @p saved. */
VQLINK_API int vqlink_tmo_disable(int handle, int32_t *saved);
/** Restores a time-out setting saved by vqlink_tmo_disable. */
VQLINK_API int vqlink_tmo_enable(int handle, int32_t saved);
/** Device clear. */
VQLINK_API int vqlink_clear(int handle);
/** Aborts the instrument's operation; @p command is "ABOR". */
VQLINK_API int vqlink_abort(int handle, const char *command);
/** Describes an error; the result is handed back unchanged by the driver. */
VQLINK_API int vqlink_error_description(int32_t first, int32_t second);
/** Instrument firmware revision. */
VQLINK_API int vqlink_instr_revision_query(int handle, float *revision);

#ifdef __cplusplus
}
#endif
#endif
