// address_space_cap.hpp - caps the process address space for the lifetime of the object, a
// little above what the process uses now, so that a large allocation fails for certain.
#pragma once

#include <sys/resource.h>
#include <unistd.h>

#include <fstream>

namespace vqtest {

// Allocation failures cannot be forced any other way through the public calls. The sanitizers'
// allocators do not return null, so tests using this skip themselves there.
class AddressSpaceCap {
public:
    // Leaves @p headroom bytes above the current size; enough by default for the test's own
    // small allocations, far below a record of gigabytes.
    explicit AddressSpaceCap(unsigned long headroom = 512ul << 20) {
        getrlimit(RLIMIT_AS, &saved_);
        std::ifstream statm("/proc/self/statm");
        unsigned long pages = 0;
        statm >> pages;
        rlimit cap = saved_;
        cap.rlim_cur = pages * static_cast<unsigned long>(sysconf(_SC_PAGESIZE)) + headroom;
        ok_ = pages != 0 && cap.rlim_cur <= saved_.rlim_max && setrlimit(RLIMIT_AS, &cap) == 0;
    }
    ~AddressSpaceCap() { setrlimit(RLIMIT_AS, &saved_); }
    AddressSpaceCap(const AddressSpaceCap &) = delete;
    AddressSpaceCap &operator=(const AddressSpaceCap &) = delete;

    // False when the cap could not be set; the test must not go on to expect a failure then.
    bool ok() const { return ok_; }

private:
    rlimit saved_{};
    bool ok_ = false;
};

}  // namespace vqtest
