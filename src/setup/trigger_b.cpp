// trigger_b.cpp - the second (B) trigger, the video, pattern and pulse-width triggers, and the
// aggregates that set a whole trigger mode in a fixed order.
#include <cstdint>

#include "core/dispatch.hpp"
#include "setup/trigger_common.hpp"
#include "vqscope_trigger.h"
#include "vqscopesim.h"

namespace {

// Every value outside this table is sent as "PAL".
constexpr vq::Keywords kVideoStandards{{{0, "PAL"}, {1, "NTSC"}, {2, "SEC"}}, "PAL"};

}  // namespace

extern "C" {

// ---- B trigger ----

VQSCOPE_API int vqscopeM_single_trigger_b_enable(int handle, int state) {
    // Switches the B trigger without touching its source, slope or level. The state is passed on
    // unchanged: 1 gives TRIG:B 1, and a 2 would be sent as 2, not reduced to 1.
    vq::Instrument ins(handle);
    if (ins.simulated()) return ins.twin(vqscopesim_single_trigger_b_enable, state);
    return ins.send("TRIG:B %d", state);
}

// The instrument replies unsigned: read as such, then hand it over as the int of the interface.
VQSCOPE_API int vqscopeM_single_trigger_b_state_query(int handle, int *state) {
    vq::Instrument ins(handle, state);
    if (ins.simulated()) return ins.twin(vqscopesim_single_trigger_b_state_query, state);
    uint32_t value = 0;
    int status = ins.query("TRIG:B?", "%u", &value);
    if (status >= 0) *state = static_cast<int>(value);
    return status;
}

// Follows the main trigger's source setter step for step but writes to the TRIG:B node, so the two
// triggers can use different sources. Both convert with vq::trigger_source_name and so accept the
// same codes.
VQSCOPE_API int vqscopeM_single_trigger_b_source(int handle, int source) {
    vq::Instrument ins(handle);
    vq::Name name;
    int status = vq::trigger_source_name(source, name);  // before the simulator: -220 everywhere
    if (status < 0) return status;
    // The simulator receives the numeric code; the converted name is used only in the command to a
    // real instrument.
    if (ins.simulated()) return ins.twin(vqscopesim_single_trigger_b_source, source);
    return ins.send("TRIG:B:SOUR %s", name);
}

VQSCOPE_API int vqscopeM_single_trigger_b_source_query(int handle, int *source) {
    vq::Instrument ins(handle, source);
    if (ins.simulated()) return ins.twin(vqscopesim_single_trigger_b_source_query, source);
    return vqtrig::query_source(ins, "TRIG:B:SOUR?", source);
}

VQSCOPE_API int vqscopeM_single_trigger_b_slope(int handle, int slope) {
    vq::Instrument ins(handle);
    if (ins.simulated()) return ins.twin(vqscopesim_single_trigger_b_slope, slope);
    // The slope coding is shared with the main trigger: 1 gives TRIG:B:SLOP NEG and 0 gives POS.
    // An unlisted value such as 7 also gives POS, with no error.
    return ins.send("TRIG:B:SLOP %s", vqtrig::kSlopes.word(slope));
}

VQSCOPE_API int vqscopeM_single_trigger_b_slope_query(int handle, int *slope) {
    vq::Instrument ins(handle, slope);
    if (ins.simulated()) return ins.twin(vqscopesim_single_trigger_b_slope_query, slope);
    return ins.query_keyword("TRIG:B:SLOP?", vqtrig::kSlopes, slope);
}

VQSCOPE_API int vqscopeM_trigger_b_event_count(int handle, int count) {
    vq::Instrument ins(handle);
    if (ins.simulated()) return ins.twin(vqscopesim_trigger_b_event_count, count);
    // This is a counter of its own, apart from the main trigger's TRIG:ECO, so setting one sends
    // nothing to the other.
    return ins.send("TRIG:B:ECO %d", count);
}

VQSCOPE_API int vqscopeM_trigger_b_event_count_query(int handle, int *count) {
    vq::Instrument ins(handle, count);
    if (ins.simulated()) return ins.twin(vqscopesim_trigger_b_event_count_query, count);
    return ins.query("TRIG:B:ECO?", "%d", count);
}

VQSCOPE_API int vqscopeM_trigger_b_holdoff(int handle, double holdoff) {
    vq::Instrument ins(handle);
    if (ins.simulated()) return ins.twin(vqscopesim_trigger_b_holdoff, holdoff);
    // Written to the TRIG:B node, so the main trigger's TRIG:HOLD is not changed. The B aggregate
    // does not include this setting or the event count; both need their own calls.
    return ins.send("TRIG:B:HOLD %lg", holdoff);
}

VQSCOPE_API int vqscopeM_trigger_b_holdoff_query(int handle, double *holdoff) {
    vq::Instrument ins(handle, holdoff);
    if (ins.simulated()) return ins.twin(vqscopesim_trigger_b_holdoff_query, holdoff);
    return ins.query("TRIG:B:HOLD?", "%lg", holdoff);
}

// ---- video ----

VQSCOPE_API int vqscopeM_single_trigger_video_standard(int handle, int standard) {
    vq::Instrument ins(handle);
    if (ins.simulated()) return ins.twin(vqscopesim_single_trigger_video_standard, standard);
    // Standard 1 is sent as NTSC and 2 as SEC, while 3 has no row and becomes PAL without an
    // error. The trigger type is not touched, so the standard can be prepared while another type
    // is selected.
    return ins.send("TRIG:VID:STAN %s", kVideoStandards.word(standard));
}

VQSCOPE_API int vqscopeM_single_trigger_video_standard_query(int handle, int *standard) {
    vq::Instrument ins(handle, standard);
    if (ins.simulated()) return ins.twin(vqscopesim_single_trigger_video_standard_query, standard);
    return ins.query_keyword("TRIG:VID:STAN?", kVideoStandards, standard);
}

VQSCOPE_API int vqscopeM_single_trigger_video_field(int handle, int field) {
    vq::Instrument ins(handle);
    if (ins.simulated()) return ins.twin(vqscopesim_single_trigger_video_field, field);
    // The field is sent as given, with no range test here and no look at the selected standard.
    return ins.send("TRIG:VID:FIEL %d", field);
}

VQSCOPE_API int vqscopeM_single_trigger_video_field_query(int handle, int *field) {
    vq::Instrument ins(handle, field);
    if (ins.simulated()) return ins.twin(vqscopesim_single_trigger_video_field_query, field);
    return ins.query("TRIG:VID:FIEL?", "%d", field);
}

VQSCOPE_API int vqscopeM_single_trigger_video_line(int handle, int line) {
    vq::Instrument ins(handle);
    if (ins.simulated()) return ins.twin(vqscopesim_single_trigger_video_line, line);
    // The line number is not compared with the standard or the field. A caller that changes the
    // standard has to pick a line that suits it.
    return ins.send("TRIG:VID:LINE %d", line);
}

VQSCOPE_API int vqscopeM_single_trigger_video_line_query(int handle, int *line) {
    vq::Instrument ins(handle, line);
    if (ins.simulated()) return ins.twin(vqscopesim_single_trigger_video_line_query, line);
    return ins.query("TRIG:VID:LINE?", "%d", line);
}

// ---- pattern ----

VQSCOPE_API int vqscopeM_single_trigger_pattern_mask(int handle, int mask) {
    vq::Instrument ins(handle);
    if (ins.simulated()) return ins.twin(vqscopesim_single_trigger_pattern_mask, mask);
    // The mask travels in decimal, so 0x0F is sent as TRIG:PATT:MASK 15. Since %d is signed, a
    // mask with the int's top bit set is written with a minus sign.
    return ins.send("TRIG:PATT:MASK %d", mask);
}

VQSCOPE_API int vqscopeM_single_trigger_pattern_mask_query(int handle, int *mask) {
    vq::Instrument ins(handle, mask);
    if (ins.simulated()) return ins.twin(vqscopesim_single_trigger_pattern_mask_query, mask);
    return ins.query("TRIG:PATT:MASK?", "%d", mask);
}

VQSCOPE_API int vqscopeM_single_trigger_pattern_truth(int handle, int truth) {
    vq::Instrument ins(handle);
    if (ins.simulated()) return ins.twin(vqscopesim_single_trigger_pattern_truth, truth);
    // Sent without being compared with the mask, so the two values can be changed one at a time.
    return ins.send("TRIG:PATT:TRUT %d", truth);
}

VQSCOPE_API int vqscopeM_single_trigger_pattern_truth_query(int handle, int *truth) {
    vq::Instrument ins(handle, truth);
    if (ins.simulated()) return ins.twin(vqscopesim_single_trigger_pattern_truth_query, truth);
    return ins.query("TRIG:PATT:TRUT?", "%d", truth);
}

// ---- pulse width ----

VQSCOPE_API int vqscopeM_single_trigger_pulse_width_upper_limit(int handle, double limit) {
    vq::Instrument ins(handle);
    if (ins.simulated()) return ins.twin(vqscopesim_single_trigger_pulse_width_upper_limit, limit);
    // The upper limit is HLIM in the command and the lower one LLIM. Neither function compares its
    // value with the other limit, so the caller has to keep lower below upper.
    return ins.send("TRIG:PULS:HLIM %lg", limit);
}

VQSCOPE_API int vqscopeM_single_trigger_pulse_width_upper_limit_query(int handle, double *limit) {
    vq::Instrument ins(handle, limit);
    if (ins.simulated()) return ins.twin(vqscopesim_single_trigger_pulse_width_upper_limit_query, limit);
    return ins.query("TRIG:PULS:HLIM?", "%lg", limit);
}

VQSCOPE_API int vqscopeM_single_trigger_pulse_width_lower_limit(int handle, double limit) {
    vq::Instrument ins(handle);
    if (ins.simulated()) return ins.twin(vqscopesim_single_trigger_pulse_width_lower_limit, limit);
    // This LLIM sits under TRIG:PULS and is separate from the glitch trigger's TRIG:GLIT:LLIM, so
    // setting one sends nothing to the other.
    return ins.send("TRIG:PULS:LLIM %lg", limit);
}

VQSCOPE_API int vqscopeM_single_trigger_pulse_width_lower_limit_query(int handle, double *limit) {
    vq::Instrument ins(handle, limit);
    if (ins.simulated()) return ins.twin(vqscopesim_single_trigger_pulse_width_lower_limit_query, limit);
    return ins.query("TRIG:PULS:LLIM?", "%lg", limit);
}

// ---- aggregates ----

// The B trigger shares the main trigger's per-source level, so a B source without a level of
// its own sets none.
VQSCOPE_API int vqscopeM_trigger_b(int handle, int enable, int source, double level, int slope) {
    const vq::Hold hold(handle);  // one lock over every step
    // Because the level belongs to the source, this also moves the main trigger's level whenever
    // both triggers use the same source. With B and main on one input, the level passed here
    // applies to both.
    return vq::in_order([&] { return vqscopeM_single_trigger_b_enable(handle, enable); },
                        [&] { return vqscopeM_single_trigger_b_source(handle, source); },
                        [&] { return vqscopeM_single_trigger_level(handle, source, level); },
                        [&] { return vqscopeM_single_trigger_b_slope(handle, slope); });
}

VQSCOPE_API int vqscopeM_trigger_b_query(int handle, int *state, int *source, double *level, int *slope) {
    const vq::Steps steps(handle, state, source, level, slope);  // one lock over every step
    return steps.in_order([&] { return vqscopeM_single_trigger_b_state_query(handle, state); },
                          [&] { return vqscopeM_single_trigger_b_source_query(handle, source); },
                          [&] { return vqscopeM_single_trigger_b_slope_query(handle, slope); },
                          [&] { return vqscopeM_single_trigger_level_query(handle, *source, level); });
}

// The video type is selected first; the level is set last and only on request (flag 1).
VQSCOPE_API int vqscopeM_trigger_video(int handle, int source, double level, int standard, int field,
                                       int line, int level_flag) {
    const vq::Hold hold(handle);  // one lock over every step
    // Each status is tested by hand because the final step also depends on a flag. A failure
    // returns at once and nothing is rolled back: with a source code that has no name, the video
    // type has already been sent when the error comes back.
    int status = vqscopeM_single_trigger_type(handle, VQSCOPE_TRIGGER_TYPE_VIDEO);
    if (status < 0) return status;
    // The source is set before the level here, the reverse of vqscopeM_trigger, so until the last
    // step the new source works with whatever level it already had.
    status = vqscopeM_single_trigger_source(handle, source);
    if (status < 0) return status;
    // An unlisted standard does not stop the sequence; it goes out as PAL, and the field and line
    // are then sent as well.
    status = vqscopeM_single_trigger_video_standard(handle, standard);
    if (status < 0) return status;
    status = vqscopeM_single_trigger_video_field(handle, field);
    if (status < 0) return status;
    status = vqscopeM_single_trigger_video_line(handle, line);
    // With a flag other than 1, such as 0 or 2, the level argument is ignored, the source keeps
    // its present level and the line step's status is the result.
    if (status < 0 || level_flag != 1) return status;
    return vqscopeM_single_trigger_level(handle, source, level);
}

VQSCOPE_API int vqscopeM_trigger_video_query(int handle, int *source, double *level, int *standard,
                                             int *field, int *line, int *type) {
    const vq::Steps steps(handle, source, level, standard, field, line, type);  // one lock over every step
    return steps.in_order([&] { return vqscopeM_single_trigger_source_query(handle, source); },
                          [&] { return vqscopeM_single_trigger_level_query(handle, *source, level); },
                          [&] { return vqscopeM_single_trigger_video_standard_query(handle, standard); },
                          [&] { return vqscopeM_single_trigger_video_field_query(handle, field); },
                          [&] { return vqscopeM_single_trigger_video_line_query(handle, line); },
                          [&] { return vqscopeM_single_trigger_type_query(handle, type); });
}

// The trigger type is left as it is; the query reports it.
VQSCOPE_API int vqscopeM_trigger_pattern(int handle, int mask, int truth) {
    const vq::Hold hold(handle);  // one lock over every step
    // A caller who wants the pattern to take effect as a trigger has to choose the type
    // separately. The hold keeps other threads from acting between the new mask and the new truth
    // value.
    return vq::in_order([&] { return vqscopeM_single_trigger_pattern_mask(handle, mask); },
                        [&] { return vqscopeM_single_trigger_pattern_truth(handle, truth); });
}

VQSCOPE_API int vqscopeM_trigger_pattern_query(int handle, int *mask, int *truth, int *type) {
    const vq::Steps steps(handle, mask, truth, type);  // one lock over every step
    return steps.in_order([&] { return vqscopeM_single_trigger_pattern_mask_query(handle, mask); },
                          [&] { return vqscopeM_single_trigger_pattern_truth_query(handle, truth); },
                          [&] { return vqscopeM_single_trigger_type_query(handle, type); });
}

// The upper limit goes out before the lower one; the type argument is passed through as given.
VQSCOPE_API int vqscopeM_trigger_pulse_width(int handle, int source, double level, int type,
                                             double lower_limit, double upper_limit) {
    const vq::Hold hold(handle);  // one lock over every step
    // The type falls under the rules of vqscopeM_single_trigger_type: 3 selects LTH, while an
    // unlisted 42 selects EDGE and the two limits are still sent. The parameters list the lower
    // limit first although the upper one is sent first, so take care when reordering either.
    return vq::in_order([&] { return vqscopeM_single_trigger_type(handle, type); },
                        [&] { return vqscopeM_single_trigger_source(handle, source); },
                        [&] { return vqscopeM_single_trigger_level(handle, source, level); },
                        [&] { return vqscopeM_single_trigger_pulse_width_upper_limit(handle, upper_limit); },
                        [&] { return vqscopeM_single_trigger_pulse_width_lower_limit(handle, lower_limit); });
}

VQSCOPE_API int vqscopeM_trigger_pulse_width_query(int handle, int *source, double *level, int *type,
                                                   double *lower_limit, double *upper_limit) {
    const vq::Steps steps(handle, source, level, type, lower_limit, upper_limit);  // one lock over every step
    return steps.in_order([&] { return vqscopeM_single_trigger_type_query(handle, type); },
                          [&] { return vqscopeM_single_trigger_source_query(handle, source); },
                          [&] { return vqscopeM_single_trigger_level_query(handle, *source, level); },
                          [&] { return vqscopeM_single_trigger_pulse_width_lower_limit_query(handle, lower_limit); },
                          [&] { return vqscopeM_single_trigger_pulse_width_upper_limit_query(handle, upper_limit); });
}

}  // extern "C"
