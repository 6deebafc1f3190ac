// vqlink_operations.hpp - the I/O library's operations as one table of function pointers.
//
// Everything that loads an implementation of libvqlink.so at run time (the driver, the trace
// library in front of the real one, the replay benchmark) resolves the same operations by name;
// this is the one list of them, so that an operation added to vqlink.h is added everywhere.
#pragma once

#include <dlfcn.h>

#include "vqlink.h"

namespace vqlink {

struct Operations {
    decltype(&::vqlink_add) add;
    decltype(&::vqlink_remove) remove;
    decltype(&::vqlink_model) model;
    decltype(&::vqlink_card) card;
    decltype(&::vqlink_send) send;
    decltype(&::vqlink_receive) receive;
    decltype(&::vqlink_strout) strout;
    decltype(&::vqlink_blkin) blkin;
    decltype(&::vqlink_blkout) blkout;
    decltype(&::vqlink_block_buffer_addr) block_buffer_addr;
    decltype(&::vqlink_maximum_transfer_size) maximum_transfer_size;
    decltype(&::vqlink_upload_buffer_size) upload_buffer_size;
    decltype(&::vqlink_download_buffer_size) download_buffer_size;
    decltype(&::vqlink_tmo_disable) tmo_disable;
    decltype(&::vqlink_tmo_enable) tmo_enable;
    decltype(&::vqlink_clear) clear;
    decltype(&::vqlink_abort) abort;
    decltype(&::vqlink_error_description) error_description;
    decltype(&::vqlink_instr_revision_query) instr_revision_query;
};

namespace detail {
template <class F>
bool resolve_one(void *library, const char *name, F &target) {
    void *symbol = dlsym(library, name);
    target = reinterpret_cast<F>(symbol);
    return symbol != nullptr;
}
}  // namespace detail

// Fills @p ops from the library open as @p library (a dlopen handle). False when any operation
// is missing; @p ops is then not to be used.
inline bool resolve(void *library, Operations &ops) {
    using detail::resolve_one;
    return resolve_one(library, "vqlink_add", ops.add) && resolve_one(library, "vqlink_remove", ops.remove) &&
           resolve_one(library, "vqlink_model", ops.model) && resolve_one(library, "vqlink_card", ops.card) &&
           resolve_one(library, "vqlink_send", ops.send) && resolve_one(library, "vqlink_receive", ops.receive) &&
           resolve_one(library, "vqlink_strout", ops.strout) && resolve_one(library, "vqlink_blkin", ops.blkin) &&
           resolve_one(library, "vqlink_blkout", ops.blkout) &&
           resolve_one(library, "vqlink_block_buffer_addr", ops.block_buffer_addr) &&
           resolve_one(library, "vqlink_maximum_transfer_size", ops.maximum_transfer_size) &&
           resolve_one(library, "vqlink_upload_buffer_size", ops.upload_buffer_size) &&
           resolve_one(library, "vqlink_download_buffer_size", ops.download_buffer_size) &&
           resolve_one(library, "vqlink_tmo_disable", ops.tmo_disable) &&
           resolve_one(library, "vqlink_tmo_enable", ops.tmo_enable) &&
           resolve_one(library, "vqlink_clear", ops.clear) && resolve_one(library, "vqlink_abort", ops.abort) &&
           resolve_one(library, "vqlink_error_description", ops.error_description) &&
           resolve_one(library, "vqlink_instr_revision_query", ops.instr_revision_query);
}

}  // namespace vqlink
