// sim_cursors.cpp - the simulated cursors: two positions in time and magnitude, a source
// channel and a snap switch. The cursor times also place the gates set at the cursors.
#include "sim/sim_internal.hpp"

namespace {

// Cursor 0 is the first, 1 the second; there is no other.
bool is_cursor(int cursor) { return cursor == 0 || cursor == 1; }

double &time_of(int cursor) {
    auto &c = vqscopesim_cursors_state;
    return cursor == 0 ? c.time1 : c.time2;
}

double &magnitude_of(int cursor) {
    auto &c = vqscopesim_cursors_state;
    return cursor == 0 ? c.magnitude1 : c.magnitude2;
}

}  // namespace

extern "C" {

VQSCOPE_API int vqscopesim_single_cursor_time(int cursor, double time) {
    if (!is_cursor(cursor)) return vqsim::kRefused;
    time_of(cursor) = time;
    return 0;
}

VQSCOPE_API int vqscopesim_single_cursor_time_query(int cursor, double *time) {
    if (!is_cursor(cursor)) return vqsim::kRefused;
    *time = time_of(cursor);
    return 0;
}

VQSCOPE_API int vqscopesim_single_cursor_magnitude(int cursor, double magnitude) {
    if (!is_cursor(cursor)) return vqsim::kRefused;
    magnitude_of(cursor) = magnitude;
    return 0;
}

VQSCOPE_API int vqscopesim_single_cursor_magnitude_query(int cursor, double *magnitude) {
    if (!is_cursor(cursor)) return vqsim::kRefused;
    *magnitude = magnitude_of(cursor);
    return 0;
}

VQSCOPE_API int vqscopesim_single_cursor_time_delta(double *delta) {
    *delta = vqscopesim_cursors_state.time2 - vqscopesim_cursors_state.time1;
    return 0;
}

VQSCOPE_API int vqscopesim_single_cursor_magnitude_delta(double *delta) {
    *delta = vqscopesim_cursors_state.magnitude2 - vqscopesim_cursors_state.magnitude1;
    return 0;
}

VQSCOPE_API int vqscopesim_cursors_snap(int state) {
    vqscopesim_cursors_state.snap = state;
    return 0;
}

VQSCOPE_API int vqscopesim_cursors_snap_query(int *state) {
    *state = vqscopesim_cursors_state.snap;
    return 0;
}

// Stored as given: the source indexes nothing in the simulator (the public setter has already
// checked it against the channel table).
VQSCOPE_API int vqscopesim_cursors_source(int channel) {
    vqscopesim_cursors_state.source = channel;
    return 0;
}

VQSCOPE_API int vqscopesim_cursors_source_query(int *channel) {
    *channel = vqscopesim_cursors_state.source;
    return 0;
}

}  // extern "C"
