// session.hpp - the locks that make the driver safe to call from several threads.
//
// Every public function that talks to an instrument holds that instrument's session lock from
// its first to its last I/O operation (vq::Instrument holds one; aggregates that only chain
// other public functions hold one with vq::Hold, so their steps cannot be split by another
// thread). The lock is recursive: the steps of an aggregate and the calls inside a caller's
// vqscopeM_lock_session take it again on the same thread.
//
// Hardware handles each have a session of their own, kept in a table from the open to the
// close, so calls on different hardware handles never wait for each other. Every simulated
// handle shares one lock, since they share one simulated instrument and its exported records.
#pragma once

#include <atomic>
#include <mutex>
#include <thread>

namespace vq {

// A mutex the owning thread may take again; it counts how often, so the owner can tell.
class SessionLock {
public:
    void lock() {
        const std::thread::id me = std::this_thread::get_id();
        // Only this thread can have stored its own id, so a relaxed read that sees it is exact.
        if (owner_.load(std::memory_order_relaxed) == me) {
            ++depth_;
            return;
        }
        mutex_.lock();
        owner_.store(me, std::memory_order_relaxed);
        depth_ = 1;
    }
    // Only for the owning thread.
    void unlock() {
        if (--depth_ == 0) {
            owner_.store(std::thread::id(), std::memory_order_relaxed);
            mutex_.unlock();
        }
    }
    bool held_here() const { return owner_.load(std::memory_order_relaxed) == std::this_thread::get_id(); }
    // How often the owning thread holds it (only meaningful for the owner).
    unsigned depth() const { return depth_; }
    // Drops the owner's holds but one, so that its next unlock frees the mutex.
    void keep_one() { depth_ = 1; }

private:
    std::mutex mutex_;
    std::atomic<std::thread::id> owner_{};
    unsigned depth_ = 0;  // written by the owner only
};

// One open hardware instrument: its lock, and whether it has been closed. A session outlives
// the table entry for as long as a call still holds a reference, so a call that waited on the
// lock of a handle being closed finds it closed instead of freed memory.
struct Session {
    SessionLock lock;
    bool closed = false;                 // read and written under the lock
    std::atomic<unsigned> references{1};  // the table's, and one per call that found it
};

// Holds the lock of @p handle's session for the life of the object: the simulator's lock for a
// simulated handle, the session's lock for a hardware handle the driver has opened, nothing for
// a handle it does not know (never opened, or closed: the I/O library answers those as before).
class Hold {
public:
    explicit Hold(int handle);
    // Holds nothing (a call refused before it needs the session).
    Hold() = default;
    ~Hold();
    Hold(const Hold &) = delete;
    Hold &operator=(const Hold &) = delete;

    bool holds() const { return lock_ != nullptr; }

private:
    friend int close_session(int handle, int (*remove)(int));
    SessionLock *lock_ = nullptr;
    Session *session_ = nullptr;  // a reference that keeps a hardware session alive while held
};

// The session of an opened hardware handle enters the table (a reopened handle number keeps
// the session it has).
void open_session(int handle);
// Closes a hardware handle: waits for the calls in progress on it, calls @p remove and, when
// that succeeds, takes the handle out of the table. Returns what @p remove returns. A handle
// the driver does not know goes to @p remove as it is.
int close_session(int handle, int (*remove)(int));

}  // namespace vq
