// buffer.cpp - the allocation seam of the waveform path (declared in buffer.hpp). Nothing else
// belongs in this file: a test build replaces it whole.
#include "data/buffer.hpp"

#include <sys/mman.h>

#include <cstddef>
#include <cstdlib>
#include <limits>

namespace vq {

namespace {

constexpr std::uint64_t kHugePage = 2u << 20;
// From two huge pages on, the rounding costs at most a third of the request.
constexpr std::uint64_t kHugeFrom = 2 * kHugePage;

}  // namespace

void *allocate_buffer(std::uint64_t bytes) {
    if (bytes == 0 || bytes > std::numeric_limits<std::size_t>::max() - kHugePage) return nullptr;
    if (bytes < kHugeFrom) return std::malloc(static_cast<std::size_t>(bytes));
    const std::size_t rounded = static_cast<std::size_t>((bytes + kHugePage - 1) / kHugePage * kHugePage);
    void *memory = std::aligned_alloc(static_cast<std::size_t>(kHugePage), rounded);
    // Only a hint: without transparent huge pages the memory is used as it is.
    if (memory != nullptr) madvise(memory, rounded, MADV_HUGEPAGE);
    return memory;
}

void release_buffer(void *memory) { std::free(memory); }

}  // namespace vq
