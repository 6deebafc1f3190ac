// session.cpp - the session table, the simulator's lock, grouping calls and what a forked
// child starts with.
#include "core/session.hpp"

#include <pthread.h>

#include <shared_mutex>
#include <unordered_map>

#include "core/dispatch.hpp"
#include "vqscope_core.h"

namespace vq {

namespace {

struct Locks {
    SessionLock simulator;  // shared by every simulated handle
    std::shared_mutex table_lock;
    std::unordered_map<int, Session *> table;  // each entry holds a reference
    // A forked child starts over with fresh locks; the parent's, which threads that do not
    // exist in the child may hold, stay reachable here and are never touched again.
    Locks *abandoned = nullptr;
};

std::atomic<Locks *> current_locks{nullptr};

void start_over_in_child() {
    Locks *fresh = new Locks;
    fresh->abandoned = current_locks.load(std::memory_order_relaxed);
    current_locks.store(fresh, std::memory_order_release);
}

Locks &locks() {
    static const bool ready = [] {
        current_locks.store(new Locks, std::memory_order_release);
        pthread_atfork(nullptr, nullptr, start_over_in_child);
        return true;
    }();
    (void)ready;
    return *current_locks.load(std::memory_order_acquire);
}

void release(Session *s) {
    if (s && s->references.fetch_sub(1, std::memory_order_acq_rel) == 1) delete s;
}

// The session of @p handle with a reference for the caller (give it back with release), or null.
Session *find(Locks &l, int handle) {
    std::shared_lock<std::shared_mutex> g(l.table_lock);
    auto it = l.table.find(handle);
    if (it == l.table.end()) return nullptr;
    it->second->references.fetch_add(1, std::memory_order_relaxed);
    return it->second;
}

// Takes the lock of @p handle's session and returns it (with the session in @p session), or
// null for a hardware handle that is not open. A session found closed once its lock is won
// was closed while this call waited: the handle is looked up again, since a new open may
// have given the number to another instrument.
SessionLock *acquire(int handle, Session *&session) {
    Locks &l = locks();
    if (is_simulated_handle(handle)) {
        l.simulator.lock();
        return &l.simulator;
    }
    for (;;) {
        Session *s = find(l, handle);
        if (!s) return nullptr;
        s->lock.lock();
        if (!s->closed) {
            session = s;
            return &s->lock;
        }
        s->lock.unlock();
        release(s);
    }
}

}  // namespace

Hold::Hold(int handle) { lock_ = acquire(handle, session_); }

Hold::~Hold() {
    if (lock_) lock_->unlock();
    release(session_);
}

void open_session(int handle) {
    Locks &l = locks();
    std::unique_lock<std::shared_mutex> g(l.table_lock);
    Session *&slot = l.table[handle];
    if (!slot) slot = new Session;
}

int close_session(int handle, int (*remove)(int)) {
    Hold hold(handle);  // waits for the calls in progress on the handle
    const int status = remove(handle);
    if (status < 0 || !hold.session_) return status;
    hold.session_->closed = true;
    {
        Locks &l = locks();
        std::unique_lock<std::shared_mutex> g(l.table_lock);
        auto it = l.table.find(handle);
        if (it != l.table.end() && it->second == hold.session_) {
            l.table.erase(it);
            release(hold.session_);  // the table's reference; the hold still has its own
        }
    }
    // Locks the closing thread took with vqscopeM_lock_session end with the session.
    hold.lock_->keep_one();
    return status;
}

}  // namespace vq

extern "C" {

VQSCOPE_API int vqscopeM_lock_session(int handle, int *caller_has_lock) {
    if (caller_has_lock && *caller_has_lock) return vq::kOk;
    vq::Session *session = nullptr;
    if (!vq::acquire(handle, session)) return vq::kErrOpen;
    // The table keeps an open session alive while it is held: its close waits for the holder.
    vq::release(session);
    if (caller_has_lock) *caller_has_lock = 1;
    return vq::kOk;
}

VQSCOPE_API int vqscopeM_unlock_session(int handle, int *caller_has_lock) {
    if (caller_has_lock && !*caller_has_lock) return vq::kOk;
    vq::Locks &l = vq::locks();
    vq::SessionLock *lock = &l.simulator;
    vq::Session *session = nullptr;
    if (!vq::is_simulated_handle(handle)) {
        session = vq::find(l, handle);
        if (!session) return vq::kErrOpen;
        lock = &session->lock;
    }
    const bool held = lock->held_here();
    if (held) lock->unlock();
    vq::release(session);
    if (!held) return VQSCOPE_ERROR_NOT_LOCKED;
    if (caller_has_lock) *caller_has_lock = 0;
    return vq::kOk;
}

}  // extern "C"
