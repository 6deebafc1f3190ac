// acquisition.cpp - acquisition type, averaging, continuous state, sweep mode, record views,
// arm settings, and the acquisition and arm aggregates.
#include <unistd.h>

#include "core/dispatch.hpp"
#include "vqscope.h"
#include "vqscopesim.h"

namespace {

// Types other than 0 are chosen by averaging on plus one of these keywords; an unknown type
// is sent as "SCAL".
constexpr vq::Keywords kAcquisitionTypes{
    {{1, "SCAL"}, {2, "ENV"}, {3, "PDET"}, {4, "HRES"}, {16, "ETIM"}, {5, "FAST"}}, "SCAL"};

// Two-valued settings: the setter sends the first keyword for its own code and the second for
// every other value; the query knows only these two words.
constexpr vq::Keywords kSweepModes{{{0, "AUTO"}, {1, "NORM"}}, "NORM"};
constexpr vq::Keywords kArmPolarities{{{0, "NEG"}, {1, "POS"}}, "POS"};
constexpr vq::Keywords kAverageViews{{{1, "SEGM"}, {0, "AVER"}}, "AVER"};
constexpr vq::Keywords kEnvelopeViews{{{1, "MAX"}, {0, "MIN"}}, "MIN"};

constexpr int kExternalSource = 14;  // the trigger-source code of the external input

constexpr useconds_t kSettleTime = 100000;  // between the acquisition aggregate's commands

// The type query's reply holds the averaging state and the type keyword ("1;PDET"). Both are
// read into locals; the caller's output is written only for a recognised reply.
int receive_state_and_type(const vq::Instrument &ins, int *averaging, vq::Word &word) {
    return ins.receive("%d;%255s", averaging, &word);
}

}  // namespace

extern "C" {

// ---- acquisition type and averaging ------------------------------------------------------

VQSCOPE_API int vqscopeM_single_acquisition_type(int handle, int type) {
    vq::Instrument ins(handle);
    const char *keyword = kAcquisitionTypes.word(type);
    if (ins.simulated()) return ins.twin(vqscopesim_single_acquisition_type, type);
    if (type == 0) return vqscopeM_single_acquisition_average(handle, 0);
    int status = vqscopeM_single_acquisition_average(handle, 1);
    if (status < 0) return status;
    return ins.send("AVER:TYPE %s", keyword);
}

VQSCOPE_API int vqscopeM_single_acquisition_type_query(int handle, int *type) {
    vq::Instrument ins(handle, type);
    if (ins.simulated()) return ins.twin(vqscopesim_single_acquisition_type_query, type);
    int status = ins.ask("AVER?;AVER:TYPE?");
    if (status < 0) return status;
    int averaging = 0;
    vq::Word word;
    status = receive_state_and_type(ins, &averaging, word);
    if (status < 0) return status;
    if (averaging == 0) {
        *type = 0;  // averaging off is type 0 whatever keyword the instrument still holds
        return status;
    }
    return kAcquisitionTypes.code(word.text, type) ? status : vq::kErrKeyword;
}

VQSCOPE_API int vqscopeM_single_acquisition_average(int handle, int state) {
    vq::Instrument ins(handle);
    if (ins.simulated()) return ins.twin(vqscopesim_single_acquisition_average, state);
    return ins.send("AVER:STAT %d", state);
}

VQSCOPE_API int vqscopeM_single_acquisition_average_query(int handle, int *state) {
    vq::Instrument ins(handle, state);
    if (ins.simulated()) return ins.twin(vqscopesim_single_acquisition_average_query, state);
    return ins.query("AVER?", "%d", state);
}

VQSCOPE_API int vqscopeM_single_acquisition_count(int handle, int count) {
    vq::Instrument ins(handle);
    if (ins.simulated()) return ins.twin(vqscopesim_single_acquisition_count, count);
    return ins.send("AVER:COUN %d", count);
}

VQSCOPE_API int vqscopeM_single_acquisition_count_query(int handle, int *count) {
    vq::Instrument ins(handle, count);
    if (ins.simulated()) return ins.twin(vqscopesim_single_acquisition_count_query, count);
    return ins.query("AVER:COUN?", "%d", count);
}

VQSCOPE_API int vqscopeM_single_acquisition_continuous(int handle, int state) {
    vq::Instrument ins(handle);
    if (ins.simulated()) return ins.twin(vqscopesim_single_acquisition_continuous, state);
    return ins.send("INIT:CONT %d", state);
}

VQSCOPE_API int vqscopeM_single_acquisition_continuous_query(int handle, int *state) {
    vq::Instrument ins(handle, state);
    if (ins.simulated()) return ins.twin(vqscopesim_single_acquisition_continuous_query, state);
    return ins.query("INIT:CONT?", "%d", state);
}

// ---- sweep mode and record views ---------------------------------------------------------

VQSCOPE_API int vqscopeM_single_trigger_mode(int handle, int mode) {
    vq::Instrument ins(handle);
    if (ins.simulated()) return ins.twin(vqscopesim_single_trigger_mode, mode);
    return ins.send("SWE:MODE %s", kSweepModes.word(mode));
}

VQSCOPE_API int vqscopeM_single_trigger_mode_query(int handle, int *mode) {
    vq::Instrument ins(handle, mode);
    if (ins.simulated()) return ins.twin(vqscopesim_single_trigger_mode_query, mode);
    return ins.query_keyword("SWE:MODE?", kSweepModes, mode);
}

VQSCOPE_API int vqscopeM_average_view(int handle, int view) {
    vq::Instrument ins(handle);
    if (ins.simulated()) return ins.twin(vqscopesim_average_view, view);
    return ins.send("AVER:VIEW %s", kAverageViews.word(view));
}

VQSCOPE_API int vqscopeM_average_view_query(int handle, int *view) {
    vq::Instrument ins(handle, view);
    if (ins.simulated()) return ins.twin(vqscopesim_average_view_query, view);
    return ins.query_keyword("AVER:VIEW?", kAverageViews, view);
}

VQSCOPE_API int vqscopeM_envelope_view(int handle, int view) {
    vq::Instrument ins(handle);
    if (ins.simulated()) return ins.twin(vqscopesim_envelope_view, view);
    return ins.send("AVER:ENV:VIEW %s", kEnvelopeViews.word(view));
}

VQSCOPE_API int vqscopeM_envelope_view_query(int handle, int *view) {
    vq::Instrument ins(handle, view);
    if (ins.simulated()) return ins.twin(vqscopesim_envelope_view_query, view);
    return ins.query_keyword("AVER:ENV:VIEW?", kEnvelopeViews, view);
}

// ---- arm source and polarity -------------------------------------------------------------

VQSCOPE_API int vqscopeM_single_arm_source(int handle, int source) {
    vq::Instrument ins(handle);
    vq::Name name;
    int status = vq::trigger_source_name(source, name);  // -220 on every instrument
    if (status < 0) return status;
    if (ins.simulated()) return ins.twin(vqscopesim_single_arm_source, source);
    return ins.send("ARM:SOUR %s", name);
}

VQSCOPE_API int vqscopeM_single_arm_source_query(int handle, int *source) {
    vq::Instrument ins(handle, source);
    if (ins.simulated()) return ins.twin(vqscopesim_single_arm_source_query, source);
    return ins.query_converted("ARM:SOUR?", vqscopeM_trigger_source_string_to_int, source);
}

VQSCOPE_API int vqscopeM_single_arm_polarity(int handle, int polarity) {
    vq::Instrument ins(handle);
    if (ins.simulated()) return ins.twin(vqscopesim_single_arm_polarity, polarity);
    return ins.send("ARM:POL %s", kArmPolarities.word(polarity));
}

VQSCOPE_API int vqscopeM_single_arm_polarity_query(int handle, int *polarity) {
    vq::Instrument ins(handle, polarity);
    if (ins.simulated()) return ins.twin(vqscopesim_single_arm_polarity_query, polarity);
    return ins.query_keyword("ARM:POL?", kArmPolarities, polarity);
}

// ---- aggregates --------------------------------------------------------------------------

VQSCOPE_API int vqscopeM_acquisition(int handle, int type, int count, int continuous, int sweep_mode) {
    const vq::Hold hold(handle);  // one lock over every step
    int status;
    if (type != 0) {
        // Averaging on, then the type (whose setter sends the averaging command once more),
        // then the count.
        status = vqscopeM_single_acquisition_average(handle, 1);
        if (status < 0) return status;
        status = vqscopeM_single_acquisition_type(handle, type);
        if (status < 0) return status;
        status = vqscopeM_single_acquisition_count(handle, count);
    } else {
        status = vqscopeM_single_acquisition_average(handle, 0);
    }
    if (status < 0) return status;
    usleep(kSettleTime);
    status = vqscopeM_single_acquisition_continuous(handle, continuous);
    if (status < 0) return status;
    usleep(kSettleTime);
    return vqscopeM_single_trigger_mode(handle, sweep_mode);
}

VQSCOPE_API int vqscopeM_acquisition_query(int handle, int *type, int *count, int *continuous, int *sweep_mode) {
    const vq::Steps steps(handle, type, count, continuous, sweep_mode);  // one lock over every step
    return steps.in_order([&] { return vqscopeM_single_acquisition_type_query(handle, type); },
                          [&] { return vqscopeM_single_acquisition_count_query(handle, count); },
                          [&] { return vqscopeM_single_acquisition_continuous_query(handle, continuous); },
                          [&] { return vqscopeM_single_trigger_mode_query(handle, sweep_mode); });
}

// The level goes to the arm source's own trigger level, which exists only for the inputs and
// the external input; for any other source the level call sends nothing.
VQSCOPE_API int vqscopeM_arm(int handle, int source, int polarity, double level) {
    const vq::Hold hold(handle);  // one lock over every step
    return vq::in_order([&] { return vqscopeM_single_arm_source(handle, source); },
                        [&] { return vqscopeM_single_arm_polarity(handle, polarity); },
                        [&] { return vqscopeM_single_trigger_level(handle, source, level); });
}

VQSCOPE_API int vqscopeM_arm_query(int handle, int *source, int *polarity, double *level) {
    const vq::Steps steps(handle, source, polarity, level);  // one lock over every step
    const int status = steps.in_order([&] { return vqscopeM_single_arm_source_query(handle, source); },
                                      [&] { return vqscopeM_single_arm_polarity_query(handle, polarity); });
    if (status < 0) return status;
    if (*source == kExternalSource) return vqscopeM_single_trigger_level_query(handle, kExternalSource, level);
    *level = 0.0;
    return status;
}

}  // extern "C"
