// alloc_seam.cpp - takes the place of the driver's allocation seam (src/data/buffer.cpp) in
// the allocation-failure test, which links the driver's static archive: counts every working
// buffer, can make the n-th allocation fail, and knows how many are still held.
#include <cstdint>
#include <cstdlib>

#include "data/buffer.hpp"
#include "reliability/alloc_seam.hpp"

namespace vqrel::alloc {

long calls = 0;
long fail_at = 0;
long live = 0;

}  // namespace vqrel::alloc

namespace vq {

void *allocate_buffer(std::uint64_t bytes) {
    long n = ++vqrel::alloc::calls;
    if (n == vqrel::alloc::fail_at || bytes == 0) return nullptr;
    void *memory = std::malloc(static_cast<std::size_t>(bytes));
    if (memory) ++vqrel::alloc::live;
    return memory;
}

void release_buffer(void *memory) {
    if (memory) --vqrel::alloc::live;
    std::free(memory);
}

}  // namespace vq
