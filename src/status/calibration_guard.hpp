// calibration_guard.hpp - the two guard numbers the instrument requires with every calibration
// write. They are a key of the instrument, so they live in the build settings alone: the CMake
// cache variables VQSCOPE_CAL_GUARD_1 and VQSCOPE_CAL_GUARD_2 (which hold the defaults) reach
// this file as compile definitions of the same names.
#pragma once

#include <cstdint>

namespace vqcal {

#if !defined(VQSCOPE_CAL_GUARD_1) || !defined(VQSCOPE_CAL_GUARD_2)
#error "VQSCOPE_CAL_GUARD_1 and VQSCOPE_CAL_GUARD_2 come from the build settings"
#endif
inline constexpr long long kGuard1Setting = VQSCOPE_CAL_GUARD_1;
inline constexpr long long kGuard2Setting = VQSCOPE_CAL_GUARD_2;

static_assert(kGuard1Setting >= 0 && kGuard1Setting <= 0xFFFF, "VQSCOPE_CAL_GUARD_1 must be a 16-bit number");
static_assert(kGuard2Setting >= 0 && kGuard2Setting <= 0xFFFF, "VQSCOPE_CAL_GUARD_2 must be a 16-bit number");

// First guard: trigger zero and gain adjustments, gain adjustment, default, save.
inline constexpr uint16_t kGuard1 = static_cast<uint16_t>(kGuard1Setting);
// Second guard: range, input, external and reference-oscillator adjustments and the external
// and reference-oscillator defaults.
inline constexpr uint16_t kGuard2 = static_cast<uint16_t>(kGuard2Setting);

}  // namespace vqcal
