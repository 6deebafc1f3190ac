// calibration.cpp - calibration adjustments, defaults, the calibration store, calibration data,
// the calibration date, self-calibration and the measured reference frequency.
//
// Most commands exist only on some models; a model outside a command's list (and the simulated
// instrument, unless a twin answers) gets status 0 and nothing is sent.
#include <cstdint>

#include "core/dispatch.hpp"
#include "status/calibration_guard.hpp"
#include "vqscope.h"
#include "vqscopesim.h"

namespace {

// Guards as the "%u" and "%d" fields of the commands expect them.
constexpr unsigned kGuard1 = vqcal::kGuard1;
constexpr unsigned kGuard2 = vqcal::kGuard2;
// The second guard again, as an int for the two default commands that print it with "%d". The
// source is a uint16_t, so either type holds every value unchanged: 65535 stays 65535.
constexpr int kGuard2AsInt = vqcal::kGuard2;

// What the model's calibration commands are.
const vq::Calibration &calibration(const vq::Instrument &ins) { return ins.profile().calibration; }

// Passed to block_in by vqscopeM_calibrate_reference_frequency_query, the one function here that
// reads its value by address instead of sending a text query. The number is above 0x7FFFFFFF, so
// it has to stay in an unsigned 32-bit type.
constexpr uint32_t kReferenceFrequencyAddress = 0x9010007Cu;

// Every hardware model: any code but the simulated one.
bool hardware(const vq::Instrument &ins) { return !ins.simulated(); }

}  // namespace

extern "C" {

// ---- adjustments, defaults and the store ----

VQSCOPE_API int vqscopeM_calibrate_trigger_zero_adjust(int handle, int channel, double value) {
    vq::Instrument ins(handle);
    int input = vq::input_number(channel);
    // Returning kOk here means that status 0 alone does not tell a caller the adjustment was sent.
    // The same flag gates the zero and the gain adjustment, so a model has both or neither.
    if (!calibration(ins).trigger_adjust) return vq::kOk;
    return ins.send("CAL:TRIG%d:ZADJ %u,%lg", input, kGuard1, value);
}

VQSCOPE_API int vqscopeM_calibrate_trigger_gain_adjust(int handle, int channel, double value) {
    vq::Instrument ins(handle);
    int input = vq::input_number(channel);
    if (!calibration(ins).trigger_adjust) return vq::kOk;
    return ins.send("CAL:TRIG%d:GADJ %u,%lg", input, kGuard1, value);
}

VQSCOPE_API int vqscopeM_calibrate_range_adjust(int handle, int channel, double value) {
    vq::Instrument ins(handle);
    int input = vq::input_number(channel);
    // One flag, input_tables, gates the range and input adjustments, their two data queries and
    // the converter table query. Setting it in a model's profile turns on all five together.
    if (!calibration(ins).input_tables) return vq::kOk;
    return ins.send("CAL:RANG%d:ADJ %u,%lg", input, kGuard2, value);
}

VQSCOPE_API int vqscopeM_calibrate_input_adjust(int handle, int channel, double value) {
    vq::Instrument ins(handle);
    int input = vq::input_number(channel);
    if (!calibration(ins).input_tables) return vq::kOk;
    return ins.send("CAL:INP%d:ADJ %u,%lg", input, kGuard2, value);
}

VQSCOPE_API int vqscopeM_calibrate_gain_adjust(int handle, int channel, double a, double b, int n, double c) {
    vq::Instrument ins(handle);
    int input = vq::input_number(channel);
    if (!calibration(ins).gain) return vq::kOk;
    // Two forms of one command. With input 2, a = 1, b = 0.5, n = 3 and c = 0.1, a model with
    // gain_arguments gets "CAL:GAIN2:ADJ" followed by the guard and 1,0.5,3,0.1. Another model
    // with gain gets only the guard and 0.1, and a, b and n are ignored.
    if (calibration(ins).gain_arguments) return ins.send("CAL:GAIN%d:ADJ %u,%lg,%lg,%d,%lg", input, kGuard1, a, b, n, c);
    return ins.send("CAL:GAIN%d:ADJ %u,%lg", input, kGuard1, c);
}

VQSCOPE_API int vqscopeM_calibrate_reference_oscillator_adjust(int handle, int value) {
    vq::Instrument ins(handle);
    // No profile flag is consulted here: the command goes to every model except the simulated one,
    // as do the external adjustment, the defaults, save and restore.
    if (!hardware(ins)) return vq::kOk;
    return ins.send("CAL:ROSC:ADJ %u,%d", kGuard2, value);
}

VQSCOPE_API int vqscopeM_calibrate_external_adjust(int handle, double value) {
    vq::Instrument ins(handle);
    if (!hardware(ins)) return vq::kOk;
    return ins.send("CAL:EXT:ADJ %u,%lg", kGuard2, value);
}

VQSCOPE_API int vqscopeM_calibrate_reference_oscillator_default(int handle) {
    vq::Instrument ins(handle);
    if (!hardware(ins)) return vq::kOk;
    return ins.send("CAL:ROSC:DEF %d", kGuard2AsInt);
}

VQSCOPE_API int vqscopeM_calibrate_external_default(int handle) {
    vq::Instrument ins(handle);
    if (!hardware(ins)) return vq::kOk;
    return ins.send("CAL:EXT:DEF %d", kGuard2AsInt);
}

VQSCOPE_API int vqscopeM_calibrate_default(int handle) {
    vq::Instrument ins(handle);
    if (!hardware(ins)) return vq::kOk;
    return ins.send("CAL:DEF %u", kGuard1);
}

VQSCOPE_API int vqscopeM_calibrate_save(int handle) {
    vq::Instrument ins(handle);
    if (!hardware(ins)) return vq::kOk;
    return ins.send("CAL:SAVE %u", kGuard1);
}

VQSCOPE_API int vqscopeM_calibrate_restore(int handle) {
    vq::Instrument ins(handle);
    if (!hardware(ins)) return vq::kOk;
    // There is no guard or value to format, so the text goes out through strout as it stands and
    // carries its own newline, which the formats given to send do not.
    return ins.strout("CAL:REST\n");
}

// ---- calibration data ----

VQSCOPE_API int vqscopeM_calibrate_range_data_query(int handle, int channel, uint32_t *first, uint32_t *second) {
    vq::Instrument ins(handle, first, second);
    int input = vq::input_number(channel);
    if (!calibration(ins).input_tables) return ins.nothing_to_do();
    return ins.query(vq::q("CAL:RANG%d:DATA?", input), "%u,%u", first, second);
}

VQSCOPE_API int vqscopeM_calibrate_input_data_query(int handle, int channel, uint32_t *first, uint32_t *second) {
    vq::Instrument ins(handle, first, second);
    int input = vq::input_number(channel);
    if (!calibration(ins).input_tables) return ins.nothing_to_do();
    return ins.query(vq::q("CAL:INP%d:DATA?", input), "%u,%u", first, second);
}

VQSCOPE_API int vqscopeM_calibrate_trigger_data_query(int handle, int channel, uint32_t *first, uint32_t *second) {
    vq::Instrument ins(handle, first, second);
    int input = vq::input_number(channel);
    if (!hardware(ins)) return ins.nothing_to_do();
    return ins.query(vq::q("CAL:TRIG%d:DATA?", input), "%u,%u", first, second);
}

VQSCOPE_API int vqscopeM_calibrate_external_data_query(int handle, uint32_t *first, uint32_t *second) {
    vq::Instrument ins(handle, first, second);
    if (!hardware(ins)) return ins.nothing_to_do();
    return ins.query("CAL:EXT:DATA?", "%u,%u", first, second);
}

VQSCOPE_API int vqscopeM_calibrate_reference_oscillator_data_query(int handle, uint32_t *data) {
    vq::Instrument ins(handle, data);
    if (!hardware(ins)) return ins.nothing_to_do();
    return ins.query("CAL:ROSC:DATA?", "%u", data);
}

VQSCOPE_API int vqscopeM_calibrate_offset_data_query(int handle, int channel, double a, double b, int n,
                                                     uint32_t *first, uint32_t *second) {
    vq::Instrument ins(handle, first, second);
    int input = vq::input_number(channel);
    switch (calibration(ins).offset) {
    case vq::OffsetData::kBoth:
        return ins.query(vq::q("CAL:OFFS%d:DATA?", input), "%u,%u", first, second);
    case vq::OffsetData::kBothWithArguments:
        return ins.query(vq::q("CAL:OFFS%d:DATA? %lg,%lg,%d", input, a, b, n), "%u,%u", first, second);
    case vq::OffsetData::kSecondOnly:
        return ins.query(vq::q("CAL:OFFS%d:DATA?", input), "%u", second);
    case vq::OffsetData::kNone:
        break;
    }
    return ins.nothing_to_do();
}

VQSCOPE_API int vqscopeM_calibrate_gain_data_query(int handle, int channel, double a, double b, int n,
                                                   uint32_t *data) {
    vq::Instrument ins(handle, data);
    int input = vq::input_number(channel);
    if (!calibration(ins).gain) return ins.nothing_to_do();
    if (calibration(ins).gain_arguments) return ins.query(vq::q("CAL:GAIN%d:DATA? %lg,%lg,%d", input, a, b, n), "%u", data);
    return ins.query(vq::q("CAL:GAIN%d:DATA?", input), "%u", data);
}

VQSCOPE_API int vqscopeM_calibrate_adc_table_data_query(int handle, int channel, int entry, uint32_t *first,
                                                        uint32_t *second) {
    vq::Instrument ins(handle, first, second);
    int input = vq::input_number(channel);
    if (!calibration(ins).input_tables) return ins.nothing_to_do();
    return ins.query(vq::q("CAL:ADC%d:TDAT? %d", input, entry), "%u,%u", first, second);
}

// The converter number goes into the query as given, not as an input number.
VQSCOPE_API int vqscopeM_calibrate_adc_data_query(int handle, int converter, uint32_t *first, uint32_t *second,
                                                  uint32_t *third, uint32_t *fourth) {
    vq::Instrument ins(handle, first, second, third, fourth);
    if (!calibration(ins).gain) return ins.nothing_to_do();
    auto question = vq::q("CAL:ADC:DATA? %d", converter);
    if (calibration(ins).converter_fields == 4)
        return ins.query(question, "%u,%u,%u,%u", first, second, third, fourth);
    return ins.query(question, "%u,%u", first, second);
}

// ---- date, self-calibration, reference frequency ----

VQSCOPE_API int vqscopeM_calibrate_date(int handle, uint16_t *first, uint16_t *second, uint16_t *third) {
    vq::Instrument ins(handle, first, second, third);
    if (ins.simulated()) return ins.twin(vqscopesim_calibrate_date, first, second, third);
    return ins.query("CAL:DATE?", "%hu,%hu,%hu", first, second, third);
}

// Self-calibration outlasts any reply time-out, so the time-out is off for the run. It is
// restored on every path, the failed send and read included, so that a failed run does not
// leave the instrument without a time-out. A time-out that cannot be switched off is returned
// at once, before the run starts, like any other I/O failure.
VQSCOPE_API int vqscopeM_calibrate(int handle, int *result) {
    vq::Instrument ins(handle, result);
    if (ins.simulated()) return ins.twin(vqscopesim_calibrate, result);
    vq::TimeoutSuspended no_timeout(ins);
    if (no_timeout.status() < 0) return no_timeout.status();
    int status = ins.query("*CAL?", "%d", result);
    no_timeout.restore();
    return status;
}

VQSCOPE_API int vqscopeM_calibrate_reference_frequency_query(int handle, uint32_t *frequency) {
    vq::Instrument ins(handle, frequency);
    if (ins.simulated()) {
        *frequency = 0;
        return ins.nothing_to_do();
    }
    uint32_t value = 0;
    int status = ins.block_in(kReferenceFrequencyAddress, sizeof value, &value);
    if (status >= 0) *frequency = value;
    return status;
}

}  // extern "C"
