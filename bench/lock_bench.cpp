// lock_bench.cpp - what the session lock costs an uncontended call: a simulated setter through
// the public function against its simulator twin called directly (the same work without the
// dispatch and the lock), and a bare lock and unlock of the session, interleaved in one process
// (median of 9 rounds). Built against a driver without session locks it prints the setter and
// twin figures only, for the before-and-after comparison.
#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "vqscope.h"
#include "vqscopesim.h"

namespace {

constexpr int kCalls = 2'000'000;
constexpr int kRounds = 9;
constexpr double kGoalNs = 50.0;

using LockFunction = int (*)(int, int *);

template <class F>
double ns_per_call(F &&call) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kCalls; ++i) call(i);
    const auto stop = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::nano>(stop - start).count() / kCalls;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main() {
    int handle = 0;
    if (vqscopeM_initialize("SIM VQ7312 VXI", 0, 0, &handle) != 1) {
        std::fprintf(stderr, "cannot open the simulated instrument\n");
        return 1;
    }
    // Looked up by name, so that the same program runs against a driver without them.
    auto lock = reinterpret_cast<LockFunction>(dlsym(RTLD_DEFAULT, "vqscopeM_lock_session"));
    auto unlock = reinterpret_cast<LockFunction>(dlsym(RTLD_DEFAULT, "vqscopeM_unlock_session"));

    std::vector<double> setter, twin, pair;
    volatile int sink = 0;
    for (int round = 0; round < kRounds; ++round) {
        setter.push_back(ns_per_call([&](int i) { sink = sink + vqscopeM_single_trigger_holdoff(handle, 1e-9 * (i & 1023)); }));
        twin.push_back(ns_per_call([&](int i) { sink = sink + vqscopesim_single_trigger_holdoff(1e-9 * (i & 1023)); }));
        if (lock && unlock)
            pair.push_back(ns_per_call([&](int) { sink = sink + lock(handle, nullptr) + unlock(handle, nullptr); }));
    }
    const double s = median(setter), t = median(twin);
    std::printf("simulated setter vqscopeM_single_trigger_holdoff: %6.1f ns per call\n", s);
    std::printf("its twin called directly:                         %6.1f ns per call\n", t);
    std::printf("dispatch and lock together:                       %6.1f ns per call\n", s - t);
    if (!pair.empty()) {
        const double p = median(pair);
        std::printf("session lock and unlock (public functions):       %6.1f ns per pair  (goal: under %.0f ns added per call) %s\n",
                    p, kGoalNs, p < kGoalNs ? "met" : "MISSED");
    } else {
        std::printf("this driver has no session lock\n");
    }
    vqscopeM_close(handle);
    return sink == -1;
}
