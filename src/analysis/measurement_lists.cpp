// measurement_lists.cpp - the four measurement lists: on/off, entries, clearing and the report
// of all eight results, with or without a status word per entry.
#include "core/dispatch.hpp"
#include "vqscope.h"
#include "vqscopesim.h"

namespace {

// List index 0-3 is list number 1-4; every other index addresses list 1, so the hardware path
// never rejects a list.
int list_number(int list) { return list >= 1 && list <= 3 ? list + 1 : 1; }

// Entry index 0-7 is entry number 1-8; every other index addresses entry 1.
int entry_number(unsigned entry) { return entry >= 1 && entry <= 7 ? static_cast<int>(entry) + 1 : 1; }

// "<channel>,<keyword>": the name up to the comma and the word after it, each bounded to a
// 256-byte buffer. Both are written only when the reply could be read.
constexpr const char *kEntryReply = "%255[^,],%255s";

}  // namespace

extern "C" {

VQSCOPE_API int vqscopeM_measure_list_enable(int handle, int list, int state) {
    vq::Instrument ins(handle);
    if (ins.simulated()) return ins.twin(vqscopesim_measure_list_enable, list, state);
    return ins.send("MEAS:LIST%d %d", list_number(list), state);
}

VQSCOPE_API int vqscopeM_measure_list_query(int handle, int list, int *state) {
    vq::Instrument ins(handle, state);
    if (ins.simulated()) return ins.twin(vqscopesim_measure_list_query, list, state);
    return ins.query(vq::q("MEAS:LIST%d?", list_number(list)), "%d", state);
}

VQSCOPE_API int vqscopeM_measure_list_clear(int handle, int list) {
    vq::Instrument ins(handle);
    if (ins.simulated()) return ins.twin(vqscopesim_measure_list_clear, list);
    return ins.send("MEAS:LIST%d:CLE", list_number(list));
}

// The channel and then the code are converted before the simulated test, so a bad argument
// fails with -220 on every instrument.
VQSCOPE_API int vqscopeM_measure_list_measurement(int handle, int list, unsigned entry, int channel,
                                                  int measurement) {
    vq::Instrument ins(handle);
    vq::Name name, keyword;
    int status = vq::channel_name(channel, name);
    if (status < 0) return status;
    status = vq::measurement_name(measurement, keyword);
    if (status < 0) return status;
    if (ins.simulated()) return ins.twin(vqscopesim_measure_list_measurement, list, entry, channel, measurement);
    return ins.send("MEAS:LIST%d:MEAS%d %s,%s", list_number(list), entry_number(entry), name, keyword);
}

VQSCOPE_API int vqscopeM_measure_list_measurement_query(int handle, int list, unsigned entry, int *channel,
                                                        int *measurement) {
    vq::Instrument ins(handle, channel, measurement);
    if (ins.simulated()) return ins.twin(vqscopesim_measure_list_measurement_query, list, entry, channel, measurement);
    int status = ins.ask("MEAS:LIST%d:MEAS%d?", list_number(list), entry_number(entry));
    if (status < 0) return status;
    vq::Word name, keyword;
    status = ins.receive(kEntryReply, &name, &keyword);
    if (status < 0) return status;
    // The channel is written before the keyword is looked at: a bad keyword leaves it written.
    status = vqscopeM_channel_string_to_int(name.text, channel);
    if (status < 0) return status;
    return vqscopeM_measurement_string_to_int(keyword.text, measurement);
}

VQSCOPE_API int vqscopeM_measure_list_measurement_clear(int handle, int list, unsigned entry) {
    vq::Instrument ins(handle);
    if (ins.simulated()) return ins.twin(vqscopesim_measure_list_measurement_clear, list, entry);
    return ins.send("MEAS:LIST%d:MEAS%d:CLE", list_number(list), entry_number(entry));
}

VQSCOPE_API int vqscopeM_measure_list_report(int handle, int list, double report[8]) {
    vq::Instrument ins(handle, report);
    if (ins.simulated()) return ins.twin(vqscopesim_measure_list_report, list, report);
    double *r = report;
    return ins.query(vq::q("MEAS:LIST%d:REP?", list_number(list)), "%lg,%lg,%lg,%lg,%lg,%lg,%lg,%lg", &r[0],
                     &r[1], &r[2], &r[3], &r[4], &r[5], &r[6], &r[7]);
}

VQSCOPE_API int vqscopeM_measure_list_report_status(int handle, int list, double report[8],
                                                    uint16_t status[8]) {
    vq::Instrument ins(handle, report, status);
    if (ins.simulated()) return ins.twin(vqscopesim_measure_list_report_status, list, report, status);
    double *r = report;
    uint16_t *s = status;
    return ins.query(vq::q("MEAS:LIST%d:REP?", list_number(list)),
                     "%lg,%lg,%lg,%lg,%lg,%lg,%lg,%lg,%hu,%hu,%hu,%hu,%hu,%hu,%hu,%hu", &r[0], &r[1], &r[2],
                     &r[3], &r[4], &r[5], &r[6], &r[7], &s[0], &s[1], &s[2], &s[3], &s[4], &s[5], &s[6], &s[7]);
}

}  // extern "C"
