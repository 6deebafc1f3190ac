// status_text.cpp - the text of a status code: the driver's own codes by their meaning, every
// other code named as the I/O library's. The binding's messages start from these texts.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/dispatch.hpp"
#include "vqscope_core.h"

namespace {

struct StatusText {
    int status;
    const char *text;
};

// The codes the driver returns of its own accord; each text says what the code means.
constexpr StatusText kDriverTexts[] = {
    {VQSCOPE_SUCCESS, "success"},
    {VQSCOPE_SIMULATED, "vqscopeM_init opened a simulated instrument"},
    {VQSCOPE_ERROR_OPEN, "not opened, too few cards, or no I/O library"},
    {VQSCOPE_ERROR_OUT_OF_RANGE, "code or index outside its table, or a null output pointer"},
    {VQSCOPE_ERROR_NO_KEYWORD, "keyword argument or reply matches no keyword"},
    {VQSCOPE_ERROR_NO_MEMORY, "a working buffer could not be allocated"},
    {VQSCOPE_ERROR_NOT_LOCKED, "vqscopeM_unlock_session on a session the calling thread does not hold"},
    {VQSCOPE_ERROR_CAPACITY,
     "the record or error queue is longer than the caller's capacity; its length was reported, "
     "nothing else written"},
};

const char *driver_text(int status) {
    for (const StatusText &row : kDriverTexts)
        if (row.status == status) return row.text;
    return nullptr;
}

}  // namespace

extern "C" {

// The I/O library's operations hand back codes but no texts of theirs, so a code that is not
// the driver's is named as the library's with its number; a positive one is a warning the
// library passed up with a call that completed.
VQSCOPE_API int vqscopeM_status_text(int status, char *buffer, int size) {
    if (buffer == nullptr || size < 1) return vq::kErrRange;
    char text[vq::kTextSize];
    if (const char *known = driver_text(status))
        std::snprintf(text, sizeof text, "%s", known);
    else if (status < 0)
        std::snprintf(text, sizeof text, "I/O library status %d", status);
    else
        std::snprintf(text, sizeof text, "I/O library status %d: completed with a warning, the request may not "
                      "have been carried out", status);
    // Cut to the caller's room, always terminated.
    const std::size_t room = static_cast<std::size_t>(size) - 1;
    const std::size_t n = std::min(std::strlen(text), room);
    std::memcpy(buffer, text, n);
    buffer[n] = '\0';
    return vq::kOk;
}

}  // extern "C"
