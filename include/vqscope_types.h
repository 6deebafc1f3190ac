/** @file
 * vqscope_types.h - status codes, export macro and shared entry types of the vqscope driver.
 *
 * Included by every vqscope header; applications include <vqscope.h>.
 */
#ifndef VQSCOPE_TYPES_H
#define VQSCOPE_TYPES_H

#include <stdint.h>

#if defined(VQSCOPE_BUILDING)
#define VQSCOPE_API __attribute__((visibility("default"))) /**< marks what the library exports */
#else
#define VQSCOPE_API /**< marks what the library exports */
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Status codes. Zero or positive is success; every negative value not listed here comes
 * from the I/O library and is passed up unchanged. A null output pointer is refused with -220
 * before anything is sent, except where a parameter says null is allowed. */
#define VQSCOPE_SUCCESS 0 /**< success */
#define VQSCOPE_SIMULATED 1                 /**< vqscopeM_init opened a simulated instrument */
#define VQSCOPE_ERROR_OPEN (-1)             /**< not opened, too few cards, or no I/O library */
#define VQSCOPE_ERROR_OUT_OF_RANGE (-220)   /**< code or index outside its table, or a null output pointer */
#define VQSCOPE_ERROR_NO_KEYWORD (-902)     /**< keyword argument or reply matches no keyword */
#define VQSCOPE_ERROR_NO_MEMORY (-903)      /**< a working buffer could not be allocated */
/** Extension: vqscopeM_unlock_session on a session the calling thread does not hold. */
#define VQSCOPE_ERROR_NOT_LOCKED (-904)
/** Extension: the record or error queue is longer than the caller's capacity; its length was reported, nothing else written. */
#define VQSCOPE_ERROR_CAPACITY (-905)

/** Model code of the simulated instrument. */
#define VQSCOPE_MODEL_SIMULATED 0x12000000u

/** Caller-owned text buffers passed to the library must hold at least this many bytes;
 * replies are bounded to one byte less. */
#define VQSCOPE_TEXT_SIZE 256

/** One entry of an exported sample-rate table: 12 bytes, the rate directly after the class. */
#pragma pack(push, 4)
typedef struct vqscope_sample_rate_entry {
    int32_t rate_class; /**< 0 real time, 1 interleaved real time, 2 equivalent time, 3 top rate */
    double rate;        /**< samples per second */
} vqscope_sample_rate_entry;
#pragma pack(pop)

#ifdef __cplusplus
}
#endif
#endif
