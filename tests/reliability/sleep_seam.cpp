// sleep_seam.cpp - the sweep binary's usleep: the fixed waits of the acquisition aggregate and
// the record upload are counted instead of slept, so sweeping them costs no wall-clock time.
// The driver reaches usleep through the dynamic linker, which finds this definition first.
// Left out of sanitizer builds that intercept usleep themselves (ThreadSanitizer).
#include <unistd.h>

#include <atomic>

#include "reliability/bench.hpp"

namespace {
std::atomic<unsigned long long> slept{0};
}

#ifndef VQREL_REAL_SLEEP
extern "C" int usleep(useconds_t microseconds) {
    slept += microseconds;
    return 0;
}
#endif

namespace vqrel {
unsigned long long slept_microseconds() { return slept.load(); }
}  // namespace vqrel
