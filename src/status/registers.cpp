// registers.cpp - the status byte, the standard event register and the register tree under
// operation and questionable, one function per register and operation; the aggregates that
// read or write the whole tree; preset, clear and operation-complete enable.
#include "core/dispatch.hpp"
#include "vqscope.h"
#include "vqscopesim.h"

namespace {

// Setter: the value formatted by "%d", or the twin on a simulated instrument.
int set_register(int handle, vq::fmt::Setting<int> command, int (*twin)(int), int value) {
    vq::Instrument ins(handle);
    // The twin's status is returned directly and the call ends here, so on a simulated instrument
    // the command text is never formatted or sent.
    if (ins.simulated()) return ins.twin(twin, value);
    // The value goes out as given, with no range check or masking: a value of 32 with "*SRE %d" is
    // sent as "*SRE 32". The template must hold exactly one integer conversion, since send refuses
    // at compile time a template that does not fit its arguments.
    return ins.send(command, value);
}

// Query: the reply read by "%d", or the twin on a simulated instrument.
int read_register(int handle, vq::QueryText query, int (*twin)(int *), int *value) {
    // The output pointer is handed over together with the handle, so a null output can be refused
    // before anything is asked. The setter above has no output and passes the handle alone.
    vq::Instrument ins(handle, value);
    if (ins.simulated()) return ins.twin(twin, value);
    // The reply must be a single decimal integer, and the value is stored as read, with no bits
    // masked or shifted.
    return ins.query(query, "%d", value);
}

// Digitizer functions first learn how many digitizers there are (one per two inputs). The
// input count's own failure is returned rather than guessed past, so nothing is sent to an
// instrument whose identification cannot be read. Returns 1 when digitizer @p n exists, 0
// when the call is to end with 0, or the count's negative status (-220, asking nothing, for a
// call refused for a null output).
int digitizer_exists(const vq::Instrument &ins, int n) {
    // This check comes before the input count because the count is itself a query: without it, a
    // call already refused for a null output would still cause traffic.
    if (int refused = ins.refusal()) return refused;
    // Only the input count matters here. The other two variables exist because the count function
    // has further outputs to fill.
    int inputs = 0, calc = 0, reference = 0;
    int status = vqscopeM_num_of_chan(ins.handle(), &inputs, &calc, &reference);
    // Only a negative status stops here; zero and positive results both count as success, and the
    // input count is then used.
    if (status < 0) return status;
    // The division rounds down. With 4 inputs there are 2 digitizers, so n = 2 gives 1 and n = 3
    // gives 0; with 2 inputs there is one digitizer, so n = 2 gives 0.
    return inputs / 2 < n ? 0 : 1;
}

// Setter for a register that exists once per digitizer. A return of 0 has two meanings, the
// command was sent or the digitizer is absent and nothing was sent, so callers cannot use it as
// proof that the value reached an instrument.
int set_digitizer(int handle, int n, vq::fmt::Setting<int, int> command, int (*twin)(int, int), int value) {
    vq::Instrument ins(handle);
    int exists = digitizer_exists(ins, n);
    // One test covers two endings: 0 ends the call quietly for an absent digitizer, and a negative
    // status from the count is passed on unchanged. Testing for negative alone would send commands
    // to digitizers that are not there.
    if (exists <= 0) return exists;
    // The twin is chosen only after the existence check, so a simulated instrument is held to its
    // own input count just as a real one is.
    if (ins.simulated()) return ins.twin(twin, n, value);
    // The digitizer number fills the first conversion and the value the second: n = 2 and value =
    // 5 give "STAT:QUES:TEST:DIG2:ENAB 5". Both are ints, so swapping them would still build.
    return ins.send(command, n, value);
}

// Query counterpart of set_digitizer. For an absent digitizer it returns 0 without asking and
// without storing a reply, so a caller that must tell this from a real reading should give the
// output a recognisable value first.
int read_digitizer(int handle, int n, vq::fmt::Question<int> query, int (*twin)(int, int *), int *value) {
    vq::Instrument ins(handle, value);
    int exists = digitizer_exists(ins, n);
    if (exists <= 0) return exists;
    if (ins.simulated()) return ins.twin(twin, n, value);
    // Two templates are at work: the first puts n into the query text, as in
    // "STAT:QUES:TEST:DIG2:COND?", and the second reads the reply into the output.
    return ins.query(vq::q<int>(query, n), "%d", value);
}

}  // namespace

extern "C" {

// ---- status byte and standard event ----

VQSCOPE_API int vqscopeM_single_status_register_enable(int handle, int value) {
    // This mask selects which status byte bits may request service. It does not change what
    // vqscopeM_single_status_register_query reads.
    return set_register(handle, "*SRE %d", vqscopesim_status_register_enable, value);
}
VQSCOPE_API int vqscopeM_single_status_register_enable_query(int handle, int *value) {
    return read_register(handle, "*SRE?", vqscopesim_status_register_enable_query, value);
}
// Reading the status byte with "*STB?" does not clear it. Its summary bits fall only when the
// registers behind them are read or cleared.
VQSCOPE_API int vqscopeM_single_status_register_query(int handle, int *value) {
    return read_register(handle, "*STB?", vqscopesim_single_status_register_query, value);
}

// Standard events reach the status byte's summary bit only through this mask, so with a mask of 0
// they can still be read with "*ESR?" but do not show in the status byte.
VQSCOPE_API int vqscopeM_single_standard_register_enable(int handle, int value) {
    return set_register(handle, "*ESE %d", vqscopesim_standard_register_enable, value);
}
VQSCOPE_API int vqscopeM_single_standard_register_enable_query(int handle, int *value) {
    return read_register(handle, "*ESE?", vqscopesim_standard_register_enable_query, value);
}
// By IEEE 488.2 reading this register also clears it, so a second read reports only what happened
// since the first. Code that needs several bits should read once and keep the value.
VQSCOPE_API int vqscopeM_single_standard_register_query(int handle, int *value) {
    return read_register(handle, "*ESR?", vqscopesim_single_standard_register_query, value);
}

// ---- operation ----

VQSCOPE_API int vqscopeM_single_operation_register_enable(int handle, int value) {
    return set_register(handle, "STAT:OPER:ENAB %d", vqscopesim_single_operation_register_enable, value);
}
VQSCOPE_API int vqscopeM_single_operation_register_enable_query(int handle, int *value) {
    return read_register(handle, "STAT:OPER:ENAB?", vqscopesim_single_operation_register_enable_query, value);
}
// This reads the latched events, and by the SCPI status model the read clears them. Use the
// condition query below for the present state without consuming events.
VQSCOPE_API int vqscopeM_single_operation_register_query(int handle, int *value) {
    return read_register(handle, "STAT:OPER?", vqscopesim_single_operation_register_query, value);
}
// The condition register follows the present state and is not cleared by reading, so polling it
// loses nothing, but a state that came and went between two polls is missed.
VQSCOPE_API int vqscopeM_single_operation_register_condition_query(int handle, int *value) {
    return read_register(handle, "STAT:OPER:COND?", vqscopesim_single_operation_register_condition_query, value);
}

// ---- questionable ----

VQSCOPE_API int vqscopeM_single_questionable_register_enable(int handle, int value) {
    return set_register(handle, "STAT:QUES:ENAB %d", vqscopesim_single_questionable_register_enable, value);
}
VQSCOPE_API int vqscopeM_single_questionable_register_enable_query(int handle, int *value) {
    return read_register(handle, "STAT:QUES:ENAB?", vqscopesim_single_questionable_register_enable_query, value);
}
// The latched bits here summarise the voltage, calibration, frequency and test registers below.
// Reading this one says which branch reported something; the detail has to be read from that
// branch's own register.
VQSCOPE_API int vqscopeM_single_questionable_register_query(int handle, int *value) {
    return read_register(handle, "STAT:QUES?", vqscopesim_single_questionable_register_query, value);
}
VQSCOPE_API int vqscopeM_single_questionable_register_condition_query(int handle, int *value) {
    return read_register(handle, "STAT:QUES:COND?", vqscopesim_single_questionable_register_condition_query,
                         value);
}

// ---- voltage ----

VQSCOPE_API int vqscopeM_single_voltage_register_enable(int handle, int value) {
    // This mask decides which voltage events are passed up to the questionable register. It must
    // be set along with the questionable mask if such an event is to reach the status byte.
    return set_register(handle, "STAT:QUES:VOLT:ENAB %d", vqscopesim_single_voltage_register_enable, value);
}
VQSCOPE_API int vqscopeM_single_voltage_register_enable_query(int handle, int *value) {
    return read_register(handle, "STAT:QUES:VOLT:ENAB?", vqscopesim_single_voltage_register_enable_query, value);
}
VQSCOPE_API int vqscopeM_single_voltage_register_query(int handle, int *value) {
    return read_register(handle, "STAT:QUES:VOLT?", vqscopesim_single_voltage_register_query, value);
}
VQSCOPE_API int vqscopeM_single_voltage_register_condition_query(int handle, int *value) {
    return read_register(handle, "STAT:QUES:VOLT:COND?", vqscopesim_single_voltage_register_condition_query, value);
}

// ---- calibration ----

VQSCOPE_API int vqscopeM_single_calibration_register_enable(int handle, int value) {
    return set_register(handle, "STAT:QUES:CAL:ENAB %d", vqscopesim_single_calibration_register_enable, value);
}
VQSCOPE_API int vqscopeM_single_calibration_register_enable_query(int handle, int *value) {
    return read_register(handle, "STAT:QUES:CAL:ENAB?", vqscopesim_single_calibration_register_enable_query, value);
}
VQSCOPE_API int vqscopeM_single_calibration_register_query(int handle, int *value) {
    return read_register(handle, "STAT:QUES:CAL?", vqscopesim_single_calibration_register_query, value);
}
VQSCOPE_API int vqscopeM_single_calibration_register_condition_query(int handle, int *value) {
    return read_register(handle, "STAT:QUES:CAL:COND?", vqscopesim_single_calibration_register_condition_query,
                         value);
}

// ---- frequency ----

VQSCOPE_API int vqscopeM_single_frequency_register_enable(int handle, int value) {
    return set_register(handle, "STAT:QUES:FREQ:ENAB %d", vqscopesim_single_frequency_register_enable, value);
}
VQSCOPE_API int vqscopeM_single_frequency_register_enable_query(int handle, int *value) {
    return read_register(handle, "STAT:QUES:FREQ:ENAB?", vqscopesim_single_frequency_register_enable_query, value);
}
VQSCOPE_API int vqscopeM_single_frequency_register_query(int handle, int *value) {
    return read_register(handle, "STAT:QUES:FREQ?", vqscopesim_single_frequency_register_query, value);
}
VQSCOPE_API int vqscopeM_single_frequency_register_condition_query(int handle, int *value) {
    return read_register(handle, "STAT:QUES:FREQ:COND?", vqscopesim_single_frequency_register_condition_query,
                         value);
}

// ---- test ----

VQSCOPE_API int vqscopeM_single_test_register_enable(int handle, int value) {
    return set_register(handle, "STAT:QUES:TEST:ENAB %d", vqscopesim_single_test_register_enable, value);
}
VQSCOPE_API int vqscopeM_single_test_register_enable_query(int handle, int *value) {
    return read_register(handle, "STAT:QUES:TEST:ENAB?", vqscopesim_single_test_register_enable_query, value);
}
VQSCOPE_API int vqscopeM_single_test_register_query(int handle, int *value) {
    return read_register(handle, "STAT:QUES:TEST?", vqscopesim_single_test_register_query, value);
}
VQSCOPE_API int vqscopeM_single_test_register_condition_query(int handle, int *value) {
    return read_register(handle, "STAT:QUES:TEST:COND?", vqscopesim_single_test_register_condition_query, value);
}

// ---- digitizers ----

VQSCOPE_API int vqscopeM_single_digitizer_register_enable(int handle, int digitizer, int value) {
    // Digitizer registers sit below test, which sits below questionable. For a digitizer event to
    // show in the status byte, the masks of the digitizer, test and questionable registers must
    // all let it through. Digitizers are numbered from 1, as the aggregates below use them.
    return set_digitizer(handle, digitizer, "STAT:QUES:TEST:DIG%d:ENAB %d", vqscopesim_single_digitizer_register_enable,
                         value);
}
VQSCOPE_API int vqscopeM_single_digitizer_register_enable_query(int handle, int digitizer, int *value) {
    return read_digitizer(handle, digitizer, "STAT:QUES:TEST:DIG%d:ENAB?",
                          vqscopesim_single_digitizer_register_enable_query, value);
}
VQSCOPE_API int vqscopeM_single_digitizer_register_query(int handle, int digitizer, int *value) {
    return read_digitizer(handle, digitizer, "STAT:QUES:TEST:DIG%d?", vqscopesim_single_digitizer_register_query,
                          value);
}
VQSCOPE_API int vqscopeM_single_digitizer_register_condition_query(int handle, int digitizer, int *value) {
    return read_digitizer(handle, digitizer, "STAT:QUES:TEST:DIG%d:COND?",
                          vqscopesim_single_digitizer_register_condition_query, value);
}

// ---- aggregates ----

VQSCOPE_API int vqscopeM_status(int handle, int condition, int *status_byte, int *frequency, int *test,
                                int *operation, int *standard, int *questionable, int *voltage,
                                int *calibration, int *digitizer1, int *digitizer2) {
    // The outputs are listed in parameter order, which is not the order of the steps: standard is
    // the fifth output but is read second.
    const vq::Steps steps(handle, status_byte, frequency, test, operation, standard, questionable, voltage,
                          calibration, digitizer1, digitizer2);  // one lock over every step
    // Any nonzero value selects the condition registers. The status byte and the standard event
    // register have no condition form here, so both branches read them the same way, and "*ESR?"
    // clears the standard events even in this branch.
    if (condition) {
        return steps.in_order(
            [&] { return vqscopeM_single_status_register_query(handle, status_byte); },
            [&] { return vqscopeM_single_standard_register_query(handle, standard); },
            [&] { return vqscopeM_single_frequency_register_condition_query(handle, frequency); },
            [&] { return vqscopeM_single_test_register_condition_query(handle, test); },
            [&] { return vqscopeM_single_operation_register_condition_query(handle, operation); },
            [&] { return vqscopeM_single_questionable_register_condition_query(handle, questionable); },
            [&] { return vqscopeM_single_voltage_register_condition_query(handle, voltage); },
            [&] { return vqscopeM_single_calibration_register_condition_query(handle, calibration); },
            [&] { return vqscopeM_single_digitizer_register_condition_query(handle, 1, digitizer1); },
            [&] { return vqscopeM_single_digitizer_register_condition_query(handle, 2, digitizer2); });
    }
    // The status byte is read first on purpose of order: the event reads after it clear their
    // registers, which would drop the summary bits it reports. Events returned here are consumed,
    // so an immediate second call can report zeros.
    return steps.in_order([&] { return vqscopeM_single_status_register_query(handle, status_byte); },
                          [&] { return vqscopeM_single_standard_register_query(handle, standard); },
                          [&] { return vqscopeM_single_frequency_register_query(handle, frequency); },
                          [&] { return vqscopeM_single_test_register_query(handle, test); },
                          [&] { return vqscopeM_single_operation_register_query(handle, operation); },
                          [&] { return vqscopeM_single_questionable_register_query(handle, questionable); },
                          [&] { return vqscopeM_single_voltage_register_query(handle, voltage); },
                          [&] { return vqscopeM_single_calibration_register_query(handle, calibration); },
                          [&] { return vqscopeM_single_digitizer_register_query(handle, 1, digitizer1); },
                          [&] { return vqscopeM_single_digitizer_register_query(handle, 2, digitizer2); });
}

// The parameters are all ints in an order that differs from the steps below, so swapped arguments
// build without complaint and set the wrong masks. Check each step by name when changing either
// list.
VQSCOPE_API int vqscopeM_event_status_enable(int handle, int status_byte, int frequency, int test, int operation,
                                             int standard, int questionable, int voltage, int calibration,
                                             int digitizer1, int digitizer2) {
    // The object must keep its name: an unnamed temporary would be destroyed at the end of this
    // statement, before the first step runs.
    const vq::Hold hold(handle);  // one lock over every step
    // Each step is a lambda because C++ does not fix the order in which function arguments are
    // evaluated; plain calls here could send the commands in any order. With two inputs, the last
    // step returns 0 and the digitizer2 mask is dropped without an error.
    return vq::in_order([&] { return vqscopeM_single_status_register_enable(handle, status_byte); },
                    [&] { return vqscopeM_single_standard_register_enable(handle, standard); },
                    [&] { return vqscopeM_single_frequency_register_enable(handle, frequency); },
                    [&] { return vqscopeM_single_test_register_enable(handle, test); },
                    [&] { return vqscopeM_single_operation_register_enable(handle, operation); },
                    [&] { return vqscopeM_single_questionable_register_enable(handle, questionable); },
                    [&] { return vqscopeM_single_voltage_register_enable(handle, voltage); },
                    [&] { return vqscopeM_single_calibration_register_enable(handle, calibration); },
                    [&] { return vqscopeM_single_digitizer_register_enable(handle, 1, digitizer1); },
                    [&] { return vqscopeM_single_digitizer_register_enable(handle, 2, digitizer2); });
}

// Reads back the masks that vqscopeM_event_status_enable writes, with the same parameter order and
// the same step order. With two inputs nothing is stored in digitizer2.
VQSCOPE_API int vqscopeM_event_status_enable_query(int handle, int *status_byte, int *frequency, int *test,
                                                   int *operation, int *standard, int *questionable, int *voltage,
                                                   int *calibration, int *digitizer1, int *digitizer2) {
    const vq::Steps steps(handle, status_byte, frequency, test, operation, standard, questionable, voltage,
                          calibration, digitizer1, digitizer2);  // one lock over every step
    return steps.in_order([&] { return vqscopeM_single_status_register_enable_query(handle, status_byte); },
                          [&] { return vqscopeM_single_standard_register_enable_query(handle, standard); },
                          [&] { return vqscopeM_single_frequency_register_enable_query(handle, frequency); },
                          [&] { return vqscopeM_single_test_register_enable_query(handle, test); },
                          [&] { return vqscopeM_single_operation_register_enable_query(handle, operation); },
                          [&] { return vqscopeM_single_questionable_register_enable_query(handle, questionable); },
                          [&] { return vqscopeM_single_voltage_register_enable_query(handle, voltage); },
                          [&] { return vqscopeM_single_calibration_register_enable_query(handle, calibration); },
                          [&] { return vqscopeM_single_digitizer_register_enable_query(handle, 1, digitizer1); },
                          [&] { return vqscopeM_single_digitizer_register_enable_query(handle, 2, digitizer2); });
}

// ---- preset, clear, operation-complete enable ----

VQSCOPE_API int vqscopeM_status_preset(int handle) {
    vq::Instrument ins(handle);
    // A simulated instrument reports success and its simulated registers are left as they are, so
    // masks set earlier still read back afterwards.
    if (ins.simulated()) return vq::kOk;
    // In SCPI a preset sets the enable masks of the operation and questionable tree to defaults
    // but leaves latched events alone; vqscopeM_clear_status does the reverse.
    return ins.send("STAT:PRES");
}

VQSCOPE_API int vqscopeM_clear_status(int handle) {
    vq::Instrument ins(handle);
    if (ins.simulated()) return vq::kOk;
    // The text handed to strout carries its own line end, unlike the templates given to send in
    // this code. Keep the newline if the command is changed.
    return ins.strout("*CLS\n");
}

// Sends "*OPC", not "*OPC?", so there is no reply to read. Completion shows up later as bit 0 of
// the standard event register, seen through vqscopeM_single_standard_register_query, and reaches
// the status byte only if the standard mask includes 1.
VQSCOPE_API int vqscopeM_enable_operation_complete(int handle) {
    vq::Instrument ins(handle);
    if (ins.simulated()) return vq::kOk;
    return ins.strout("*OPC\n");
}

}  // extern "C"
