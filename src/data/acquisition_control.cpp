// acquisition_control.cpp - starting, forcing, stopping and watching acquisitions, and the
// capture wait that polls the running state.
#include <unistd.h>

#include <ctime>

#include "core/dispatch.hpp"
#include "vqscope.h"
#include "vqscopesim.h"

namespace {

constexpr useconds_t kCapturePause = 50000;  // between two polls of the running state
constexpr int kWaitForever = -1;
constexpr int kRunning = 1;
constexpr int kTriggerEventBit = 256;  // bit 8 of the operation status register

}  // namespace

extern "C" {

VQSCOPE_API int vqscopeM_initiate(int handle) {
    vq::Instrument ins(handle);
    if (ins.simulated()) return ins.twin(vqscopesim_initiate);
    return ins.strout("INIT\n");
}

VQSCOPE_API int vqscopeM_abort(int handle) {
    vq::Instrument ins(handle);
    if (ins.simulated()) return vq::kOk;
    return ins.abort("ABOR");
}

VQSCOPE_API int vqscopeM_soft_trigger(int handle) {
    vq::Instrument ins(handle);
    if (ins.simulated()) return ins.twin(vqscopesim_soft_trigger);
    return ins.strout("*TRG\n");
}

VQSCOPE_API int vqscopeM_soft_trigger_a(int handle) {
    vq::Instrument ins(handle);
    if (ins.simulated()) return ins.twin(vqscopesim_soft_trigger);
    return ins.strout("TRIG:IMM\n");
}

VQSCOPE_API int vqscopeM_soft_arm(int handle, int value) {
    vq::Instrument ins(handle);
    if (ins.simulated()) return ins.twin(vqscopesim_soft_arm, value);
    return ins.send("ARM %d", value);
}

VQSCOPE_API int vqscopeM_arm_state_query(int handle, int *state) {
    vq::Instrument ins(handle, state);
    if (ins.simulated()) return ins.twin(vqscopesim_arm_state_query, state);
    return ins.query("ARM?", "%d", state);
}

VQSCOPE_API int vqscopeM_initiate_query(int handle, int *running) {
    vq::Instrument ins(handle, running);
    if (ins.simulated()) return ins.twin(vqscopesim_initiate_query, running);
    return ins.query("INIT?", "%d", running);
}

// Complete only for a running state of exactly 0; any other value counts as not complete.
VQSCOPE_API int vqscopeM_capture_complete_query(int handle, int *complete) {
    vq::Instrument ins(handle, complete);
    if (ins.simulated()) return ins.twin(vqscopesim_capture_complete_query, complete);
    int running = 0;
    int status = ins.step([&] { return vqscopeM_initiate_query(handle, &running); });
    if (status < 0) return status;
    *complete = running == 0 ? 1 : 0;
    return status;
}

VQSCOPE_API int vqscopeM_trigger_event_query(int handle, int *triggered) {
    vq::Instrument ins(handle, triggered);
    if (ins.simulated()) return ins.twin(vqscopesim_trigger_event_query, triggered);
    int reg = 0;
    int status = ins.step([&] { return vqscopeM_single_operation_register_query(handle, &reg); });
    if (status < 0) return status;
    *triggered = (reg & kTriggerEventBit) >> 8;
    return status;
}

VQSCOPE_API int vqscopeM_trigger_timestamp(int handle, double *timestamp) {
    vq::Instrument ins(handle, timestamp);
    if (ins.simulated()) return ins.twin(vqscopesim_trigger_timestamp, timestamp);
    return ins.query("TRIG:TIM?", "%lg", timestamp);
}

// The wait keeps polling only while the running state is exactly 1 (unlike the complete
// query, which wants exactly 0). The pause falls between receiving a reply and looking at it,
// from the second pass on, so the first re-query follows the first reply at once.
VQSCOPE_API int vqscopeM_capture_waveform(int handle, int limit) {
    vq::Instrument ins(handle);
    if (ins.simulated()) return ins.twin(vqscopesim_capture_waveform, limit);
    int status = ins.send("INIT");
    if (status < 0) return status;
    const std::time_t start = std::time(nullptr);
    for (bool first = true;; first = false) {
        status = ins.ask("INIT?");
        if (status < 0) return status;
        int running = 0;
        status = ins.receive("%d", &running);
        if (status < 0) return status;
        if (!first) usleep(kCapturePause);
        const std::time_t now = std::time(nullptr);
        if (running != kRunning) break;
        const long long elapsed = static_cast<long long>(now) - static_cast<long long>(start);
        if (elapsed >= limit && limit != kWaitForever) break;
    }
    return status;
}

}  // extern "C"
