// buffer.hpp - the one way the waveform path allocates working memory: the temporary raw
// records of the read and the load, and the simulator's waveform buffers.
//
// allocate_buffer and release_buffer are defined alone in buffer.cpp, so that a test build can
// link its own definitions in their place (for example to make the n-th allocation fail).
// A replacement must hand out memory that std::free releases: the simulator's reset frees the
// waveform buffers with std::free.
#pragma once

#include <cstdint>

namespace vq {

// Memory for @p bytes (more than 0), or null when it cannot be had. Large requests are
// aligned to 2 MiB and offered huge pages, so a fresh multi-megabyte record does not pay a
// page fault per 4 KiB page.
void *allocate_buffer(std::uint64_t bytes);
// Releases what allocate_buffer returned (null is ignored).
void release_buffer(void *memory);

// A temporary record owned for the length of one call. A request of 0 bytes allocates
// nothing and is not a failure.
class Buffer {
public:
    explicit Buffer(std::uint64_t bytes)
        : data_(bytes != 0 ? allocate_buffer(bytes) : nullptr), ok_(bytes == 0 || data_ != nullptr) {}
    ~Buffer() { release_buffer(data_); }
    Buffer(const Buffer &) = delete;
    Buffer &operator=(const Buffer &) = delete;

    bool ok() const { return ok_; }
    void *data() const { return data_; }

private:
    void *data_;
    bool ok_;
};

}  // namespace vq
