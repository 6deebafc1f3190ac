// worker_pool.hpp - the threads that share the passes over large waveform records.
//
// One pool per process, started on first use with VQSCOPE_THREADS threads (the caller counts as
// one of them), or as many as the processor has for this process, at most kDefaultMaxThreads,
// when the setting is absent or not a whole number from 1 to kMaxThreads. With one thread
// nothing is started and every task runs on the caller.
//
// A child made by fork starts a pool of its own on first use (the parent's threads do not exist
// there); the threads are stopped and joined when the library is unloaded or the process exits.
#pragma once

#include <cstddef>

namespace vq::pool {

inline constexpr unsigned kMaxThreads = 256;
inline constexpr unsigned kDefaultMaxThreads = 8;

using Task = void (*)(void *context, std::size_t index);

// Runs task(context, i) for every i in [0, tasks) and returns when all have returned. Tasks run
// on the pool's threads and the caller, in no set order; when another thread's call holds the
// pool, or the pool has one thread, they all run on the caller.
void run(std::size_t tasks, Task task, void *context);

template <class F>
void run(std::size_t tasks, F &f) {
    run(tasks, [](void *context, std::size_t index) { (*static_cast<F *>(context))(index); }, &f);
}

// The pool's size, caller included; starts the pool.
unsigned threads();

// The size VQSCOPE_THREADS asks for (@p setting, may be null), or @p machine capped at
// kDefaultMaxThreads when it asks for nothing valid.
unsigned threads_for(const char *setting, unsigned machine);

}  // namespace vq::pool
