// sim_acquisition.cpp - simulated acquisition type, averaging, continuous state, sweep mode,
// record views and arm settings.
#include "sim/sim_internal.hpp"

namespace {

// Keeps the acquisition and arm settings in global records, where each setter stores its argument
// unchecked and returns 0, and each query reads the same field back. Nothing here starts an
// acquisition. The one link between settings is that choosing a type also rewrites the averaging
// flag, so the order of those two calls matters.
vqscopesim_acquisition_record &acquisition() { return vqscopesim_acquisition_state; }

}  // namespace

extern "C" {

// Averaging is what selects every type but 0, as on the instrument.
VQSCOPE_API int vqscopesim_single_acquisition_type(int type) {
    // Type 3 stores average 1 and type 0 stores average 0, replacing whatever the averaging setter
    // left before.
    acquisition().average = type == 0 ? 0 : 1;
    acquisition().type = type;
    return 0;
}

VQSCOPE_API int vqscopesim_single_acquisition_type_query(int *type) {
    *type = acquisition().type;
    return 0;
}

// Leaves the type alone, so the flag can differ from what the type implied until the type is set
// again.
VQSCOPE_API int vqscopesim_single_acquisition_average(int state) {
    acquisition().average = state;
    return 0;
}

VQSCOPE_API int vqscopesim_single_acquisition_average_query(int *state) {
    *state = acquisition().average;
    return 0;
}

// Zero and negative counts are kept as given.
VQSCOPE_API int vqscopesim_single_acquisition_count(int count) {
    acquisition().count = count;
    return 0;
}

VQSCOPE_API int vqscopesim_single_acquisition_count_query(int *count) {
    *count = acquisition().count;
    return 0;
}

VQSCOPE_API int vqscopesim_single_acquisition_continuous(int state) {
    // Stored for the query only as far as running goes: vqscopesim_initiate_query reports 0 even
    // when this is on.
    acquisition().continuous = state;
    return 0;
}

VQSCOPE_API int vqscopesim_single_acquisition_continuous_query(int *state) {
    *state = acquisition().continuous;
    return 0;
}

// The mode lives in the acquisition record, so it is the acquisition part of the reset that
// returns it to 0, not reset_trigger.
VQSCOPE_API int vqscopesim_single_trigger_mode(int mode) {
    acquisition().trigger_mode = mode;
    return 0;
}

VQSCOPE_API int vqscopesim_single_trigger_mode_query(int *mode) {
    *mode = acquisition().trigger_mode;
    return 0;
}

VQSCOPE_API int vqscopesim_average_view(int view) {
    acquisition().average_view = view;
    return 0;
}

VQSCOPE_API int vqscopesim_average_view_query(int *view) {
    *view = acquisition().average_view;
    return 0;
}

VQSCOPE_API int vqscopesim_envelope_view(int view) {
    acquisition().envelope_view = view;
    return 0;
}

VQSCOPE_API int vqscopesim_envelope_view_query(int *view) {
    *view = acquisition().envelope_view;
    return 0;
}

// Shares its record with the armed flag, which vqscopesim_soft_arm writes; changing the source
// does not disarm.
VQSCOPE_API int vqscopesim_single_arm_source(int source) {
    vqscopesim_arm_state.source = source;
    return 0;
}

VQSCOPE_API int vqscopesim_single_arm_source_query(int *source) {
    *source = vqscopesim_arm_state.source;
    return 0;
}

VQSCOPE_API int vqscopesim_single_arm_polarity(int polarity) {
    vqscopesim_arm_state.polarity = polarity;
    return 0;
}

VQSCOPE_API int vqscopesim_single_arm_polarity_query(int *polarity) {
    *polarity = vqscopesim_arm_state.polarity;
    return 0;
}

}  // extern "C"
