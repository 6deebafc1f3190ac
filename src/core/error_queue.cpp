// error_queue.cpp - the instrument's error queue read into an array the caller sized.
#include "core/dispatch.hpp"
#include "vqscope.h"

extern "C" {

// The queue's count is read once: it alone decides how many entries are taken, so an
// instrument that reports more than the caller holds is told apart before any entry is
// consumed, and a count that changes later cannot move the loop past the array.
VQSCOPE_API int vqscopeM_errors_sized(int handle, int capacity, int *count, int *codes) {
    if (count == nullptr || capacity < 0 || (codes == nullptr && capacity > 0)) return vq::kErrRange;
    const vq::Hold hold(handle);  // one lock over the count and every entry
    int queued = 0;
    int status = vqscopeM_error_count(handle, &queued);
    if (status < 0) return status;
    if (queued < 0) queued = 0;
    *count = queued;
    if (queued > capacity) return VQSCOPE_ERROR_CAPACITY;
    for (int i = 0; i < queued; ++i) {
        int code = 0;
        status = vqscopeM_error_next(handle, &code);
        if (status < 0) return status;
        codes[i] = code;
    }
    return status;
}

}  // extern "C"
