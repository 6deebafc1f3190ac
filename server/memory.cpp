/*
 * Bounds record memory by charging bytes to a shared budget before allocating them. A Buffer taken
 * from the pool goes back to it on reset or destruction and stays charged while kept for reuse;
 * the charge ends when the pool frees the memory. The pool's lock may be held while the budget's
 * is taken, so the budget must never call back into the pool. A separate thread cancels stalled
 * streams and runs a periodic tick with its own lock released.
 */
#include "memory.hpp"

#include "log.hpp"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace vqserver {

std::uint64_t physical_memory() {
    // sysconf gives -1 for a value it cannot tell, hence the signed type and the test before the
    // casts.
    const long pages = sysconf(_SC_PHYS_PAGES), size = sysconf(_SC_PAGESIZE);
    return pages > 0 && size > 0 ? static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(size) : 0;
}

bool Budget::take(std::uint64_t bytes) {
    std::lock_guard<std::mutex> hold(lock_);
    // Since used_ never exceeds limit_, this subtraction cannot wrap, while used_ + bytes could.
    if (bytes > limit_ - used_) return false;
    used_ += bytes;
    return true;
}

void Budget::give(std::uint64_t bytes) {
    std::lock_guard<std::mutex> hold(lock_);
    used_ -= std::min(bytes, used_);
}

std::uint64_t Budget::used() const {
    std::lock_guard<std::mutex> hold(lock_);
    return used_;
}

Reservation &Reservation::operator=(Reservation &&o) noexcept {
    if (this != &o) {
        // Gives back the bytes already held; overwriting them would leave them charged for good.
        reset();
        budget_ = o.budget_;
        bytes_ = o.bytes_;
        o.budget_ = nullptr;
    }
    return *this;
}

void Reservation::reset() {
    if (budget_) budget_->give(bytes_);
    budget_ = nullptr;
}

Buffer &Buffer::operator=(Buffer &&o) noexcept {
    if (this != &o) {
        reset();
        pool_ = o.pool_;
        data_ = o.data_;
        bytes_ = o.bytes_;
        o.data_ = nullptr;
    }
    return *this;
}

void Buffer::reset() {
    // The budget is not touched here: the bytes stay charged while the pool keeps them.
    if (data_) pool_->give(data_, bytes_);
    data_ = nullptr;
}

BufferPool::~BufferPool() {
    for (const Kept &k : kept_) {
        std::free(k.data);
        budget_.give(k.bytes);
    }
}

// Takes buffers out of kept_ but neither frees nor uncharges them; the caller does both. With 60,
// 30 and 10 kept and 70 wanted, 60 and 30 go.
void BufferPool::free_kept(std::vector<Kept> &out, std::size_t want) {
    // The largest go first: fewest frees for the room wanted.
    std::sort(kept_.begin(), kept_.end(), [](const Kept &a, const Kept &b) { return a.bytes > b.bytes; });
    std::size_t freed = 0;
    while (!kept_.empty() && freed < want) {
        freed += kept_.front().bytes;
        out.push_back(kept_.front());
        kept_.erase(kept_.begin());
    }
}

Buffer BufferPool::take(std::size_t bytes, bool zeroed) {
    // A request for 0 bytes still gets a real block, so a null pointer can only mean failure.
    bytes = std::max<std::size_t>(bytes, sizeof(double));
    Buffer out;
    out.pool_ = this;
    std::vector<Kept> drop;
    {
        std::lock_guard<std::mutex> hold(lock_);
        // The smallest kept buffer that holds the record, unless it is more than twice its size
        // (a small read would otherwise keep a large buffer from a large one).
        auto best = kept_.end();
        // For 1000 bytes a kept 1500 qualifies (750 <= 1000), but 2500 does not (1250 > 1000).
        for (auto it = kept_.begin(); it != kept_.end(); ++it)
            if (it->bytes >= bytes && it->bytes / 2 <= bytes && (best == kept_.end() || it->bytes < best->bytes))
                best = it;
        if (best != kept_.end()) {
            out.data_ = best->data;
            // The full capacity, not the size asked for, so that the right charge is returned when
            // the block is freed.
            out.bytes_ = best->bytes;
            const bool clean = best->clean;
            kept_.erase(best);
            // Clears the requested bytes only; the rest of a larger buffer keeps old contents.
            if (zeroed && !clean) std::memset(out.data_, 0, bytes);
            return out;
        }
        if (!budget_.take(bytes)) {
            free_kept(drop, bytes);
            for (const Kept &k : drop) budget_.give(k.bytes);
            // Can still fail: the kept buffers may not have been enough, or another user of the
            // budget took the room first.
            if (!budget_.take(bytes)) {
                for (const Kept &k : drop) std::free(k.data);
                out.pool_ = nullptr;
                return out;
            }
        }
    }
    // Freed after the lock is released, so other readers do not wait for it.
    for (const Kept &k : drop) std::free(k.data);
    // calloc hands large blocks out as fresh zero pages without a pass to clear them.
    out.data_ = zeroed ? std::calloc(bytes, 1) : std::malloc(bytes);
    if (!out.data_) {
        budget_.give(bytes);
        out.pool_ = nullptr;
        return out;
    }
    out.bytes_ = bytes;
    return out;
}

void BufferPool::give(void *data, std::size_t bytes) {
    std::lock_guard<std::mutex> hold(lock_);
    kept_.push_back(Kept{data, bytes, false, std::chrono::steady_clock::now()});
}

void BufferPool::trim(std::chrono::steady_clock::time_point now) {
    std::vector<Kept> drop;
    {
        std::lock_guard<std::mutex> hold(lock_);
        // A buffer given back after now was read has a negative age and stays.
        auto idle = std::stable_partition(kept_.begin(), kept_.end(), [&](const Kept &k) { return now - k.since < idle_; });
        drop.assign(idle, kept_.end());
        kept_.erase(idle, kept_.end());
    }
    for (const Kept &k : drop) {
        std::free(k.data);
        budget_.give(k.bytes);
    }
}

std::size_t BufferPool::kept() const {
    std::lock_guard<std::mutex> hold(lock_);
    return kept_.size();
}

// thread_ is declared last, so the other members exist before run() starts.
Watchdog::Watchdog(std::chrono::milliseconds stall, std::function<void(std::chrono::steady_clock::time_point)> tick)
    : stall_(stall), tick_(std::move(tick)), thread_([this] { run(); }) {}

Watchdog::~Watchdog() {
    {
        std::lock_guard<std::mutex> hold(lock_);
        // Set under the lock, so run() cannot miss the wake-up between testing stop_ and waiting.
        stop_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void Watchdog::run() {
    // A quarter of the stall time between looks: a stalled stream goes within 1.25 stall times.
    const auto period = std::max(stall_ / 4, std::chrono::milliseconds(10));
    std::unique_lock<std::mutex> hold(lock_);
    while (!stop_) {
        wake_.wait_for(hold, period);
        const auto now = std::chrono::steady_clock::now();
        for (Entry &e : entries_)
            if (!e.cancelled && now - e.progress > stall_) {
                // The entry stays listed until its Watch goes, so this flag keeps the cancel and
                // log line to one per stream.
                e.cancelled = true;
                log_line("stream cancelled: its client read nothing for %lld ms", static_cast<long long>(stall_.count()));
                e.ctx->TryCancel();  // the blocked write returns false; the handler frees its buffers
            }
        if (tick_) {
            // Released so that streams can start, end and report progress while the tick runs.
            hold.unlock();
            tick_(now);
            hold.lock();
        }
    }
}

Watchdog::Watch::Watch(Watchdog &dog, grpc::ServerContextBase *ctx) : dog_(dog) {
    std::lock_guard<std::mutex> hold(dog_.lock_);
    // List iterators survive inserts and the removal of other entries, so at_ stays valid until
    // the destructor erases it.
    at_ = dog_.entries_.insert(dog_.entries_.end(), Entry{ctx, std::chrono::steady_clock::now()});
}

Watchdog::Watch::~Watch() {
    std::lock_guard<std::mutex> hold(dog_.lock_);
    dog_.entries_.erase(at_);
}

void Watchdog::Watch::progress() {
    std::lock_guard<std::mutex> hold(dog_.lock_);
    at_->progress = std::chrono::steady_clock::now();
}

}  // namespace vqserver
