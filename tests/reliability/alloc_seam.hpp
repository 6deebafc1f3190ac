// alloc_seam.hpp - control of the substitute allocation seam (alloc_seam.cpp).
#pragma once

namespace vqrel::alloc {

extern long calls;    // allocations asked for since the counter was last set to 0
extern long fail_at;  // this allocation (counted in `calls`) returns null; 0 = none fails
extern long live;     // buffers handed out and not yet released

}  // namespace vqrel::alloc
