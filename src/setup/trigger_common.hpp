// trigger_common.hpp - pieces shared by the main and the B trigger: the slope coding and the
// source query.
#pragma once

#include "core/dispatch.hpp"
#include "vqscope_core.h"

namespace vqtrig {

// Sent: 1 is negative, every other value positive. Read back: "POS" 0, "NEG" 1; anything else
// is no slope.
inline constexpr vq::Keywords kSlopes{{{0, "POS"}, {1, "NEG"}}, "POS"};

// A trigger-source keyword reply converted to its code; the status is the conversion's
// (0, or -902 for a keyword that names no source).
inline int query_source(const vq::Instrument &ins, vq::QueryText query, int *source) {
    return ins.query_converted(query, vqscopeM_trigger_source_string_to_int, source);
}

}  // namespace vqtrig
