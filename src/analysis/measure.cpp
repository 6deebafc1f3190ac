// measure.cpp - measurement method and gate, reference method and levels, edge number, nth
// maximum, error status, immediate measurements and the measurement aggregates.
#include <cmath>

#include "core/dispatch.hpp"
#include "vqscope.h"
#include "vqscopesim.h"

namespace {

// Fallbacks: only 1 selects the gate, only 0 absolute levels.
constexpr vq::Keywords kMethods{{{VQSCOPE_MEASURE_METHOD_ALL, "ALL"}, {VQSCOPE_MEASURE_METHOD_GATE, "GATE"}}, "ALL"};
// One table serves both directions: word() turns a code into the keyword to send, and
// query_keyword() gets the same table for the reply. The last string is the fallback word, so code
// 0 goes out as ABS, while 1 and an unlisted 7 both go out as REL.
constexpr vq::Keywords kReferenceMethods{
    {{VQSCOPE_MEASURE_REFERENCE_ABSOLUTE, "ABS"}, {VQSCOPE_MEASURE_REFERENCE_RELATIVE, "REL"}}, "REL"};


}  // namespace

extern "C" {

// ---- measurement settings ---------------------------------------------------------------------

VQSCOPE_API int vqscopeM_single_measure_method(int handle, int method) {
    vq::Instrument ins(handle);
    // The simulated branch comes before the keyword lookup, so the twin receives the caller's raw
    // code. The fallback in kMethods shapes the hardware message alone.
    if (ins.simulated()) return ins.twin(vqscopesim_single_measure_method, method);
    // Code 1 sends "MEAS:METH GATE"; 0 and an unlisted code such as 5 both send "MEAS:METH ALL".
    // An unknown method is therefore not reported as an error by this lookup.
    return ins.send("MEAS:METH %s", kMethods.word(method));
}

VQSCOPE_API int vqscopeM_single_measure_method_query(int handle, int *method) {
    // Query functions hand their output pointers to the constructor along with the handle, while
    // setters pass the handle alone. A new output parameter belongs in this list as well as in the
    // twin and query calls.
    vq::Instrument ins(handle, method);
    if (ins.simulated()) return ins.twin(vqscopesim_single_measure_method_query, method);
    // Uses the table the setter sends from, so a keyword added there is covered in both
    // directions.
    return ins.query_keyword("MEAS:METH?", kMethods, method);
}

VQSCOPE_API int vqscopeM_single_measure_gate_time(int handle, double start, double stop) {
    vq::Instrument ins(handle);
    if (ins.simulated()) return ins.twin(vqscopesim_single_measure_gate_time, start, stop);
    // Under printf rules %lg carries six significant digits: a start of 0.00123456789 is written
    // as 0.00123457. The bounds go out in the order given, with no comparison of start and stop
    // here.
    return ins.send("MEAS:GATE %lg,%lg", start, stop);
}

VQSCOPE_API int vqscopeM_single_measure_gate_time_query(int handle, double *start, double *stop) {
    vq::Instrument ins(handle, start, stop);
    if (ins.simulated()) return ins.twin(vqscopesim_single_measure_gate_time_query, start, stop);
    // In a scan format the l matters: %lg stores a double, whereas plain %g would store a float
    // into the caller's double.
    return ins.query("MEAS:GATE?", "%lg,%lg", start, stop);
}

VQSCOPE_API int vqscopeM_single_measure_gate_points(int handle, uint32_t first, uint32_t last) {
    vq::Instrument ins(handle);
    if (ins.simulated()) return ins.twin(vqscopesim_single_measure_gate_points, first, last);
    // Points are whole numbers, so %u writes them out in full, unlike the rounded %lg bounds of
    // the time and frequency gates.
    return ins.send("MEAS:GATE:POIN %u,%u", first, last);
}

VQSCOPE_API int vqscopeM_single_measure_gate_points_query(int handle, uint32_t *first, uint32_t *last) {
    vq::Instrument ins(handle, first, last);
    if (ins.simulated()) return ins.twin(vqscopesim_single_measure_gate_points_query, first, last);
    return ins.query("MEAS:GATE:POIN?", "%u,%u", first, last);
}

VQSCOPE_API int vqscopeM_single_measure_gate_frequency(int handle, double lower, double upper) {
    vq::Instrument ins(handle);
    if (ins.simulated()) return ins.twin(vqscopesim_single_measure_gate_frequency, lower, upper);
    return ins.send("MEAS:GATE:FREQ %lg,%lg", lower, upper);
}

VQSCOPE_API int vqscopeM_single_measure_gate_frequency_query(int handle, double *lower, double *upper) {
    vq::Instrument ins(handle, lower, upper);
    if (ins.simulated()) return ins.twin(vqscopesim_single_measure_gate_frequency_query, lower, upper);
    return ins.query("MEAS:GATE:FREQ?", "%lg,%lg", lower, upper);
}

VQSCOPE_API int vqscopeM_single_measure_gate_cursors(int handle) {
    vq::Instrument ins(handle);
    if (ins.simulated()) return ins.twin(vqscopesim_single_measure_gate_cursors);
    // Takes no bounds, since the message carries no values; vqscopeM_measure_method therefore
    // drops its first and second arguments for this kind of gate.
    return ins.send("MEAS:GATE:CURS");
}

VQSCOPE_API int vqscopeM_single_measure_reference_method(int handle, int method) {
    vq::Instrument ins(handle);
    if (ins.simulated()) return ins.twin(vqscopesim_single_measure_reference_method, method);
    return ins.send("MEAS:REF:METH %s", kReferenceMethods.word(method));
}

VQSCOPE_API int vqscopeM_single_measure_reference_method_query(int handle, int *method) {
    vq::Instrument ins(handle, method);
    if (ins.simulated()) return ins.twin(vqscopesim_single_measure_reference_method_query, method);
    return ins.query_keyword("MEAS:REF:METH?", kReferenceMethods, method);
}

// Sent as given; only the simulated instrument orders the levels.
VQSCOPE_API int vqscopeM_single_measure_reference(int handle, double lower, double middle, double upper) {
    vq::Instrument ins(handle);
    if (ins.simulated()) return ins.twin(vqscopesim_single_measure_reference, lower, middle, upper);
    // The message has the same form for absolute and relative levels. How the three numbers are
    // meant is set by the separate "MEAS:REF:METH" message, which vqscopeM_measure_reference sends
    // first.
    return ins.send("MEAS:REF %lg,%lg,%lg", lower, middle, upper);
}

VQSCOPE_API int vqscopeM_single_measure_reference_query(int handle, double *lower, double *middle,
                                                        double *upper) {
    vq::Instrument ins(handle, lower, middle, upper);
    if (ins.simulated()) return ins.twin(vqscopesim_single_measure_reference_query, lower, middle, upper);
    // The targets must stay in the order of the reply fields: all three are doubles, so a swapped
    // pair would still compile and scan.
    return ins.query("MEAS:REF?", "%lg,%lg,%lg", lower, middle, upper);
}

VQSCOPE_API int vqscopeM_single_measure_edge_number(int handle, int edge) {
    vq::Instrument ins(handle);
    if (ins.simulated()) return ins.twin(vqscopesim_single_measure_edge_number, edge);
    // The edge goes out as given, with no range check on this path.
    return ins.send("MEAS:EDGE %d", edge);
}

VQSCOPE_API int vqscopeM_single_measure_edge_number_query(int handle, int *edge) {
    vq::Instrument ins(handle, edge);
    if (ins.simulated()) return ins.twin(vqscopesim_single_measure_edge_number_query, edge);
    return ins.query("MEAS:EDGE?", "%d", edge);
}

VQSCOPE_API int vqscopeM_measure_nth_maximum(int handle, int rank) {
    vq::Instrument ins(handle);
    if (ins.simulated()) return ins.twin(vqscopesim_measure_nth_maximum, rank);
    return ins.send("MEAS:NMAX %d", rank);
}

VQSCOPE_API int vqscopeM_measure_nth_maximum_query(int handle, int *rank) {
    vq::Instrument ins(handle, rank);
    if (ins.simulated()) return ins.twin(vqscopesim_measure_nth_maximum_query, rank);
    return ins.query("MEAS:NMAX?", "%d", rank);
}

VQSCOPE_API int vqscopeM_measure_status(int handle, int state) {
    vq::Instrument ins(handle);
    if (ins.simulated()) return ins.twin(vqscopesim_measure_status, state);
    // The state is not reduced to 0 or 1 here: a state of 2 is sent as 2.
    return ins.send("MEAS:ERR:STAT %d", state);
}

VQSCOPE_API int vqscopeM_measure_status_query(int handle, int *state) {
    vq::Instrument ins(handle, state);
    if (ins.simulated()) return ins.twin(vqscopesim_measure_status_query, state);
    return ins.query("MEAS:ERR:STAT?", "%d", state);
}

// ---- immediate measurements -------------------------------------------------------------------
// The channel and then the code are converted before the simulated test, so a bad argument
// fails with -220 on every instrument.

VQSCOPE_API int vqscopeM_measure_immediate(int handle, int measurement, int channel, double *value) {
    vq::Instrument ins(handle, value);
    // Text buffers for the two conversions below; the hardware query is built from them, while the
    // twin gets the numeric codes.
    vq::Name name, keyword;
    int status = vq::channel_name(channel, name);
    // A negative status is a failure and goes back unchanged, before anything is sent.
    if (status < 0) return status;
    status = vq::measurement_name(measurement, keyword);
    if (status < 0) return status;
    if (ins.simulated()) return ins.twin(vqscopesim_measure_immediate, measurement, channel, value);
    // vq::q builds the question first because query() takes the reply format and its targets
    // separately. The measurement keyword becomes part of the command header and the channel
    // follows the space: keyword K on channel C asks "MEAS:VOLT:K? C".
    return ins.query(vq::q("MEAS:VOLT:%s? %s", keyword, name), "%lg", value);
}

VQSCOPE_API int vqscopeM_measure_immediate_status(int handle, int measurement, int channel, double *value,
                                                  uint16_t *word) {
    vq::Instrument ins(handle, value, word);
    vq::Name name, keyword;
    int status = vq::channel_name(channel, name);
    if (status < 0) return status;
    status = vq::measurement_name(measurement, keyword);
    if (status < 0) return status;
    if (ins.simulated()) return ins.twin(vqscopesim_measure_immediate_status, measurement, channel, value, word);
    // The question is the same text that vqscopeM_measure_immediate sends; what differs is the
    // reply format, which expects a second field. %hu matches the 16-bit word, where %u would
    // write past its end.
    return ins.query(vq::q("MEAS:VOLT:%s? %s", keyword, name), "%lg,%hu", value, word);
}

// ---- aggregates -------------------------------------------------------------------------------

VQSCOPE_API int vqscopeM_measure_reference(int handle, int method, double lower, double middle, double upper) {
    const vq::Hold hold(handle);  // one lock over every step
    // The steps are passed as lambdas so that in_order can run them in sequence. Written as plain
    // arguments, the calls would be evaluated in an order C++ leaves unspecified, and the levels
    // could go out before the method.
    return vq::in_order([&] { return vqscopeM_single_measure_reference_method(handle, method); },
                        [&] { return vqscopeM_single_measure_reference(handle, lower, middle, upper); });
}

VQSCOPE_API int vqscopeM_measure_method(int handle, int method, int gate_kind, double first, double second,
                                        int edge) {
    const vq::Hold hold(handle);  // one lock over every step
    // The method goes first, and a failure here skips both the gate and the edge number. Steps
    // that have already succeeded are not undone when a later one fails.
    int status = vqscopeM_single_measure_method(handle, method);
    if (status < 0) return status;
    // Compares the raw code, which agrees with the fallback in kMethods: method 5 sends ALL, skips
    // the gate whatever gate_kind says, and goes on to the edge number.
    if (method == VQSCOPE_MEASURE_METHOD_GATE) {
        switch (gate_kind) {
        case VQSCOPE_MEASURE_GATE_FREQUENCY:
            status = vqscopeM_single_measure_gate_frequency(handle, first, second);
            break;
        case VQSCOPE_MEASURE_GATE_CURSORS:
            status = vqscopeM_single_measure_gate_cursors(handle);
            break;
        case VQSCOPE_MEASURE_GATE_POINTS:
            // first and second are doubles because the time, frequency and point gates share them;
            // a point gate needs uint32_t, hence the conversion.
            status = vqscopeM_single_measure_gate_points(handle, vq::point_from(first), vq::point_from(second));
            break;
        default:  // time, and every kind without a meaning of its own
            status = vqscopeM_single_measure_gate_time(handle, first, second);
            break;
        }
        // Covers whichever gate call the switch made; on failure the edge number is left unsent.
        if (status < 0) return status;
    }
    // Sent for both methods, not just for the gate, and its status becomes the result of the whole
    // call.
    return vqscopeM_single_measure_edge_number(handle, edge);
}

// The edge number is read last although its output comes eighth.
VQSCOPE_API int vqscopeM_measurement_query(int handle, int *method, double *gate_start, double *gate_stop,
                                           uint32_t *first_point, uint32_t *last_point,
                                           double *lower_frequency, double *upper_frequency, int *edge,
                                           int *reference_method, double *lower, double *middle,
                                           double *upper) {
    const vq::Steps steps(handle, method, gate_start, gate_stop, first_point, last_point, lower_frequency,
                          upper_frequency, edge, reference_method, lower, middle, upper);  // one lock over every step
    // All three forms of the gate are read whatever the method reply says, so the gate outputs are
    // requested even when the method is ALL. The steps write straight through the caller's
    // pointers; no results are gathered first.
    return steps.in_order([&] { return vqscopeM_single_measure_method_query(handle, method); },
                          [&] { return vqscopeM_single_measure_gate_time_query(handle, gate_start, gate_stop); },
                          [&] { return vqscopeM_single_measure_gate_points_query(handle, first_point, last_point); },
                          [&] { return vqscopeM_single_measure_gate_frequency_query(handle, lower_frequency,
                                                                                  upper_frequency); },
                        [&] { return vqscopeM_single_measure_reference_method_query(handle, reference_method); },
                        [&] { return vqscopeM_single_measure_reference_query(handle, lower, middle, upper); },
                        [&] { return vqscopeM_single_measure_edge_number_query(handle, edge); });
}

VQSCOPE_API int vqscopeM_measure_cursors(int handle, double *time1, double *magnitude1, double *time2,
                                         double *magnitude2, double *time_delta, double *magnitude_delta) {
    // One lock over every step.
    const vq::Steps steps(handle, time1, magnitude1, time2, magnitude2, time_delta, magnitude_delta);
    // Both times are read before both magnitudes, although the parameters are paired by cursor, so
    // match steps to outputs by name and not by position. The two deltas are asked for with calls
    // of their own, not computed here from the values just read.
    return steps.in_order([&] { return vqscopeM_single_cursor_time_query(handle, VQSCOPE_CURSOR_FIRST, time1); },
                          [&] { return vqscopeM_single_cursor_time_query(handle, VQSCOPE_CURSOR_SECOND, time2); },
                          [&] { return vqscopeM_single_cursor_magnitude_query(handle, VQSCOPE_CURSOR_FIRST,
                                                                            magnitude1); },
                        [&] { return vqscopeM_single_cursor_magnitude_query(handle, VQSCOPE_CURSOR_SECOND,
                                                                            magnitude2); },
                        [&] { return vqscopeM_single_cursor_time_delta(handle, time_delta); },
                        [&] { return vqscopeM_single_cursor_magnitude_delta(handle, magnitude_delta); });
}

}  // extern "C"
