// sim_trigger.cpp - the simulated trigger: main, B, video, pattern and pulse-width settings,
// the per-source levels and noise rejection, the external input and the fiducial marker.
#include "core/trigger_levels.hpp"
#include "sim/sim_internal.hpp"

namespace {

using vqsim::load;
using vqsim::store;

// Gives the process-wide trigger record by reference, so the setters and queries below work on the
// one shared record and keep no copy of their own. A value set through one function is what its
// query reads next.
auto &trig() { return vqscopesim_trigger_state; }


// Where a source keeps its level and noise rejection: an input the model has, the external
// input, or nothing. Every record index below comes from here, so no caller value reaches an
// array unchecked.
enum class Slot { kInput, kExternal, kNone };
// Read slot before input: kExternal and kNone also carry input 0, which is a valid index and would
// otherwise pass for the first input.
struct SourceSlot {
    Slot slot;
    int input;  // 0-3 for kInput
};
// The external input is accepted without asking the model, while an input must also pass
// has_input. The same source can therefore give kInput on a four-input model and kNone on a
// two-input one.
SourceSlot slot_of(int source) {
    const vq::LevelSource s = vq::level_source(source);
    if (s.kind == vq::LevelSource::kExternal) return {Slot::kExternal, 0};
    if (s.kind == vq::LevelSource::kInput && vqsim::has_input(s.input)) return {Slot::kInput, s.input};
    return {Slot::kNone, 0};
}

}  // namespace

extern "C" {

// ---- main trigger ----

VQSCOPE_API int vqscopesim_single_trigger_type(int type) { return store(trig().type, type); }
VQSCOPE_API int vqscopesim_single_trigger_type_query(int *type) { return load(trig().type, type); }
// The source is not passed through slot_of, and the levels are left alone: they are kept per
// source, so switching sources neither loses nor copies a level.
VQSCOPE_API int vqscopesim_single_trigger_source(int source) { return store(trig().source, source); }
VQSCOPE_API int vqscopesim_single_trigger_source_query(int *source) { return load(trig().source, source); }
VQSCOPE_API int vqscopesim_single_trigger_slope(int slope) { return store(trig().slope, slope); }
VQSCOPE_API int vqscopesim_single_trigger_slope_query(int *slope) { return load(trig().slope, slope); }
VQSCOPE_API int vqscopesim_single_trigger_event_count(int count) { return store(trig().event_count, count); }
VQSCOPE_API int vqscopesim_single_trigger_event_count_query(int *count) { return load(trig().event_count, count); }
VQSCOPE_API int vqscopesim_single_trigger_holdoff(double holdoff) { return store(trig().holdoff, holdoff); }
VQSCOPE_API int vqscopesim_single_trigger_holdoff_query(double *holdoff) { return load(trig().holdoff, holdoff); }

// Sets the level of the source named in the call, which need not be the one selected in
// trig().source. A level can thus be prepared before its source is chosen.
VQSCOPE_API int vqscopesim_single_trigger_level(int source, double level) {
    SourceSlot s = slot_of(source);
    switch (s.slot) {
        case Slot::kInput: return store(trig().input_level[s.input], level);
        case Slot::kExternal: return store(trig().ext_level, level);
        case Slot::kNone: break;
    }
    // Only kNone gets here, and nothing has been written by then.
    return vqsim::kRefused;
}

// INP1 and INP2 read their stored level whatever the model; INP3 and INP4 read 0.0 on a model
// without them, and succeed.
VQSCOPE_API int vqscopesim_single_trigger_level_query(int source, double *level) {
    const vq::LevelSource s = vq::level_source(source);
    // The -1 stands for every source that is not an input, so that both index tests below fail and
    // control falls through to the external check.
    const int input = s.kind == vq::LevelSource::kInput ? s.input : -1;
    // has_input is not asked here, unlike in the setter, which goes through slot_of. The literal
    // tests for 0 and 1 are what keep the index in bounds.
    if (input == 0 || input == 1) return load(trig().input_level[input], level);
    // On a model with two inputs, input 2 gives 0.0 and status 0 here, although the level setter
    // refuses the same source. Using slot_of in this query would turn that success into a refusal.
    if (input == 2 || input == 3) {
        *level = vqsim::has_input(input) ? trig().input_level[input] : 0.0;
        return 0;
    }
    if (s.kind == vq::LevelSource::kExternal) return load(trig().ext_level, level);
    *level = 0.0;
    // The output has already been set to 0.0, so a refused level query still overwrites the
    // caller's variable.
    return vqsim::kRefused;
}

VQSCOPE_API int vqscopesim_trigger_noise_rejection_state(int source, int state) {
    SourceSlot s = slot_of(source);
    switch (s.slot) {
        case Slot::kInput: return store(trig().input_noise_rejection[s.input], state);
        case Slot::kExternal: return store(trig().ext_noise_rejection, state);
        case Slot::kNone: break;
    }
    return vqsim::kRefused;
}

// Goes through slot_of like its setter, so INP3 on a model without it is refused here, where the
// level query would succeed with 0.0. On refusal *state is left as the caller had it.
VQSCOPE_API int vqscopesim_trigger_noise_rejection_state_query(int source, int *state) {
    SourceSlot s = slot_of(source);
    switch (s.slot) {
        case Slot::kInput: return load(trig().input_noise_rejection[s.input], state);
        case Slot::kExternal: return load(trig().ext_noise_rejection, state);
        case Slot::kNone: break;
    }
    return vqsim::kRefused;
}

VQSCOPE_API int vqscopesim_trigger_glitch_limit(double limit) { return store(trig().glitch_limit, limit); }
VQSCOPE_API int vqscopesim_trigger_glitch_limit_query(double *limit) { return load(trig().glitch_limit, limit); }
// This impedance lives in a global of its own, not in the trigger record, so code that clears or
// copies trig() as a whole does not carry it along.
VQSCOPE_API int vqscopesim_single_trigger_impedance(double impedance) {
    return store(vqscopesim_ext_input_impedance, impedance);
}
VQSCOPE_API int vqscopesim_single_trigger_impedance_query(double *impedance) {
    return load(vqscopesim_ext_input_impedance, impedance);
}
// The answer is a constant: no trigger setting changes it, and the call cannot be refused.
VQSCOPE_API int vqscopesim_trigger_analog_location_query(double *location) {
    *location = 0.5;
    return 0;
}

// ---- fiducial ----

VQSCOPE_API int vqscopesim_fiducial_source(int source) { return store(vqscopesim_fiducial.source, source); }
VQSCOPE_API int vqscopesim_fiducial_source_query(int *source) { return load(vqscopesim_fiducial.source, source); }

// The channel indexes the state array directly, without slot_of, so the has_input check has to
// come first. The state is kept per input, whereas the fiducial source is one value for the whole
// instrument.
VQSCOPE_API int vqscopesim_fiducial_state(int channel, int state) {
    if (!vqsim::has_input(channel)) return vqsim::kRefused;
    return store(vqscopesim_fiducial.state[channel], state);
}

VQSCOPE_API int vqscopesim_fiducial_state_query(int channel, int *state) {
    if (!vqsim::has_input(channel)) return vqsim::kRefused;
    return load(vqscopesim_fiducial.state[channel], state);
}

// ---- second (B) trigger ----

VQSCOPE_API int vqscopesim_single_trigger_b_enable(int state) { return store(trig().b_enable, state); }
// Reads the b_enable field, the one written by vqscopesim_single_trigger_b_enable, despite the
// different wording of the two names.
VQSCOPE_API int vqscopesim_single_trigger_b_state_query(int *state) { return load(trig().b_enable, state); }
// The B settings have their own fields, so changing them leaves the main trigger's source, slope,
// count and holdoff alone. Levels have no B counterpart here, since they belong to the source and
// not to a trigger.
VQSCOPE_API int vqscopesim_single_trigger_b_source(int source) { return store(trig().b_source, source); }
VQSCOPE_API int vqscopesim_single_trigger_b_source_query(int *source) { return load(trig().b_source, source); }
VQSCOPE_API int vqscopesim_single_trigger_b_slope(int slope) { return store(trig().b_slope, slope); }
VQSCOPE_API int vqscopesim_single_trigger_b_slope_query(int *slope) { return load(trig().b_slope, slope); }
VQSCOPE_API int vqscopesim_trigger_b_event_count(int count) { return store(trig().b_event_count, count); }
VQSCOPE_API int vqscopesim_trigger_b_event_count_query(int *count) { return load(trig().b_event_count, count); }
VQSCOPE_API int vqscopesim_trigger_b_holdoff(double holdoff) { return store(trig().b_holdoff, holdoff); }
VQSCOPE_API int vqscopesim_trigger_b_holdoff_query(double *holdoff) { return load(trig().b_holdoff, holdoff); }

// ---- video, pattern and pulse width ----

VQSCOPE_API int vqscopesim_single_trigger_video_standard(int standard) {
    return store(trig().video_standard, standard);
}
VQSCOPE_API int vqscopesim_single_trigger_video_standard_query(int *standard) {
    return load(trig().video_standard, standard);
}
VQSCOPE_API int vqscopesim_single_trigger_video_field(int field) { return store(trig().video_field, field); }
VQSCOPE_API int vqscopesim_single_trigger_video_field_query(int *field) { return load(trig().video_field, field); }
VQSCOPE_API int vqscopesim_single_trigger_video_line(int line) { return store(trig().video_line, line); }
VQSCOPE_API int vqscopesim_single_trigger_video_line_query(int *line) { return load(trig().video_line, line); }
// Mask and truth are stored as whole integers in separate fields; setting one does not adjust the
// other.
VQSCOPE_API int vqscopesim_single_trigger_pattern_mask(int mask) { return store(trig().pattern_mask, mask); }
VQSCOPE_API int vqscopesim_single_trigger_pattern_mask_query(int *mask) { return load(trig().pattern_mask, mask); }
VQSCOPE_API int vqscopesim_single_trigger_pattern_truth(int truth) { return store(trig().pattern_truth, truth); }
VQSCOPE_API int vqscopesim_single_trigger_pattern_truth_query(int *truth) {
    return load(trig().pattern_truth, truth);
}
// Neither pulse-width setter looks at the other limit, so the two may be set in either order.
VQSCOPE_API int vqscopesim_single_trigger_pulse_width_upper_limit(double limit) {
    return store(trig().pulse_upper_limit, limit);
}
VQSCOPE_API int vqscopesim_single_trigger_pulse_width_upper_limit_query(double *limit) {
    return load(trig().pulse_upper_limit, limit);
}
VQSCOPE_API int vqscopesim_single_trigger_pulse_width_lower_limit(double limit) {
    return store(trig().pulse_lower_limit, limit);
}
VQSCOPE_API int vqscopesim_single_trigger_pulse_width_lower_limit_query(double *limit) {
    return load(trig().pulse_lower_limit, limit);
}

}  // extern "C"
