// cursors.cpp - the two measurement cursors: positions in time and magnitude, their deltas,
// the source channel, snapping, and the aggregate that places both.
#include "core/dispatch.hpp"
#include "vqscope.h"
#include "vqscopesim.h"

namespace {

// Selector 1 is cursor number 2; every other selector the first. Mapped only after the
// simulated test: the simulator sees the selector itself.
int cursor_number(int cursor) { return cursor == VQSCOPE_CURSOR_SECOND ? 2 : 1; }

}  // namespace

extern "C" {

// X is the time axis. On a real instrument VQSCOPE_CURSOR_SECOND addresses "MEAS:CURS2:X", and any
// other selector "MEAS:CURS1:X", so a wrong selector moves the first cursor without an error.
VQSCOPE_API int vqscopeM_single_cursor_time(int handle, int cursor, double time) {
    vq::Instrument ins(handle);
    if (ins.simulated()) return ins.twin(vqscopesim_single_cursor_time, cursor, time);
    return ins.send("MEAS:CURS%d:X %lg", cursor_number(cursor), time);
}

// Uses the same selector mapping as the setter, so a position is read from the cursor it was set
// on.
VQSCOPE_API int vqscopeM_single_cursor_time_query(int handle, int cursor, double *time) {
    vq::Instrument ins(handle, time);
    if (ins.simulated()) return ins.twin(vqscopesim_single_cursor_time_query, cursor, time);
    return ins.query(vq::q("MEAS:CURS%d:X?", cursor_number(cursor)), "%lg", time);
}

// Y is the magnitude axis. The value is sent without reference to the source channel, which has
// its own command.
VQSCOPE_API int vqscopeM_single_cursor_magnitude(int handle, int cursor, double magnitude) {
    vq::Instrument ins(handle);
    if (ins.simulated()) return ins.twin(vqscopesim_single_cursor_magnitude, cursor, magnitude);
    return ins.send("MEAS:CURS%d:Y %lg", cursor_number(cursor), magnitude);
}

VQSCOPE_API int vqscopeM_single_cursor_magnitude_query(int handle, int cursor, double *magnitude) {
    vq::Instrument ins(handle, magnitude);
    if (ins.simulated()) return ins.twin(vqscopesim_single_cursor_magnitude_query, cursor, magnitude);
    return ins.query(vq::q("MEAS:CURS%d:Y?", cursor_number(cursor)), "%lg", magnitude);
}

// The difference is asked of the instrument and not computed from two position queries. It
// concerns both cursors, hence no selector and no number after CURS.
VQSCOPE_API int vqscopeM_single_cursor_time_delta(int handle, double *delta) {
    vq::Instrument ins(handle, delta);
    if (ins.simulated()) return ins.twin(vqscopesim_single_cursor_time_delta, delta);
    return ins.query("MEAS:CURS:XDEL?", "%lg", delta);
}

// The magnitude counterpart of the time delta, with YDEL in place of XDEL.
VQSCOPE_API int vqscopeM_single_cursor_magnitude_delta(int handle, double *delta) {
    vq::Instrument ins(handle, delta);
    if (ins.simulated()) return ins.twin(vqscopesim_single_cursor_magnitude_delta, delta);
    return ins.query("MEAS:CURS:YDEL?", "%lg", delta);
}

// One setting for both cursors. The state is passed on as given, not reduced to 0 or 1.
VQSCOPE_API int vqscopeM_cursors_snap(int handle, int state) {
    vq::Instrument ins(handle);
    if (ins.simulated()) return ins.twin(vqscopesim_cursors_snap, state);
    return ins.send("MEAS:CURS:SNAP %d", state);
}

VQSCOPE_API int vqscopeM_cursors_snap_query(int handle, int *state) {
    vq::Instrument ins(handle, state);
    if (ins.simulated()) return ins.twin(vqscopesim_cursors_snap_query, state);
    return ins.query("MEAS:CURS:SNAP?", "%d", state);
}

// Converted before the simulated test, so -220 holds for both paths.
VQSCOPE_API int vqscopeM_cursors_source(int handle, int channel) {
    vq::Instrument ins(handle);
    vq::Name name;
    // Only the name is used in the command; the simulator still gets the channel code.
    int status = vq::channel_name(channel, name);
    if (status < 0) return status;
    if (ins.simulated()) return ins.twin(vqscopesim_cursors_source, channel);
    return ins.send("MEAS:CURS:SOUR %s", name);
}

// Returns the conversion's status (0 or -902), not the receive's.
VQSCOPE_API int vqscopeM_cursors_source_query(int handle, int *channel) {
    vq::Instrument ins(handle, channel);
    if (ins.simulated()) return ins.twin(vqscopesim_cursors_source_query, channel);
    return ins.query_converted("MEAS:CURS:SOUR?", vqscopeM_channel_string_to_int, channel);
}

// The arguments are grouped by cursor, time then magnitude, but the steps are grouped by axis:
// both times, then both magnitudes. Take care to keep the pairs matched when changing either.
VQSCOPE_API int vqscopeM_cursors(int handle, double time1, double magnitude1, double time2, double magnitude2) {
    const vq::Hold hold(handle);  // one lock over every step
    // The source channel and snapping are not touched; a caller that needs them sets them
    // separately.
    return vq::in_order([&] { return vqscopeM_single_cursor_time(handle, VQSCOPE_CURSOR_FIRST, time1); },
                        [&] { return vqscopeM_single_cursor_time(handle, VQSCOPE_CURSOR_SECOND, time2); },
                        [&] { return vqscopeM_single_cursor_magnitude(handle, VQSCOPE_CURSOR_FIRST, magnitude1); },
                        [&] { return vqscopeM_single_cursor_magnitude(handle, VQSCOPE_CURSOR_SECOND, magnitude2); });
}

}  // extern "C"
