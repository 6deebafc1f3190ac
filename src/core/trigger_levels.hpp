// trigger_levels.hpp - which trigger sources have a level and a noise rejection of their own:
// the inputs (INP1-INP4) and the external input. The driver's commands and the simulator's
// records both ask here.
#pragma once

#include "vqscope_core.h"

namespace vq {

struct LevelSource {
    enum Kind { kInput, kExternal, kNone } kind;
    int input;  // 0 for INP1 .. 3 for INP4, with kInput
};

constexpr LevelSource level_source(int source) {
    if (source == VQSCOPE_TRIGGER_SOURCE_EXT) return {LevelSource::kExternal, 0};
    // Range test before the subtraction: any int may arrive here.
    if (source >= VQSCOPE_TRIGGER_SOURCE_INP1 && source <= VQSCOPE_TRIGGER_SOURCE_INP4)
        return {LevelSource::kInput, source - VQSCOPE_TRIGGER_SOURCE_INP1};
    return {LevelSource::kNone, 0};
}

}  // namespace vq
