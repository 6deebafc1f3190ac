// worker_pool.cpp - a persistent pool of threads for the passes over large waveform records.
//
// Threads are created with pthread so that a child of fork can simply forget them: they do not
// exist there, and a std::thread that is neither joined nor detached ends the program when it is
// destroyed. One call holds the pool at a time; a second, concurrent call does its work on its
// own thread rather than wait.
#include "data/worker_pool.hpp"

#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <new>
#include <vector>

namespace vq::pool {

namespace {

class Pool {
public:
    explicit Pool(unsigned threads) {
        workers_.reserve(threads - 1);
        for (unsigned i = 1; i < threads; ++i) {
            pthread_t t;
            if (pthread_create(&t, nullptr, &Pool::main, this) != 0) break;  // fewer threads, still correct
            workers_.push_back(t);
        }
    }

    ~Pool() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        for (pthread_t t : workers_) pthread_join(t, nullptr);
    }

    Pool(const Pool &) = delete;
    Pool &operator=(const Pool &) = delete;

    unsigned size() const { return static_cast<unsigned>(workers_.size()) + 1; }

    // Held for the whole of a call, so that fork and unloading wait for the call to end.
    std::mutex &job() { return job_; }

    // With job() held.
    void execute(std::size_t tasks, Task task, void *context) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            task_ = task;
            context_ = context;
            tasks_ = tasks;
            next_.store(0, std::memory_order_relaxed);
            busy_ = static_cast<unsigned>(workers_.size());
            ++generation_;
        }
        wake_.notify_all();
        drain(task, context, tasks);
        // Every worker must have left the call before its task and context go out of scope.
        std::unique_lock<std::mutex> lock(mutex_);
        done_.wait(lock, [this] { return busy_ == 0; });
    }

    Pool *next_abandoned = nullptr;

private:
    static void *main(void *self) {
        static_cast<Pool *>(self)->work();
        return nullptr;
    }

    void drain(Task task, void *context, std::size_t tasks) {
        for (std::size_t i; (i = next_.fetch_add(1, std::memory_order_relaxed)) < tasks;) task(context, i);
    }

    void work() {
        uint64_t seen = 0;
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            wake_.wait(lock, [&] { return stop_ || generation_ != seen; });
            if (stop_) return;
            seen = generation_;
            const Task task = task_;
            void *const context = context_;
            const std::size_t tasks = tasks_;
            lock.unlock();
            drain(task, context, tasks);
            lock.lock();
            if (--busy_ == 0) done_.notify_one();
        }
    }

    std::mutex job_;
    std::mutex mutex_;  // guards what follows, up to next_
    std::condition_variable wake_, done_;
    bool stop_ = false;
    uint64_t generation_ = 0;
    Task task_ = nullptr;
    void *context_ = nullptr;
    std::size_t tasks_ = 0;
    unsigned busy_ = 0;
    std::atomic<std::size_t> next_{0};
    std::vector<pthread_t> workers_;
};

// The process's pool. `state` guards the pointers and is held while a call takes the pool, so
// that the pool cannot be deleted between being found and being taken.
constinit std::mutex state;
constinit Pool *current = nullptr;
constinit bool single = false;       // the setting asked for one thread: no pool
constinit bool closed = false;       // unloading: no new pool
constinit bool fork_handled = false;
// Pools of a parent process, kept reachable in a child of fork where their threads are gone.
constinit Pool *abandoned = nullptr;

unsigned machine_threads() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) return static_cast<unsigned>(CPU_COUNT(&set));
    return 1;
}

// Nothing may hold the pool across fork: the child would inherit a half-done call.
void before_fork() {
    state.lock();
    if (current != nullptr) current->job().lock();
}

void after_fork_parent() {
    if (current != nullptr) current->job().unlock();
    state.unlock();
}

void after_fork_child() {
    if (current != nullptr) {
        current->next_abandoned = abandoned;
        abandoned = current;
        current = nullptr;
    }
    single = false;  // the child reads the setting again on first use
    state.unlock();
}

// With `state` held: the pool, started if need be; null for one thread.
Pool *pool_locked() {
    if (current != nullptr || single || closed) return current;
    if (!fork_handled) {
        if (pthread_atfork(before_fork, after_fork_parent, after_fork_child) != 0) {
            single = true;  // a pool that fork could break is worse than none
            return nullptr;
        }
        fork_handled = true;
    }
    const unsigned n = threads_for(std::getenv("VQSCOPE_THREADS"), machine_threads());
    if (n > 1) {
        current = new (std::nothrow) Pool(n);
        if (current != nullptr && current->size() == 1) {
            delete current;
            current = nullptr;
        }
    }
    single = current == nullptr;
    return current;
}

// Stops and joins the threads when the library is unloaded or the process exits.
__attribute__((destructor)) void stop_pool() {
    std::unique_lock<std::mutex> lock(state);
    closed = true;
    Pool *pool = current;
    current = nullptr;
    if (pool == nullptr) return;
    pool->job().lock();  // a call still running on another thread ends first
    pool->job().unlock();
    lock.unlock();
    delete pool;
}

}  // namespace

unsigned threads_for(const char *setting, unsigned machine) {
    if (setting != nullptr && *setting != '\0') {
        char *end = nullptr;
        const long n = std::strtol(setting, &end, 10);
        if (*end == '\0' && n >= 1 && n <= static_cast<long>(kMaxThreads)) return static_cast<unsigned>(n);
    }
    if (machine < 1) return 1;
    return machine < kDefaultMaxThreads ? machine : kDefaultMaxThreads;
}

unsigned threads() {
    std::lock_guard<std::mutex> lock(state);
    const Pool *pool = pool_locked();
    return pool != nullptr ? pool->size() : 1;
}

void run(std::size_t tasks, Task task, void *context) {
    if (tasks == 0) return;
    Pool *pool = nullptr;
    if (tasks > 1) {
        std::lock_guard<std::mutex> lock(state);
        pool = pool_locked();
        if (pool != nullptr && !pool->job().try_lock()) pool = nullptr;
    }
    if (pool == nullptr) {
        for (std::size_t i = 0; i < tasks; ++i) task(context, i);
        return;
    }
    pool->execute(tasks, task, context);
    pool->job().unlock();
}

}  // namespace vq::pool
