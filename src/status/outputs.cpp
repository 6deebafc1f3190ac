// outputs.cpp - the chassis trigger lines, the external output (with its pulse generator), the
// reference oscillator and the output event time.
#include "core/dispatch.hpp"
#include "vqscope.h"
#include "vqscopesim.h"

namespace {

// Polarity: sent as "POS" for every non-zero value.
constexpr vq::Keywords kPolarities{{{1, "POS"}, {0, "NEG"}}, "POS"};

// Pulse mode: "PULS" for every value but 1.
constexpr vq::Keywords kPulseModes{{{1, "CLOC"}, {0, "PULS"}}, "PULS"};

// Reference oscillator source: "INT" for every value but 1 and 2.
constexpr vq::Keywords kOscillatorSources{{{1, "CLK10"}, {2, "EXT"}, {0, "INT"}}, "INT"};

// Drive mode of a trigger line: no fallback, an unknown mode is refused.
constexpr vq::Keywords kDriveModes{{{0, "WIR"}, {1, "DRIV"}, {2, "BIAS"}}};

constexpr int kLxiLines = 8;  // the drive-mode query addresses LXI lines 0 to 7 by number
// The source code that makes the pulse settings matter. Both combined external functions compare
// against it, so setting and reading follow the same rule.
constexpr int kPulseSource = VQSCOPE_OUTPUT_SOURCE_PULSE;

// An output-source keyword reply converted to its code; the conversion's status.
template <class Question>
int query_source(const vq::Instrument &ins, const Question &question, int *source) {
    // The converter is the public string-to-code function, so a source read back here gets the
    // same code that a caller would get by converting the keyword itself.
    return ins.query_converted(question, vqscopeM_output_source_string_to_int, source);
}

}  // namespace

extern "C" {

// ---- trigger lines ----

// The simulator's record of the lines follows the hardware too, so the twin runs after a
// successful send and its status (0 for a valid line) is the result either way.
VQSCOPE_API int vqscopeM_single_output_trigger_enable(int handle, int line, int state) {
    vq::Instrument ins(handle);
    vq::Name name;
    // The line code becomes the name used in the command. A negative status leaves at once, so an
    // unknown line is neither sent to the instrument nor recorded by the simulator. The other
    // functions that look up a line name keep this order too.
    int status = vq::trigger_output_name(line, name);
    if (status < 0) return status;
    if (!ins.simulated()) {
        status = ins.send("OUTP:%s %d", name, state);
        // Leaving here on a failed send keeps the simulator's record from showing a state that the
        // instrument was not successfully given.
        if (status < 0) return status;
    }
    // Called directly rather than through ins.twin, because this line also runs for hardware
    // sessions.
    return vqscopesim_single_output_trigger_enable(line, state);
}

VQSCOPE_API int vqscopeM_single_output_trigger_state_query(int handle, int line, int *state) {
    vq::Instrument ins(handle, state);
    vq::Name name;
    int status = vq::trigger_output_name(line, name);
    if (status < 0) return status;
    if (ins.simulated()) return ins.twin(vqscopesim_single_output_trigger_state_query, line, state);
    return ins.query(vq::q("OUTP:%s?", name.c_str()), "%d", state);
}

VQSCOPE_API int vqscopeM_single_output_trigger_source(int handle, int line, int source) {
    vq::Instrument ins(handle);
    vq::Name name, source_name;
    int status = vq::trigger_output_name(line, name);
    if (status < 0) return status;
    // Both names are resolved before the simulator branch, so a bad source is refused in the same
    // way with or without hardware. The line is looked up first: if both codes are bad, the caller
    // gets the status for the line.
    status = vq::output_source_name(source, source_name);
    if (status < 0) return status;
    if (ins.simulated()) return ins.twin(vqscopesim_single_output_trigger_source, line, source);
    return ins.send("OUTP:%s:SOUR %s", name, source_name);
}

VQSCOPE_API int vqscopeM_single_output_trigger_source_query(int handle, int line, int *source) {
    vq::Instrument ins(handle, source);
    vq::Name name;
    int status = vq::trigger_output_name(line, name);
    if (status < 0) return status;
    if (ins.simulated()) return ins.twin(vqscopesim_single_output_trigger_source_query, line, source);
    return query_source(ins, vq::q("OUTP:%s:SOUR?", name.c_str()), source);
}

VQSCOPE_API int vqscopeM_single_output_trigger_polarity(int handle, int line, int polarity) {
    vq::Instrument ins(handle);
    vq::Name name;
    int status = vq::trigger_output_name(line, name);
    if (status < 0) return status;
    if (ins.simulated()) return ins.twin(vqscopesim_single_output_trigger_polarity, line, polarity);
    // kPolarities has a fallback word, so no check for a missing word is needed here, unlike in
    // vqscopeM_output_trigger_mode.
    return ins.send("OUTP:%s:POL %s", name, kPolarities.word(polarity));
}

VQSCOPE_API int vqscopeM_single_output_trigger_polarity_query(int handle, int line, int *polarity) {
    vq::Instrument ins(handle, polarity);
    vq::Name name;
    int status = vq::trigger_output_name(line, name);
    if (status < 0) return status;
    if (ins.simulated()) return ins.twin(vqscopesim_single_output_trigger_polarity_query, line, polarity);
    return ins.query_keyword(vq::q("OUTP:%s:POL?", name.c_str()), kPolarities, polarity);
}

VQSCOPE_API int vqscopeM_output_trigger_mode(int handle, int line, int mode) {
    vq::Instrument ins(handle);
    vq::Name name;
    int status = vq::trigger_output_name(line, name);
    if (status < 0) return status;
    const char *word = kDriveModes.word(mode);
    // A mode outside the table, such as 3, has no word and is refused before either route is
    // taken, so a null pointer never reaches the "%s" field. A bad line is reported ahead of a bad
    // mode.
    if (!word) return vq::kErrKeyword;
    if (ins.simulated()) return ins.twin(vqscopesim_output_trigger_mode, line, mode);
    return ins.send("OUTP:%s:MODE %s", name, word);
}

VQSCOPE_API int vqscopeM_output_trigger_mode_query(int handle, int line, int *mode) {
    vq::Instrument ins(handle, mode);
    if (line < 0 || line >= kLxiLines) return vq::kErrRange;
    if (ins.simulated()) return ins.twin(vqscopesim_output_trigger_mode_query, line, mode);
    return ins.query_keyword(vq::q("OUTP:LXI%d:MODE?", line), kDriveModes, mode);
}

VQSCOPE_API int vqscopeM_input_trigger_query(int handle, int line, int *state) {
    vq::Instrument ins(handle, state);
    vq::Name name;
    int status = vq::trigger_output_name(line, name);
    if (status < 0) return status;
    if (ins.simulated()) return ins.twin(vqscopesim_input_trigger_query, line, state);
    return ins.query(vq::q("SENS:%s?", name.c_str()), "%d", state);
}

VQSCOPE_API int vqscopeM_output_trigger(int handle, int line, int state, int source, int polarity) {
    const vq::Hold hold(handle);  // one lock over every step
    // The steps are passed as lambdas so that in_order decides when each one runs. As plain
    // arguments, all three calls would be made before in_order was entered, in an order the
    // language does not fix. The state is listed before the source and polarity.
    return vq::in_order([&] { return vqscopeM_single_output_trigger_enable(handle, line, state); },
                    [&] { return vqscopeM_single_output_trigger_source(handle, line, source); },
                    [&] { return vqscopeM_single_output_trigger_polarity(handle, line, polarity); });
}

VQSCOPE_API int vqscopeM_output_trigger_query(int handle, int line, int *state, int *source, int *polarity) {
    const vq::Steps steps(handle, state, source, polarity);  // one lock over every step
    return steps.in_order([&] { return vqscopeM_single_output_trigger_state_query(handle, line, state); },
                          [&] { return vqscopeM_single_output_trigger_source_query(handle, line, source); },
                          [&] { return vqscopeM_single_output_trigger_polarity_query(handle, line, polarity); });
}

// ---- external output ----

VQSCOPE_API int vqscopeM_single_output_external_enable(int handle, int state) {
    vq::Instrument ins(handle);
    if (ins.simulated()) return ins.twin(vqscopesim_single_output_external_enable, state);
    return ins.send("OUTP:EXT %d", state);
}

VQSCOPE_API int vqscopeM_single_output_external_state_query(int handle, int *state) {
    vq::Instrument ins(handle, state);
    if (ins.simulated()) return ins.twin(vqscopesim_single_output_external_state_query, state);
    return ins.query("OUTP:EXT?", "%d", state);
}

VQSCOPE_API int vqscopeM_single_output_external_source(int handle, int source) {
    vq::Instrument ins(handle);
    vq::Name source_name;
    // The same lookup as for the trigger lines, so both kinds of output accept the same source
    // codes. It runs ahead of the twin, which therefore only sees codes that have a name.
    int status = vq::output_source_name(source, source_name);
    if (status < 0) return status;
    if (ins.simulated()) return ins.twin(vqscopesim_single_output_external_source, source);
    return ins.send("OUTP:EXT:SOUR %s", source_name);
}

VQSCOPE_API int vqscopeM_single_output_external_source_query(int handle, int *source) {
    vq::Instrument ins(handle, source);
    if (ins.simulated()) return ins.twin(vqscopesim_single_output_external_source_query, source);
    return query_source(ins, vq::q("OUTP:EXT:SOUR?"), source);
}

VQSCOPE_API int vqscopeM_single_output_external_polarity(int handle, int polarity) {
    vq::Instrument ins(handle);
    if (ins.simulated()) return ins.twin(vqscopesim_single_output_external_polarity, polarity);
    return ins.send("OUTP:EXT:POL %s", kPolarities.word(polarity));
}

VQSCOPE_API int vqscopeM_single_output_external_polarity_query(int handle, int *polarity) {
    vq::Instrument ins(handle, polarity);
    if (ins.simulated()) return ins.twin(vqscopesim_single_output_external_polarity_query, polarity);
    return ins.query_keyword("OUTP:EXT:POL?", kPolarities, polarity);
}

VQSCOPE_API int vqscopeM_single_output_external_pulse_mode(int handle, int mode) {
    vq::Instrument ins(handle);
    if (ins.simulated()) return ins.twin(vqscopesim_single_output_external_pulse_mode, mode);
    // Mode 1 goes out as "CLOC" and anything else as "PULS". Mode 7 is thus accepted, and a "PULS"
    // reply to the query reads back as 0.
    return ins.send("OUTP:EXT:PULS:MODE %s", kPulseModes.word(mode));
}

VQSCOPE_API int vqscopeM_single_output_external_pulse_mode_query(int handle, int *mode) {
    vq::Instrument ins(handle, mode);
    if (ins.simulated()) return ins.twin(vqscopesim_single_output_external_pulse_mode_query, mode);
    return ins.query_keyword("OUTP:EXT:PULS:MODE?", kPulseModes, mode);
}

VQSCOPE_API int vqscopeM_single_output_external_pulse_period(int handle, double period) {
    vq::Instrument ins(handle);
    if (ins.simulated()) return ins.twin(vqscopesim_single_output_external_pulse_period, period);
    return ins.send("OUTP:EXT:PULS:PER %lg", period);
}

VQSCOPE_API int vqscopeM_single_output_external_pulse_period_query(int handle, double *period) {
    vq::Instrument ins(handle, period);
    if (ins.simulated()) return ins.twin(vqscopesim_single_output_external_pulse_period_query, period);
    return ins.query("OUTP:EXT:PULS:PER?", "%lg", period);
}

// The pulse settings matter only when the output carries pulses; the period goes first.
VQSCOPE_API int vqscopeM_output_external(int handle, int state, int source, int polarity, int pulse_mode,
                                         double period) {
    const vq::Hold hold(handle);  // one lock over every step
    int status = vq::in_order([&] { return vqscopeM_single_output_external_enable(handle, state); },
                          [&] { return vqscopeM_single_output_external_source(handle, source); },
                          [&] { return vqscopeM_single_output_external_polarity(handle, polarity); });
    // Either condition ends the call with the status of the first three steps. For a source other
    // than kPulseSource, pulse_mode and period are ignored without an error, and the pulse
    // settings stay as they were.
    if (status < 0 || source != kPulseSource) return status;
    return vq::in_order([&] { return vqscopeM_single_output_external_pulse_period(handle, period); },
                    [&] { return vqscopeM_single_output_external_pulse_mode(handle, pulse_mode); });
}

// The pulse settings are read only when the source just read is the pulse generator; the
// mode goes first here.
VQSCOPE_API int vqscopeM_output_external_query(int handle, int *state, int *source, int *polarity, int *pulse_mode,
                                               double *period) {
    const vq::Steps steps(handle, state, source, polarity, pulse_mode, period);  // one lock over every step
    int status = steps.in_order([&] { return vqscopeM_single_output_external_state_query(handle, state); },
                                [&] { return vqscopeM_single_output_external_source_query(handle, source); },
                                [&] { return vqscopeM_single_output_external_polarity_query(handle, polarity); });
    if (status < 0 || *source != kPulseSource) return status;
    return steps.in_order([&] { return vqscopeM_single_output_external_pulse_mode_query(handle, pulse_mode); },
                          [&] { return vqscopeM_single_output_external_pulse_period_query(handle, period); });
}

// ---- reference oscillator and output event time ----

VQSCOPE_API int vqscopeM_single_reference_oscillator_source(int handle, int source) {
    vq::Instrument ins(handle);
    if (ins.simulated()) return ins.twin(vqscopesim_single_reference_oscillator_source, source);
    // The fallback makes every code valid: 1 sends "CLK10", 2 sends "EXT", and both 0 and 9 send
    // "INT".
    return ins.send("ROSC:SOUR %s", kOscillatorSources.word(source));
}

VQSCOPE_API int vqscopeM_single_reference_oscillator_source_query(int handle, int *source) {
    vq::Instrument ins(handle, source);
    if (ins.simulated()) return ins.twin(vqscopesim_single_reference_oscillator_source_query, source);
    return ins.query_keyword("ROSC:SOUR?", kOscillatorSources, source);
}

VQSCOPE_API int vqscopeM_single_output_reference_oscillator_enable(int handle, int state) {
    vq::Instrument ins(handle);
    if (ins.simulated()) return ins.twin(vqscopesim_single_output_reference_oscillator_enable, state);
    // Switches the oscillator's output only; the source is a separate setting, and
    // vqscopeM_output_reference_oscillator is the call that sets both.
    return ins.send("ROSC:OUTP %d", state);
}

VQSCOPE_API int vqscopeM_single_output_reference_oscillator_query(int handle, int *state) {
    vq::Instrument ins(handle, state);
    if (ins.simulated()) return ins.twin(vqscopesim_single_output_reference_oscillator_query, state);
    return ins.query("ROSC:OUTP?", "%d", state);
}

VQSCOPE_API int vqscopeM_output_reference_oscillator(int handle, int state, int source) {
    const vq::Hold hold(handle);  // one lock over every step
    // The output state is listed before the source, the same order as in the matching query. A
    // caller that needs the source chosen before the output is switched on has to make the two
    // single calls itself.
    return vq::in_order([&] { return vqscopeM_single_output_reference_oscillator_enable(handle, state); },
                    [&] { return vqscopeM_single_reference_oscillator_source(handle, source); });
}

VQSCOPE_API int vqscopeM_output_reference_oscillator_query(int handle, int *state, int *source) {
    const vq::Steps steps(handle, state, source);  // one lock over every step
    return steps.in_order([&] { return vqscopeM_single_output_reference_oscillator_query(handle, state); },
                          [&] { return vqscopeM_single_reference_oscillator_source_query(handle, source); });
}

VQSCOPE_API int vqscopeM_output_event_time(int handle, double time) {
    vq::Instrument ins(handle);
    if (ins.simulated()) return ins.twin(vqscopesim_output_event_time, time);
    // The time is passed on as given, with no conversion on either route, so the twin and the
    // instrument get the value in the same unit.
    return ins.send("OUTP:EVEN %lg", time);
}

VQSCOPE_API int vqscopeM_output_event_time_query(int handle, double *time) {
    vq::Instrument ins(handle, time);
    if (ins.simulated()) return ins.twin(vqscopesim_output_event_time_query, time);
    return ins.query("OUTP:EVEN?", "%lg", time);
}

}  // extern "C"
