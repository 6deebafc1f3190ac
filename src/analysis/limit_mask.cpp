// limit_mask.cpp - limit and mask tests on calc channels: source, tested quantity and limits,
// the limit number, verdict, report and event bit, mask channels, method, gate and offsets,
// mask generation, and their aggregates.
#include <cmath>
#include <cstdint>

#include "core/dispatch.hpp"
#include "vqscope_calc.h"
#include "vqscope_core.h"
#include "vqscope_status.h"
#include "vqscopesim.h"

namespace {

// Has no extra word beside its pairs, unlike the tables in calc.cpp, so word() can return null for
// an unknown code and the setter has to test for it.
constexpr vq::Keywords kMaskMethods{{{0, "ALL"}, {1, "GATE"}}};

// A measurement code like any other: vqscopeM_calculate_mask_test passes it to the limit test's
// measurement setter, so it must stay in step with the code that vq::measurement_name gives that
// word.
constexpr int kMaskMeasurement = 40;  // "MASK": the limit test becomes a mask test


}  // namespace

extern "C" {

// ---- limit tests ------------------------------------------------------------------------------

VQSCOPE_API int vqscopeM_single_calculate_limit_test(int handle, int calc, int source) {
    // Sends the same text as function code 8 in calc.cpp, so it turns the calc into a limit test
    // and sets its source in one command. There is no separate source query; the aggregates read
    // the source through the function query.
    vq::Instrument ins(handle);
    vq::Name c, s;
    int status = vq::channel_name(calc, c);
    if (status < 0) return status;
    // Both channels must have names before either path is taken, so a bad source leaves the calc
    // as it was.
    if ((status = vq::channel_name(source, s)) < 0) return status;
    if (ins.simulated()) return ins.twin(vqscopesim_single_calculate_limit_test, calc, source);
    return ins.send("%s:LIM %s", c, s);
}

// Chooses the quantity that is tested. With the code for "MASK" the same command turns the limit
// test into a mask test, which is how vqscopeM_calculate_mask_test uses it.
VQSCOPE_API int vqscopeM_single_calculate_limit_test_measurement(int handle, int calc, int measurement) {
    vq::Instrument ins(handle);
    vq::Name c, m;
    int status = vq::channel_name(calc, c);
    if (status < 0) return status;
    // Checked ahead of the simulated branch, so an unknown measurement is refused on both kinds of
    // handle.
    if ((status = vq::measurement_name(measurement, m)) < 0) return status;
    if (ins.simulated()) return ins.twin(vqscopesim_single_calculate_limit_test_measurement, calc, measurement);
    return ins.send("%s:LIM:MEAS %s", c, m);
}

VQSCOPE_API int vqscopeM_single_calculate_limit_test_measurement_query(int handle, int calc,
                                                                       int *measurement) {
    vq::Instrument ins(handle, measurement);
    vq::Name c;
    int status = vq::channel_name(calc, c);
    if (status < 0) return status;
    if (ins.simulated()) return ins.twin(vqscopesim_single_calculate_limit_test_measurement_query, calc, measurement);
    // The reply is a name, which the converter turns back into the code the setter accepts.
    return ins.query_converted(vq::q("%s:LIM:MEAS?", c), vqscopeM_measurement_string_to_int, measurement);
}

// Sets one bound only. It is not compared with the upper limit, so the two can be sent in either
// order.
VQSCOPE_API int vqscopeM_single_calculate_limit_test_lower_limit(int handle, int calc, double limit) {
    vq::Instrument ins(handle);
    vq::Name c;
    int status = vq::channel_name(calc, c);
    if (status < 0) return status;
    if (ins.simulated()) return ins.twin(vqscopesim_single_calculate_limit_test_lower_limit, calc, limit);
    return ins.send("%s:LIM:LOW %lg", c, limit);
}

VQSCOPE_API int vqscopeM_single_calculate_limit_test_lower_limit_query(int handle, int calc, double *limit) {
    vq::Instrument ins(handle, limit);
    vq::Name c;
    int status = vq::channel_name(calc, c);
    if (status < 0) return status;
    if (ins.simulated()) return ins.twin(vqscopesim_single_calculate_limit_test_lower_limit_query, calc, limit);
    return ins.query(vq::q("%s:LIM:LOW?", c), "%lg", limit);
}

// The upper bound, likewise sent without a look at the lower one.
VQSCOPE_API int vqscopeM_single_calculate_limit_test_upper_limit(int handle, int calc, double limit) {
    vq::Instrument ins(handle);
    vq::Name c;
    int status = vq::channel_name(calc, c);
    if (status < 0) return status;
    if (ins.simulated()) return ins.twin(vqscopesim_single_calculate_limit_test_upper_limit, calc, limit);
    return ins.send("%s:LIM:UPP %lg", c, limit);
}

VQSCOPE_API int vqscopeM_single_calculate_limit_test_upper_limit_query(int handle, int calc, double *limit) {
    vq::Instrument ins(handle, limit);
    vq::Name c;
    int status = vq::channel_name(calc, c);
    if (status < 0) return status;
    if (ins.simulated()) return ins.twin(vqscopesim_single_calculate_limit_test_upper_limit_query, calc, limit);
    return ins.query(vq::q("%s:LIM:UPP?", c), "%lg", limit);
}

// Takes no calc: the command starts with a fixed "CALC:", so the number is not set for each calc
// channel separately.
VQSCOPE_API int vqscopeM_single_calculate_limit_number(int handle, int number) {
    vq::Instrument ins(handle);
    if (ins.simulated()) return ins.twin(vqscopesim_single_calculate_limit_number, number);
    // The cast keeps the bits, so -1 would be sent as 4294967295 where unsigned has 32 bits.
    return ins.send("CALC:LIM:NUMB %u", static_cast<unsigned>(number));
}

VQSCOPE_API int vqscopeM_single_calculate_limit_number_query(int handle, int *number) {
    vq::Instrument ins(handle, number);
    if (ins.simulated()) return ins.twin(vqscopesim_single_calculate_limit_number_query, number);
    // Read as the unsigned the instrument reports, handed back as the int of the interface; the
    // caller's value is what a failed read leaves, so it is read only once the call may go on.
    if (int refused = ins.refusal()) return refused;
    // Starts from the caller's value. This dereference is why the refusal is tested first: the
    // pointer is used before any query could reject it.
    unsigned value = static_cast<unsigned>(*number);
    int status = ins.query("CALC:LIM:NUMB?", "%u", &value);
    // On a negative status the caller's variable is not written at all.
    if (status >= 0) *number = static_cast<int>(value);
    return status;
}

// Fetches the verdict as an integer and stores it as received; the return value tells only whether
// the query worked, not whether the test passed.
VQSCOPE_API int vqscopeM_calculate_limit_test_fail(int handle, int calc, int *failed) {
    vq::Instrument ins(handle, failed);
    vq::Name c;
    int status = vq::channel_name(calc, c);
    if (status < 0) return status;
    if (ins.simulated()) return ins.twin(vqscopesim_calculate_limit_test_fail, calc, failed);
    return ins.query(vq::q("%s:LIM:FAIL?", c), "%d", failed);
}

// Fetches seven values with one query, so they all come from the same reply: two counts, then five
// statistics.
VQSCOPE_API int vqscopeM_calculate_limit_test_report(int handle, int calc, unsigned *tested,
                                                     unsigned *failures, double *stat1, double *stat2,
                                                     double *stat3, double *stat4, double *stat5) {
    vq::Instrument ins(handle, tested, failures, stat1, stat2, stat3, stat4, stat5);
    vq::Name c;
    int status = vq::channel_name(calc, c);
    if (status < 0) return status;
    if (ins.simulated())
        return vqscopesim_calculate_limit_test_report(calc, tested, failures, stat1, stat2, stat3, stat4, stat5);
    // The order and types of the pointers must match the format: two unsigned for %u, then five
    // doubles for %lg.
    return ins.query(vq::q("%s:LIM:REP?", c), "%u,%u,%lg,%lg,%lg,%lg,%lg", tested, failures, stat1, stat2,
                     stat3, stat4, stat5);
}

VQSCOPE_API int vqscopeM_calculate_limit_test_clear(int handle, int calc) {
    vq::Instrument ins(handle);
    vq::Name c;
    int status = vq::channel_name(calc, c);
    if (status < 0) return status;
    // Returned after the name conversion, so an invalid calc still fails on a simulated handle.
    if (ins.simulated()) return vq::kOk;  // no results kept
    return ins.send("%s:LIM:CLE", c);
}

// Derives the flag from the operation register and takes no calc, so it does not tell which calc
// channel's test raised the event.
VQSCOPE_API int vqscopeM_calculate_limit_test_event(int handle, int *flag) {
    vq::Instrument ins(handle, flag);
    // The register is read on simulated instruments too; it answers from the simulator there.
    int reg = 0;
    // Goes through the public register query, whose status is also the one returned. If it fails,
    // flag is not written.
    int status = ins.step([&] { return vqscopeM_single_operation_register_query(handle, &reg); });
    if (status < 0) return status;
    if (ins.simulated()) {
        *flag = 1;
        // On a simulated handle the flag is 1 whenever the register could be read, whatever the
        // register holds.
        return status;
    }
    // The bit comes from the instrument's profile, not from a constant here. It is a mask, not a
    // position: if it were 8, a register value of 12 would give 1 and a value of 4 would give 0.
    const int bit = ins.profile().limit_event_bit;
    *flag = (reg & bit) != 0 ? 1 : 0;
    return status;
}

// ---- mask tests -------------------------------------------------------------------------------

VQSCOPE_API int vqscopeM_single_calculate_mask_test_lower_reference(int handle, int calc, int reference) {
    // A mask bound is a channel, not a number, so the reference is converted like a source and
    // takes the place the numeric lower limit has in a limit test.
    vq::Instrument ins(handle);
    vq::Name c, r;
    int status = vq::channel_name(calc, c);
    if (status < 0) return status;
    // The calc is checked first, so its error is the one returned when both channels are bad.
    if ((status = vq::channel_name(reference, r)) < 0) return status;
    if (ins.simulated()) return ins.twin(vqscopesim_single_calculate_mask_test_lower_reference, calc, reference);
    return ins.send("%s:LIM:MASK:LOW %s", c, r);
}

VQSCOPE_API int vqscopeM_single_calculate_mask_test_lower_reference_query(int handle, int calc,
                                                                          int *reference) {
    vq::Instrument ins(handle, reference);
    vq::Name c;
    int status = vq::channel_name(calc, c);
    if (status < 0) return status;
    if (ins.simulated()) return ins.twin(vqscopesim_single_calculate_mask_test_lower_reference_query, calc, reference);
    // The instrument answers with a channel name, so the reply is converted to give the code that
    // the setter takes.
    return ins.query_converted(vq::q("%s:LIM:MASK:LOW?", c), vqscopeM_channel_string_to_int, reference);
}

// The upper bound of the mask. It is set on its own, and nothing here requires it to differ from
// the lower reference.
VQSCOPE_API int vqscopeM_single_calculate_mask_test_upper_reference(int handle, int calc, int reference) {
    vq::Instrument ins(handle);
    vq::Name c, r;
    int status = vq::channel_name(calc, c);
    if (status < 0) return status;
    if ((status = vq::channel_name(reference, r)) < 0) return status;
    if (ins.simulated()) return ins.twin(vqscopesim_single_calculate_mask_test_upper_reference, calc, reference);
    return ins.send("%s:LIM:MASK:UPP %s", c, r);
}

// Reads one bound only; vqscopeM_calculate_mask_test_query reads both under one lock.
VQSCOPE_API int vqscopeM_single_calculate_mask_test_upper_reference_query(int handle, int calc,
                                                                          int *reference) {
    vq::Instrument ins(handle, reference);
    vq::Name c;
    int status = vq::channel_name(calc, c);
    if (status < 0) return status;
    if (ins.simulated()) return ins.twin(vqscopesim_single_calculate_mask_test_upper_reference_query, calc, reference);
    return ins.query_converted(vq::q("%s:LIM:MASK:UPP?", c), vqscopeM_channel_string_to_int, reference);
}

// Chooses between testing everything, "ALL", and testing inside the gate, "GATE". Setting a gate
// does not change the method, so a caller has to set both.
VQSCOPE_API int vqscopeM_calculate_mask_test_method(int handle, int calc, int method) {
    vq::Instrument ins(handle);
    vq::Name c;
    int status = vq::channel_name(calc, c);
    if (status < 0) return status;
    // An unknown method is no keyword of the setting: -902 on both kinds of handle.
    const char *word = kMaskMethods.word(method);
    // Without this test a null pointer would reach the %s of the command. The calc name is
    // converted before it, so a bad calc is reported first.
    if (!word) return vq::kErrKeyword;
    if (ins.simulated()) return ins.twin(vqscopesim_calculate_mask_test_method, calc, method);
    return ins.send("%s:LIM:MASK:METH %s", c, word);
}

VQSCOPE_API int vqscopeM_calculate_mask_test_method_query(int handle, int calc, int *method) {
    vq::Instrument ins(handle, method);
    vq::Name c;
    int status = vq::channel_name(calc, c);
    if (status < 0) return status;
    if (ins.simulated()) return ins.twin(vqscopesim_calculate_mask_test_method_query, calc, method);
    // The reply word is looked up in the setter's table: "ALL" reads back as 0 and "GATE" as 1.
    return ins.query_keyword(vq::q("%s:LIM:MASK:METH?", c), kMaskMethods, method);
}

// Both ends go out in one command, so the gate never has a new start with an old stop. Their order
// is not checked here.
VQSCOPE_API int vqscopeM_single_calculate_mask_test_gate_time(int handle, int calc, double start,
                                                              double stop) {
    vq::Instrument ins(handle);
    vq::Name c;
    int status = vq::channel_name(calc, c);
    if (status < 0) return status;
    if (ins.simulated()) return ins.twin(vqscopesim_single_calculate_mask_test_gate_time, calc, start, stop);
    return ins.send("%s:LIM:MASK:GATE %lg,%lg", c, start, stop);
}

VQSCOPE_API int vqscopeM_single_calculate_mask_test_gate_time_query(int handle, int calc, double *start,
                                                                    double *stop) {
    vq::Instrument ins(handle, start, stop);
    vq::Name c;
    int status = vq::channel_name(calc, c);
    if (status < 0) return status;
    if (ins.simulated()) return ins.twin(vqscopesim_single_calculate_mask_test_gate_time_query, calc, start, stop);
    // One reply carries both ends, separated by a comma, in the order start, stop.
    return ins.query(vq::q("%s:LIM:MASK:GATE?", c), "%lg,%lg", start, stop);
}

// The gate given as point numbers. They are unsigned here, while the aggregate takes doubles and
// converts them with vq::point_from.
VQSCOPE_API int vqscopeM_single_calculate_mask_test_gate_points(int handle, int calc, unsigned first,
                                                                unsigned last) {
    vq::Instrument ins(handle);
    vq::Name c;
    int status = vq::channel_name(calc, c);
    if (status < 0) return status;
    if (ins.simulated()) return ins.twin(vqscopesim_single_calculate_mask_test_gate_points, calc, first, last);
    return ins.send("%s:LIM:MASK:GATE:POIN %u,%u", c, first, last);
}

// Returns the points in their own type; vqscopeM_calculate_mask_test_gate_query widens them to
// double.
VQSCOPE_API int vqscopeM_single_calculate_mask_test_gate_points_query(int handle, int calc, unsigned *first,
                                                                      unsigned *last) {
    vq::Instrument ins(handle, first, last);
    vq::Name c;
    int status = vq::channel_name(calc, c);
    if (status < 0) return status;
    if (ins.simulated()) return ins.twin(vqscopesim_single_calculate_mask_test_gate_points_query, calc, first, last);
    return ins.query(vq::q("%s:LIM:MASK:GATE:POIN?", c), "%u,%u", first, last);
}

// The gate given in frequency, with a command of its own; like the time gate it sends both ends
// together.
VQSCOPE_API int vqscopeM_single_calculate_mask_test_gate_frequency(int handle, int calc, double lower,
                                                                   double upper) {
    vq::Instrument ins(handle);
    vq::Name c;
    int status = vq::channel_name(calc, c);
    if (status < 0) return status;
    if (ins.simulated()) return ins.twin(vqscopesim_single_calculate_mask_test_gate_frequency, calc, lower, upper);
    return ins.send("%s:LIM:MASK:GATE:FREQ %lg,%lg", c, lower, upper);
}

// Also reached through vqscopeM_calculate_mask_test_gate_query when its kind is frequency.
VQSCOPE_API int vqscopeM_single_calculate_mask_test_gate_frequency_query(int handle, int calc,
                                                                         double *lower, double *upper) {
    vq::Instrument ins(handle, lower, upper);
    vq::Name c;
    int status = vq::channel_name(calc, c);
    if (status < 0) return status;
    if (ins.simulated()) return ins.twin(vqscopesim_single_calculate_mask_test_gate_frequency_query, calc, lower, upper);
    return ins.query(vq::q("%s:LIM:MASK:GATE:FREQ?", c), "%lg,%lg", lower, upper);
}

// Sends no limits, because the cursors supply them. This form has no query of its own; the
// aggregate query reads such a gate back as times.
VQSCOPE_API int vqscopeM_single_calculate_mask_test_gate_cursors(int handle, int calc) {
    vq::Instrument ins(handle);
    vq::Name c;
    int status = vq::channel_name(calc, c);
    if (status < 0) return status;
    if (ins.simulated()) return ins.twin(vqscopesim_single_calculate_mask_test_gate_cursors, calc);
    return ins.send("%s:LIM:MASK:GATE:CURS", c);
}

// Takes no calc: like the limit number, the offset is sent under a fixed "CALC:" and not under one
// channel's name.
VQSCOPE_API int vqscopeM_calculate_mask_test_horizontal_offset(int handle, double offset) {
    vq::Instrument ins(handle);
    if (ins.simulated()) return ins.twin(vqscopesim_calculate_mask_test_horizontal_offset, offset);
    return ins.send("CALC:LIM:MASK:HDEL %lg", offset);
}

VQSCOPE_API int vqscopeM_calculate_mask_test_horizontal_offset_query(int handle, double *offset) {
    vq::Instrument ins(handle, offset);
    if (ins.simulated()) return ins.twin(vqscopesim_calculate_mask_test_horizontal_offset_query, offset);
    return ins.query("CALC:LIM:MASK:HDEL?", "%lg", offset);
}

// The vertical partner of the horizontal offset, VDEL instead of HDEL. Each is sent alone, so
// changing one leaves the other.
VQSCOPE_API int vqscopeM_calculate_mask_test_vertical_offset(int handle, double offset) {
    vq::Instrument ins(handle);
    if (ins.simulated()) return ins.twin(vqscopesim_calculate_mask_test_vertical_offset, offset);
    return ins.send("CALC:LIM:MASK:VDEL %lg", offset);
}

VQSCOPE_API int vqscopeM_calculate_mask_test_vertical_offset_query(int handle, double *offset) {
    vq::Instrument ins(handle, offset);
    if (ins.simulated()) return ins.twin(vqscopesim_calculate_mask_test_vertical_offset_query, offset);
    return ins.query("CALC:LIM:MASK:VDEL?", "%lg", offset);
}

// A query that also starts the work: the instrument generates the masks and then replies, and that
// reply lands in result.
VQSCOPE_API int vqscopeM_calculate_mask_test_generate_masks(int handle, int calc, int *result) {
    vq::Instrument ins(handle, result);
    vq::Name c;
    int status = vq::channel_name(calc, c);
    if (status < 0) return status;
    // Comes before the time-out is suspended, so a simulated handle never has its time-out
    // changed.
    if (ins.simulated()) return ins.twin(vqscopesim_calculate_mask_test_generate_masks, calc, result);
    // Generating masks takes longer than any reply time-out. The saved setting comes back on
    // every path out, a failed query or reply included, so the handle never stays without one.
    // A time-out that cannot be switched off is an I/O failure like any other: returned at once.
    vq::TimeoutSuspended no_timeout(ins);
    // The guard has to stay a named local: an unnamed temporary would be destroyed at once and
    // restore the time-out before the query runs.
    if (no_timeout.status() < 0) return no_timeout.status();
    // With no time-out in force, this call blocks until the instrument answers or the connection
    // fails. The guard is destroyed after the query has returned.
    return ins.query(vq::q("%s:LIM:MASK:AUT?", c), "%d", result);
}

// ---- aggregates --------------------------------------------------------------------------------

VQSCOPE_API int vqscopeM_calculate_limit_test(int handle, int calc, int source, int measurement, double lower,
                                              double upper, int number) {
    // Every step opens the instrument again by handle; the outer hold stops other threads from
    // changing the calc halfway through.
    const vq::Hold hold(handle);  // one lock over every step
    // The source comes first because its command selects the limit test, to which the measurement
    // and both limits then belong. The limit number comes last and does not depend on the calc.
    return vq::in_order([&] { return vqscopeM_single_calculate_limit_test(handle, calc, source); },
                        [&] { return vqscopeM_single_calculate_limit_test_measurement(handle, calc, measurement); },
                        [&] { return vqscopeM_single_calculate_limit_test_lower_limit(handle, calc, lower); },
                        [&] { return vqscopeM_single_calculate_limit_test_upper_limit(handle, calc, upper); },
                        [&] { return vqscopeM_single_calculate_limit_number(handle, number); });
}

VQSCOPE_API int vqscopeM_calculate_limit_test_query(int handle, int calc, int *source, int *measurement,
                                                    double *lower, double *upper, int *number) {
    // The output pointers are given to the guard as well as to the steps, so they are known to it
    // before the first query runs.
    const vq::Steps steps(handle, source, measurement, lower, upper, number);  // one lock over every step
    // Only the function's first operand is passed on, as the source.
    int function = 0, second = 0;
    // The function itself is not checked: on a calc that is adding two channels, source receives
    // the first of them. On one without operands, source keeps the caller's value.
    return steps.in_order(
        [&] { return vqscopeM_single_calculate_function_query(handle, calc, &function, source, &second); },
        [&] { return vqscopeM_single_calculate_limit_test_measurement_query(handle, calc, measurement); },
        [&] { return vqscopeM_single_calculate_limit_test_lower_limit_query(handle, calc, lower); },
        [&] { return vqscopeM_single_calculate_limit_test_upper_limit_query(handle, calc, upper); },
        [&] { return vqscopeM_single_calculate_limit_number_query(handle, number); });
}

// A limit test with a fixed measurement and two reference channels in place of the numeric limits.
// Method, gate and offsets are not touched and have to be set separately.
VQSCOPE_API int vqscopeM_calculate_mask_test(int handle, int calc, int source, int lower_reference,
                                             int upper_reference, int number) {
    const vq::Hold hold(handle);  // one lock over every step
    // Must come before the mask settings, since it is what makes the calc a limit test.
    int status = vqscopeM_single_calculate_limit_test(handle, calc, source);
    if (status < 0) return status;
    // Replaces whatever quantity was tested before. If a later step fails, this change stays;
    // nothing is undone.
    if ((status = vqscopeM_single_calculate_limit_test_measurement(handle, calc, kMaskMeasurement)) < 0)
        return status;
    if ((status = vqscopeM_single_calculate_mask_test_lower_reference(handle, calc, lower_reference)) < 0)
        return status;
    if ((status = vqscopeM_single_calculate_mask_test_upper_reference(handle, calc, upper_reference)) < 0)
        return status;
    // The status of this last step is the result when the earlier ones succeeded.
    return vqscopeM_single_calculate_limit_number(handle, number);
}

VQSCOPE_API int vqscopeM_calculate_mask_test_query(int handle, int calc, int *source, int *lower_reference,
                                                   int *upper_reference, int *number) {
    const vq::Steps steps(handle, source, lower_reference, upper_reference, number);  // one lock over every step
    // Needed only because the function query refuses null outputs; both values are dropped.
    int function = 0, second = 0;
    // The tested quantity is not read, so the result does not show whether the calc is really
    // running a mask test. vqscopeM_single_calculate_limit_test_measurement_query tells that.
    return steps.in_order(
        [&] { return vqscopeM_single_calculate_function_query(handle, calc, &function, source, &second); },
        [&] { return vqscopeM_single_calculate_mask_test_lower_reference_query(handle, calc, lower_reference); },
        [&] { return vqscopeM_single_calculate_mask_test_upper_reference_query(handle, calc, upper_reference); },
        [&] { return vqscopeM_single_calculate_limit_number_query(handle, number); });
}

// One entry for all kinds of gate: kind decides whether first and second are times, point numbers
// or frequencies. It does not set the method to "GATE".
VQSCOPE_API int vqscopeM_calculate_mask_test_gate(int handle, int calc, int kind, double first, double second) {
    const vq::Hold hold(handle);  // one lock over every step
    switch (kind) {
    case VQSCOPE_MASK_GATE_TIME: return vqscopeM_single_calculate_mask_test_gate_time(handle, calc, first, second);
    case VQSCOPE_MASK_GATE_POINTS:
        // Points arrive as doubles because all kinds share one signature, so they are converted
        // before the call.
        return vqscopeM_single_calculate_mask_test_gate_points(handle, calc, vq::point_from(first), vq::point_from(second));
    case VQSCOPE_MASK_GATE_FREQUENCY:
        return vqscopeM_single_calculate_mask_test_gate_frequency(handle, calc, first, second);
    // first and second are ignored for this kind.
    case VQSCOPE_MASK_GATE_CURSORS: return vqscopeM_single_calculate_mask_test_gate_cursors(handle, calc);
    // Nothing has been sent at this point, so an unknown kind leaves the existing gate alone. The
    // query, by contrast, treats it as a time gate.
    default: return vq::kErrRange;
    }
}

// The kind selects the unit to read in; it is not compared with the way the gate was set.
VQSCOPE_API int vqscopeM_calculate_mask_test_gate_query(int handle, int calc, int kind, double *first,
                                                        double *second) {
    const vq::Steps steps(handle, first, second);  // one lock over every step
    if (int refused = steps.refusal()) return refused;  // the points are written apart from their reply
    if (kind == VQSCOPE_MASK_GATE_POINTS) {
        // Read into locals because the caller's variables are doubles. The zeros never reach the
        // caller unless the read counts as done.
        unsigned p0 = 0, p1 = 0;
        int status = vqscopeM_single_calculate_mask_test_gate_points_query(handle, calc, &p0, &p1);
        // A simulated instrument refuses a channel without a calc record with 1 and writes
        // nothing; only its 0 means the points were read.
        bool read = status >= 0 && (status == 0 || !vq::is_simulated_handle(handle));
        // A simulated status of 1 leaves both outputs alone, while the same 1 from a real
        // instrument counts as a read. Negative values never do.
        if (read) {
            *first = static_cast<double>(p0);
            *second = static_cast<double>(p1);
        }
        // The status is passed on unchanged, so a caller on a simulated handle can see the 1 and
        // know that nothing was written.
        return status;
    }
    if (kind == VQSCOPE_MASK_GATE_FREQUENCY)
        return vqscopeM_single_calculate_mask_test_gate_frequency_query(handle, calc, first, second);
    // Times for every other kind: the cursors gate is read back as its span, and an unknown
    // kind is not rejected.
    return vqscopeM_single_calculate_mask_test_gate_time_query(handle, calc, first, second);
}

}  // extern "C"
