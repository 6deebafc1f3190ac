// housekeeping.cpp - the instrument as a whole: device clear, error queue, operation complete,
// self test and its reports, temperature and memory, setups, undo and restore, identification
// LED, automatic setup, synchronisation and zoom, reference oscillator frequency.
#include "core/dispatch.hpp"
#include "core/link.hpp"
#include "vqscope.h"
#include "vqscopesim.h"

namespace {

constexpr const char *kInvalidSelection = "Invalid Log Selection";

// Selector text of the test report and count; 2 exists only with more than two inputs.
enum class Selector { kText, kNoSubmodule2, kFailed };
struct SelectorChoice {
    Selector kind;
    const char *text;
    int status;
};

// The input count is read only for selector 2. When that read fails the caller gets its
// status instead of a guess at the instrument's size, and nothing is sent.
SelectorChoice choose_selector(const vq::Instrument &ins, int selector) {
    if (int refused = ins.refusal()) return {Selector::kFailed, nullptr, refused};
    if (selector == 1) return {Selector::kText, "SUBM1", vq::kOk};
    if (selector != 2) return {Selector::kText, "BAS", vq::kOk};
    int inputs = 0, calc = 0, reference = 0;
    int status = vqscopeM_num_of_chan(ins.handle(), &inputs, &calc, &reference);
    if (status < 0) return {Selector::kFailed, nullptr, status};
    if (inputs <= 2) return {Selector::kNoSubmodule2, nullptr, vq::kOk};
    return {Selector::kText, "SUBM2", vq::kOk};
}

}  // namespace

extern "C" {

// ---- device clear and the error queue ----

VQSCOPE_API int vqscopeM_device_clear(int handle) {
    vq::Instrument ins(handle);
    if (ins.simulated()) return vq::kOk;
    return ins.clear();
}

VQSCOPE_API int vqscopeM_error_next(int handle, int *code) {
    vq::Instrument ins(handle, code);
    if (ins.simulated()) return ins.twin(vqscopesim_error_next, code);
    return ins.query("SYST:ERR?", "%d", code);
}

VQSCOPE_API int vqscopeM_error_count(int handle, int *count) {
    vq::Instrument ins(handle, count);
    if (ins.simulated()) return ins.twin(vqscopesim_error_count, count);
    return ins.query("SYST:ERR:COUN?", "%d", count);
}

VQSCOPE_API int vqscopeM_error_report(int handle, char *buffer) {
    vq::Instrument ins(handle, buffer);
    if (!buffer) return vq::kErrRange;
    if (ins.simulated()) {
        buffer[0] = '\0';
        return ins.nothing_to_do();
    }
    return ins.query_text("SYST:ERR:REP?", "%255[ -~]", buffer);
}

// The count is read again from the caller's variable before each step.
VQSCOPE_API int vqscopeM_errors(int handle, int *count, int *codes) {
    const vq::Steps steps(handle, count, codes);  // one lock over every step
    int status = steps.in_order([&] { return vqscopeM_error_count(handle, count); });
    if (status < 0) return status;
    for (int i = 0; i < *count; ++i) {
        status = vqscopeM_error_next(handle, &codes[i]);
        if (status < 0) return status;
    }
    return status;
}

VQSCOPE_API int vqscopeM_error_description(int32_t first, int32_t second) {
    const vq::Link *io = vq::link();
    if (!io) return vq::kErrOpen;
    return io->error_description(first, second);
}

// ---- operation complete ----

VQSCOPE_API int vqscopeM_operation_complete(int handle, int *flag) {
    vq::Instrument ins(handle, flag);
    if (ins.simulated()) return ins.twin(vqscopesim_operation_complete, flag);
    return ins.query("*OPC?", "%d", flag);
}

// Polls without pause: "*OPC?" itself waits on the instrument side, and only the I/O library's
// reply time-out ends a wait on an instrument that never answers.
VQSCOPE_API int vqscopeM_wait_operation_complete(int handle) {
    vq::Instrument ins(handle);
    int flag = 0;
    if (ins.simulated()) {
        (void)vqscopeM_operation_complete(handle, &flag);
        return vq::kOk;
    }
    for (;;) {
        int status = vqscopeM_operation_complete(handle, &flag);
        if (status < 0 || flag != 0) return status;
    }
}

// ---- self test ----

VQSCOPE_API int vqscopeM_self_test(int handle, int *result) {
    vq::Instrument ins(handle, result);
    if (ins.simulated()) return ins.twin(vqscopesim_self_test, result);
    return ins.query("*TST?", "%d", result);
}

// The selector is checked before the simulated one, so a simulated two-input instrument also
// answers selector 2 with the invalid-selection text.
VQSCOPE_API int vqscopeM_test_report(int handle, int selector, char *buffer) {
    vq::Instrument ins(handle, buffer);
    SelectorChoice choice = choose_selector(ins, selector);
    if (choice.kind == Selector::kFailed) return choice.status;
    if (choice.kind == Selector::kNoSubmodule2) {
        vq::copy_text(buffer, kInvalidSelection);
        return ins.nothing_to_do();
    }
    if (ins.simulated()) return ins.put(buffer, '\0');
    return ins.query_text(vq::q("SYST:TEST:REP? %s", choice.text), "%255[ -~]", buffer);
}

VQSCOPE_API int vqscopeM_test_count(int handle, int selector, int *count) {
    vq::Instrument ins(handle, count);
    SelectorChoice choice = choose_selector(ins, selector);
    if (choice.kind == Selector::kFailed) return choice.status;
    if (choice.kind == Selector::kNoSubmodule2 || ins.simulated()) return ins.put(count, 0);
    return ins.query(vq::q("SYST:TEST:COUN? %s", choice.text), "%d", count);
}

// ---- temperature and memory ----

VQSCOPE_API int vqscopeM_temperature(int handle, double *value) {
    vq::Instrument ins(handle, value);
    if (ins.simulated()) return ins.twin(vqscopesim_temperature, value);
    return ins.query("SYST:TEMP?", "%lg", value);
}

VQSCOPE_API int vqscopeM_memory(int handle, int *value) {
    vq::Instrument ins(handle, value);
    if (ins.simulated()) return ins.twin(vqscopesim_memory, value);
    return ins.query("SYST:MEM?", "%d", value);
}

VQSCOPE_API int vqscopeM_memory_clear(int handle) {
    vq::Instrument ins(handle);
    if (ins.simulated()) return vq::kOk;
    return ins.send("SYST:MEM:CLEAR");
}

// ---- setups, undo, restore ----

VQSCOPE_API int vqscopeM_save_state(int handle, int location) {
    vq::Instrument ins(handle);
    if (ins.simulated()) return vq::kOk;
    return ins.send("*SAV %d", location);
}

VQSCOPE_API int vqscopeM_recall_state(int handle, int location) {
    vq::Instrument ins(handle);
    if (ins.simulated()) return vq::kOk;
    return ins.send("*RCL %d", location);
}

VQSCOPE_API int vqscopeM_save_recall_state(int handle, int operation, int location) {
    vq::Instrument ins(handle);
    if (ins.simulated()) return vq::kOk;
    if (operation == VQSCOPE_SETUP_SAVE) return vqscopeM_save_state(handle, location);
    if (operation == VQSCOPE_SETUP_RECALL) return vqscopeM_recall_state(handle, location);
    return vq::kErrRange;
}

VQSCOPE_API int vqscopeM_undo(int handle) {
    vq::Instrument ins(handle);
    if (ins.simulated()) return vq::kOk;
    return ins.strout("SYST:UNDO\n");
}

VQSCOPE_API int vqscopeM_system_restore(int handle, uint16_t value) {
    vq::Instrument ins(handle);
    if (ins.simulated()) return ins.twin(vqscopesim_system_restore, value);
    return ins.send("SYST:REST %hu", static_cast<unsigned>(value));
}

VQSCOPE_API int vqscopeM_system_restore_query(int handle, uint16_t *value) {
    vq::Instrument ins(handle, value);
    if (ins.simulated()) return ins.twin(vqscopesim_system_restore_query, value);
    return ins.query("SYST:REST?", "%hu", value);
}

// ---- identification LED ----

VQSCOPE_API int vqscopeM_identification_led(int handle, int state) {
    vq::Instrument ins(handle);
    if (ins.simulated()) return ins.twin(vqscopesim_identification_led, state);
    return ins.send("SYST:IDEN %d", state);
}

VQSCOPE_API int vqscopeM_identification_led_query(int handle, int *state) {
    vq::Instrument ins(handle, state);
    if (ins.simulated()) return ins.twin(vqscopesim_identification_led_query, state);
    return ins.query("SYST:IDEN?", "%d", state);
}

// ---- automatic setup, synchronisation, zoom ----

VQSCOPE_API int vqscopeM_auto_setup(int handle) {
    vq::Instrument ins(handle);
    if (ins.simulated()) return ins.twin(vqscopesim_auto_setup);
    return ins.send("SENS:AUT");
}

// The instrument answers when the synchronisation is done; the answer itself carries nothing.
VQSCOPE_API int vqscopeM_auto_synch(int handle) {
    vq::Instrument ins(handle);
    if (ins.simulated()) return vq::kOk;
    int discarded = 0;
    return ins.query("TRAC:AUT:SYNC?", "%d", &discarded);
}

VQSCOPE_API int vqscopeM_auto_zoom(int handle, double first, double second) {
    vq::Instrument ins(handle);
    if (ins.simulated()) return vq::kOk;
    return ins.send("TRAC:AUT:ZOOM %lg,%lg", first, second);
}

VQSCOPE_API int vqscopeM_auto_zoom_query(int handle, double *first, double *second) {
    vq::Instrument ins(handle, first, second);
    if (ins.simulated()) return ins.nothing_to_do();
    return ins.query("TRAC:AUT:ZOOM?", "%lg,%lg", first, second);
}

// ---- reference oscillator frequency ----

VQSCOPE_API int vqscopeM_reference_oscillator_frequency(int handle, double *value) {
    vq::Instrument ins(handle, value);
    if (ins.simulated()) return ins.twin(vqscopesim_reference_oscillator_frequency, value);
    return ins.query("SENS:ROSC:FREQ?", "%lg", value);
}

}  // extern "C"
