// memory.hpp - what bounds the server's memory: one budget for every record in flight, a pool
// of record buffers reused across reads (a read then touches no fresh pages), and a watchdog
// that cancels streams a client has stopped reading.
#pragma once

#include <grpcpp/grpcpp.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace vqserver {

// Physical memory of this machine, in bytes (0 when it cannot be read).
std::uint64_t physical_memory();

// A count of bytes against a limit. Reservations are taken before anything is allocated.
class Budget {
public:
    explicit Budget(std::uint64_t limit) : limit_(limit) {}
    bool take(std::uint64_t bytes);
    void give(std::uint64_t bytes);
    std::uint64_t used() const;
    std::uint64_t limit() const { return limit_; }

private:
    const std::uint64_t limit_;
    mutable std::mutex lock_;
    std::uint64_t used_ = 0;
};

// Bytes of the budget held for as long as the object lives.
class Reservation {
public:
    Reservation() = default;
    Reservation(Budget *budget, std::uint64_t bytes) : budget_(budget), bytes_(bytes) {}
    Reservation(Reservation &&o) noexcept : budget_(o.budget_), bytes_(o.bytes_) { o.budget_ = nullptr; }
    Reservation &operator=(Reservation &&o) noexcept;
    Reservation(const Reservation &) = delete;
    Reservation &operator=(const Reservation &) = delete;
    ~Reservation() { reset(); }
    void reset();

private:
    Budget *budget_ = nullptr;
    std::uint64_t bytes_ = 0;
};

class BufferPool;

// A record buffer from the pool, given back when the object goes. Its bytes are whatever the
// last user left unless it was asked for zeroed.
class Buffer {
public:
    Buffer() = default;
    Buffer(Buffer &&o) noexcept : pool_(o.pool_), data_(o.data_), bytes_(o.bytes_) { o.data_ = nullptr; }
    Buffer &operator=(Buffer &&o) noexcept;
    Buffer(const Buffer &) = delete;
    Buffer &operator=(const Buffer &) = delete;
    ~Buffer() { reset(); }
    void reset();

    explicit operator bool() const { return data_ != nullptr; }
    double *doubles() const { return static_cast<double *>(data_); }
    unsigned char *bytes() const { return static_cast<unsigned char *>(data_); }
    std::size_t size() const { return bytes_; }

private:
    friend class BufferPool;
    BufferPool *pool_ = nullptr;
    void *data_ = nullptr;
    std::size_t bytes_ = 0;  // the buffer's capacity
};

// Buffers of records in flight. Every byte of them, in use or kept for the next read, counts
// against the budget; kept ones are freed when the budget needs their room or when they have
// been idle for the idle time.
class BufferPool {
public:
    BufferPool(Budget &budget, std::chrono::milliseconds idle) : budget_(budget), idle_(idle) {}
    ~BufferPool();
    BufferPool(const BufferPool &) = delete;
    BufferPool &operator=(const BufferPool &) = delete;

    // A buffer of at least @p bytes, or an empty one when the budget has no room for it.
    Buffer take(std::size_t bytes, bool zeroed);
    // Frees the buffers idle for longer than the idle time.
    void trim(std::chrono::steady_clock::time_point now);
    std::size_t kept() const;  // buffers waiting for their next use

private:
    friend class Buffer;
    struct Kept {
        void *data;
        std::size_t bytes;
        bool clean;  // all zero (fresh from calloc)
        std::chrono::steady_clock::time_point since;
    };
    void give(void *data, std::size_t bytes);
    void free_kept(std::vector<Kept> &out, std::size_t want);  // under lock_: frees room for @p want

    Budget &budget_;
    const std::chrono::milliseconds idle_;
    mutable std::mutex lock_;
    std::vector<Kept> kept_;
};

// Cancels a stream whose writes have made no progress for the stall time (a client that stopped
// reading), so that the memory it pins and its thread go.
class Watchdog {
public:
    Watchdog(std::chrono::milliseconds stall, std::function<void(std::chrono::steady_clock::time_point)> tick);
    ~Watchdog();
    Watchdog(const Watchdog &) = delete;
    Watchdog &operator=(const Watchdog &) = delete;

    struct Entry {
        grpc::ServerContextBase *ctx;
        std::chrono::steady_clock::time_point progress;
        bool cancelled = false;
    };
    // One stream under watch for as long as the object lives; progress() after every write.
    class Watch {
    public:
        Watch(Watchdog &dog, grpc::ServerContextBase *ctx);
        ~Watch();
        Watch(const Watch &) = delete;
        Watch &operator=(const Watch &) = delete;
        void progress();

    private:
        Watchdog &dog_;
        std::list<Entry>::iterator at_;
    };

private:
    void run();
    const std::chrono::milliseconds stall_;
    const std::function<void(std::chrono::steady_clock::time_point)> tick_;
    std::mutex lock_;
    std::condition_variable wake_;
    std::list<Entry> entries_;
    bool stop_ = false;
    std::thread thread_;
};

}  // namespace vqserver
