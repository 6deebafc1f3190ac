// vertical.cpp - the input channel front end: range, offset, position and protection by input
// number; impedance, filter, attenuation and coupling by channel keyword; the vertical
// aggregate that changes the impedance only with the offset at 0 and a safe range.
#include <limits>

#include "core/dispatch.hpp"
#include "vqscope_vertical.h"
#include "vqscopesim.h"

namespace {

// The coupling word: "DC" for DC, "AC" for every other code (the high-pass filter is a second
// command). Read back, a word outside the set is -902.
constexpr vq::Keywords kCouplings{{{VQSCOPE_COUPLING_DC, "DC"}, {VQSCOPE_COUPLING_AC, "AC"}}, "AC"};

// Safe range while the input impedance changes, volts peak to peak.
constexpr double kSafeRange = 10.0;

}  // namespace

extern "C" {

// ---- by input number ("VOLT%d"): the index never fails ----------------------------------

VQSCOPE_API int vqscopeM_single_input_range(int handle, int channel, double range) {
    vq::Instrument ins(handle);
    // The number is needed only for the command text; the simulator gets the channel code as
    // passed.
    int input = vq::input_number(channel);
    if (ins.simulated()) return ins.twin(vqscopesim_single_input_range, channel, range);
    // On a fixed front end the request is accepted and nothing is sent, so kOk does not prove that
    // the range changed. The query below has no such test and still asks the instrument.
    if (ins.profile().features.fixed_front_end) return vq::kOk;
    return ins.send("VOLT%d:RANG:PTP %lg", input, range);
}

VQSCOPE_API int vqscopeM_single_input_range_query(int handle, int channel, double *range) {
    vq::Instrument ins(handle, range);
    int input = vq::input_number(channel);
    if (ins.simulated()) return ins.twin(vqscopesim_single_input_range_query, channel, range);
    return ins.query(vq::q("VOLT%d:RANG:PTP?", input), "%lg", range);
}

VQSCOPE_API int vqscopeM_single_input_offset(int handle, int channel, double offset) {
    vq::Instrument ins(handle);
    int input = vq::input_number(channel);
    if (ins.simulated()) return ins.twin(vqscopesim_single_input_offset, channel, offset);
    // Unlike the range, the offset is sent on a fixed front end too.
    return ins.send("VOLT%d:RANG:OFFS %lg", input, offset);
}

VQSCOPE_API int vqscopeM_single_input_offset_query(int handle, int channel, double *offset) {
    vq::Instrument ins(handle, offset);
    int input = vq::input_number(channel);
    if (ins.simulated()) return ins.twin(vqscopesim_single_input_offset_query, channel, offset);
    return ins.query(vq::q("VOLT%d:RANG:OFFS?", input), "%lg", offset);
}

VQSCOPE_API int vqscopeM_input_position(int handle, int channel, double position) {
    vq::Instrument ins(handle);
    int input = vq::input_number(channel);
    if (ins.simulated()) return ins.twin(vqscopesim_input_position, channel, position);
    // The position is a setting apart from the offset. vqscopeM_vertical writes only the offset,
    // so a position set here is not part of that sequence.
    return ins.send("VOLT%d:RANG:POS %lg", input, position);
}

VQSCOPE_API int vqscopeM_input_position_query(int handle, int channel, double *position) {
    vq::Instrument ins(handle, position);
    int input = vq::input_number(channel);
    if (ins.simulated()) return ins.twin(vqscopesim_input_position_query, channel, position);
    return ins.query(vq::q("VOLT%d:RANG:POS?", input), "%lg", position);
}

VQSCOPE_API int vqscopeM_input_protection_state(int handle, int channel, int state) {
    vq::Instrument ins(handle);
    int input = vq::input_number(channel);
    if (ins.simulated()) return ins.twin(vqscopesim_input_protection_state, channel, state);
    // Protection is also outside vqscopeM_vertical and has to be set by its own call. The state
    // goes out as given, not reduced to 0 or 1.
    return ins.send("VOLT%d:PROT %d", input, state);
}

VQSCOPE_API int vqscopeM_input_protection_state_query(int handle, int channel, int *state) {
    vq::Instrument ins(handle, state);
    int input = vq::input_number(channel);
    if (ins.simulated()) return ins.twin(vqscopesim_input_protection_state_query, channel, state);
    return ins.query(vq::q("VOLT%d:PROT?", input), "%d", state);
}

// ---- by channel keyword: -220 before anything else, simulated handles included -----------

VQSCOPE_API int vqscopeM_single_input_impedance(int handle, int channel, double impedance) {
    vq::Instrument ins(handle);
    vq::Name name;
    // The conversion both checks the channel and supplies the keyword that begins the command. The
    // status lives only inside this if, so later code in such functions can declare its own.
    if (int status = vq::channel_name(channel, name); status < 0) return status;
    if (ins.simulated()) return ins.twin(vqscopesim_single_input_impedance, channel, impedance);
    // This test comes after the channel check, so an invalid channel is refused even on a model
    // where the setting itself would be skipped.
    if (ins.profile().features.fixed_front_end) return vq::kOk;
    return ins.send("%s:IMP %lg", name, impedance);
}

VQSCOPE_API int vqscopeM_single_input_impedance_query(int handle, int channel, double *impedance) {
    vq::Instrument ins(handle, impedance);
    vq::Name name;
    if (int status = vq::channel_name(channel, name); status < 0) return status;
    if (ins.simulated()) return ins.twin(vqscopesim_single_input_impedance_query, channel, impedance);
    return ins.query(vq::q("%s:IMP?", name), "%lg", impedance);
}

VQSCOPE_API int vqscopeM_single_input_filter(int handle, int channel, int filter) {
    vq::Instrument ins(handle);
    vq::Name name;
    if (int status = vq::channel_name(channel, name); status < 0) return status;
    if (ins.simulated()) return ins.twin(vqscopesim_single_input_filter, channel, filter);
    // As with the impedance, a fixed front end gets no command and the caller gets kOk.
    if (ins.profile().features.fixed_front_end) return vq::kOk;
    return ins.send("%s:FILT %d", name, filter);
}

VQSCOPE_API int vqscopeM_single_input_filter_query(int handle, int channel, int *filter) {
    vq::Instrument ins(handle, filter);
    vq::Name name;
    if (int status = vq::channel_name(channel, name); status < 0) return status;
    if (ins.simulated()) return ins.twin(vqscopesim_single_input_filter_query, channel, filter);
    return ins.query(vq::q("%s:FILT?", name), "%d", filter);
}

VQSCOPE_API int vqscopeM_single_input_attenuation(int handle, int channel, double attenuation) {
    vq::Instrument ins(handle);
    vq::Name name;
    if (int status = vq::channel_name(channel, name); status < 0) return status;
    if (ins.simulated()) return ins.twin(vqscopesim_single_input_attenuation, channel, attenuation);
    // There is no fixed front end test here, so the attenuation is sent on every real model once
    // the channel is valid.
    return ins.send("%s:ATT %lg", name, attenuation);
}

VQSCOPE_API int vqscopeM_single_input_attenuation_query(int handle, int channel, double *attenuation) {
    vq::Instrument ins(handle, attenuation);
    vq::Name name;
    if (int status = vq::channel_name(channel, name); status < 0) return status;
    if (ins.simulated()) return ins.twin(vqscopesim_single_input_attenuation_query, channel, attenuation);
    return ins.query(vq::q("%s:ATT?", name), "%lg", attenuation);
}

// Coupling 1 is DC; 0, 2 and every other code are AC. Code 2 additionally switches the
// high-pass filter on where the model has one; every other AC code switches it off.
VQSCOPE_API int vqscopeM_single_input_coupling(int handle, int channel, int coupling) {
    vq::Instrument ins(handle);
    vq::Name name;
    if (int status = vq::channel_name(channel, name); status < 0) return status;
    // Code 2 has no row in kCouplings and reaches the word AC through the table's fallback, which
    // is why the high-pass step below is needed to tell it from plain AC.
    const char *keyword = kCouplings.word(coupling);
    if (ins.simulated()) return ins.twin(vqscopesim_single_input_coupling, channel, coupling);
    if (ins.profile().features.fixed_front_end) return vq::kOk;
    int status = ins.send("%s:COUP %s", name, keyword);
    // The filter command follows only a successful coupling command. Code 2 sends COUP AC and then
    // FILT:HPAS 1, code 0 sends COUP AC and then FILT:HPAS 0, and code 1 sends COUP DC alone,
    // leaving the filter setting as it was.
    if (!ins.profile().features.high_pass_filter || status < 0 || coupling == VQSCOPE_COUPLING_DC) return status;
    return ins.send("%s:FILT:HPAS %d", name, coupling == VQSCOPE_COUPLING_AC_HIGH_PASS ? 1 : 0);
}

VQSCOPE_API int vqscopeM_single_input_coupling_query(int handle, int channel, int *coupling) {
    vq::Instrument ins(handle, coupling);
    vq::Name name;
    if (int status = vq::channel_name(channel, name); status < 0) return status;
    if (ins.simulated()) return ins.twin(vqscopesim_single_input_coupling_query, channel, coupling);
    int read = VQSCOPE_COUPLING_AC;
    int status = ins.query_keyword(vq::q("%s:COUP?", name), kCouplings, &read);
    if (status < 0) return status;
    if (read == VQSCOPE_COUPLING_DC || !ins.profile().features.high_pass_filter) {
        *coupling = read;
        return status;
    }
    int high_pass = 0;
    status = ins.query(vq::q("%s:FILT:HPAS?", name), "%d", &high_pass);
    if (status < 0) return status;
    *coupling = high_pass == 1 ? VQSCOPE_COUPLING_AC_HIGH_PASS : VQSCOPE_COUPLING_AC;
    return status;
}

// ---- aggregates ---------------------------------------------------------------------------

VQSCOPE_API int vqscopeM_vertical(int handle, int channel, double range, double offset, int coupling,
                                  double impedance, int filter, double attenuation) {
    const vq::Hold hold(handle);  // one lock over every step
    // Going first, this step rejects a bad channel before anything is changed. The offset and
    // range steps work by input number and would not catch it. It also means the range and offset
    // below are sent with the new attenuation in force.
    int status = vqscopeM_single_input_attenuation(handle, channel, attenuation);
    if (status < 0) return status;

    // Only the impedance reading is used below; the other variables exist because
    // vqscopeM_vertical_query writes through all of its pointers.
    double present_range = 0.0, present_offset = 0.0, present_attenuation = 0.0;
    // Unknown until read: counts as a change, so the safe range is applied.
    double present_impedance = std::numeric_limits<double>::quiet_NaN();
    int present_coupling = 0, present_filter = 0;
    // This call takes the hold again while the outer one is still alive, so vq::Hold must allow
    // nesting on one handle.
    status = vqscopeM_vertical_query(handle, channel, &present_range, &present_offset, &present_coupling,
                                     &present_impedance, &present_filter, &present_attenuation);
    if (status < 0) return status;

    // The impedance must never change with an offset applied or a small range selected.
    status = vqscopeM_single_input_offset(handle, channel, 0.0);
    if (status < 0) return status;
    // With 50 present and 50 requested the safe range is skipped. With 1000000 present and 50
    // requested the range goes to 10 V first and reaches the requested value only after the
    // impedance has changed.
    if (!(present_impedance == impedance)) {  // NaN on either side counts as a change
        status = vqscopeM_single_input_range(handle, channel, kSafeRange);
        if (status < 0) return status;
    }
    // Sent even when the value is unchanged. If it fails, the function returns with the offset
    // still at 0, and at the safe range if that was applied.
    status = vqscopeM_single_input_impedance(handle, channel, impedance);
    if (status < 0) return status;
    // Must stay after the impedance, since a small range selected earlier would undo the
    // protection of the safe range.
    status = vqscopeM_single_input_range(handle, channel, range);
    if (status < 0) return status;
    // The requested offset returns only now, once the final impedance and range are in place.
    status = vqscopeM_single_input_offset(handle, channel, offset);
    if (status < 0) return status;
    // An AC coupling may send a second command for the high-pass filter, so this one step can fail
    // after the coupling itself has changed.
    status = vqscopeM_single_input_coupling(handle, channel, coupling);
    if (status < 0) return status;
    return vqscopeM_single_input_filter(handle, channel, filter);
}

VQSCOPE_API int vqscopeM_vertical_query(int handle, int channel, double *range, double *offset,
                                        int *coupling, double *impedance, int *filter,
                                        double *attenuation) {
    const vq::Steps steps(handle, range, offset, coupling, impedance, filter, attenuation);  // one lock over every step
    return steps.in_order([&] { return vqscopeM_single_input_range_query(handle, channel, range); },
                          [&] { return vqscopeM_single_input_offset_query(handle, channel, offset); },
                          [&] { return vqscopeM_single_input_coupling_query(handle, channel, coupling); },
                          [&] { return vqscopeM_single_input_impedance_query(handle, channel, impedance); },
                          [&] { return vqscopeM_single_input_attenuation_query(handle, channel, attenuation); },
                          [&] { return vqscopeM_single_input_filter_query(handle, channel, filter); });
}

}  // extern "C"
