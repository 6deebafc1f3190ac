// horizontal.cpp - timebase, sample clock, input delay, segments and channel state.
#include "core/dispatch.hpp"
#include "vqscope.h"
#include "vqscopesim.h"

namespace {

// Setter: 0 "ZOOM", anything else "HIST"; a reply outside the table is -902.
constexpr vq::Keywords kSegmentModes{{{0, "ZOOM"}, {1, "HIST"}}, "HIST"};

// Setter: 1 "EXT", anything else "INT"; the query reads every other word as the internal clock.
constexpr int kInternalClock = 0;
// The table and the fallback in vqscopeM_clock_source_query share kInternalClock, so the code for
// "INT" is set in one place and the two cannot drift apart.
constexpr vq::Keywords kClockSources{{{kInternalClock, "INT"}, {1, "EXT"}}, "INT"};

}  // namespace

extern "C" {

// ---- timebase ----------------------------------------------------------------------------

VQSCOPE_API int vqscopeM_single_horizontal_points(int handle, uint32_t points) {
    vq::Instrument ins(handle);
    // The simulator check comes before any command text is built, so the twin gets the number
    // itself and this function sends nothing. The other single-value functions of this section
    // branch the same way.
    if (ins.simulated()) return ins.twin(vqscopesim_single_horizontal_points, points);
    // The count goes out as given: 0 becomes "SWE:POIN 0". Code that needs the count in force
    // reads it back, as vqscopeM_horizontal_range_increment does on its equivalent-time path.
    return ins.send("SWE:POIN %u", points);
}

VQSCOPE_API int vqscopeM_single_horizontal_points_query(int handle, uint32_t *points) {
    vq::Instrument ins(handle, points);
    if (ins.simulated()) return ins.twin(vqscopesim_single_horizontal_points_query, points);
    // "%u" describes the reply and must fit the uint32_t that points refers to. The double queries
    // below need "%lg" for the same reason: in scanf terms a plain "%g" stores a float.
    return ins.query("SWE:POIN?", "%u", points);
}

VQSCOPE_API int vqscopeM_single_horizontal_time(int handle, double time) {
    vq::Instrument ins(handle);
    if (ins.simulated()) return ins.twin(vqscopesim_single_horizontal_time, time);
    // The time covers the whole record, so it belongs together with the point count.
    // vqscopeM_horizontal_range_increment steps the sample rate by sending count / rate here: 1000
    // points at 1e9 per second give 1e-06.
    return ins.send("SWE:TIME %lg", time);
}

VQSCOPE_API int vqscopeM_single_horizontal_time_query(int handle, double *time) {
    vq::Instrument ins(handle, time);
    if (ins.simulated()) return ins.twin(vqscopesim_single_horizontal_time_query, time);
    return ins.query("SWE:TIME?", "%lg", time);
}

VQSCOPE_API int vqscopeM_single_horizontal_offset_time(int handle, double offset) {
    vq::Instrument ins(handle);
    if (ins.simulated()) return ins.twin(vqscopesim_single_horizontal_offset_time, offset);
    return ins.send("SWE:OFFS:TIME %lg", offset);
}

VQSCOPE_API int vqscopeM_single_horizontal_offset_time_query(int handle, double *offset) {
    vq::Instrument ins(handle, offset);
    if (ins.simulated()) return ins.twin(vqscopesim_single_horizontal_offset_time_query, offset);
    return ins.query("SWE:OFFS:TIME?", "%lg", offset);
}

VQSCOPE_API int vqscopeM_horizontal_interval_query(int handle, double *interval) {
    vq::Instrument ins(handle, interval);
    if (ins.simulated()) return ins.twin(vqscopesim_horizontal_interval_query, interval);
    return ins.query("SWE:TINT?", "%lg", interval);
}

VQSCOPE_API int vqscopeM_horizontal_sample_rate_query(int handle, double *rate) {
    vq::Instrument ins(handle, rate);
    if (ins.simulated()) return ins.twin(vqscopesim_horizontal_sample_rate_query, rate);
    // The rate must stay the instrument's own figure. The code in sample_rates.cpp applies
    // rate_scale() to it later, so scaling here too would count the factor twice: in peak detect
    // 1e9 is compared as 1e10, and would become 1e11.
    return ins.query("SWE:CLOC:FREQ?", "%lg", rate);
}

VQSCOPE_API int vqscopeM_horizontal_offset_reference(int handle, double location) {
    vq::Instrument ins(handle);
    if (ins.simulated()) return ins.twin(vqscopesim_horizontal_offset_reference, location);
    // vqscopeM_horizontal leaves this setting alone, so a caller who depends on the location has
    // to set it separately.
    return ins.send("SWE:OREF:LOC %lg", location);
}

VQSCOPE_API int vqscopeM_horizontal_offset_reference_query(int handle, double *location) {
    vq::Instrument ins(handle, location);
    if (ins.simulated()) return ins.twin(vqscopesim_horizontal_offset_reference_query, location);
    return ins.query("SWE:OREF:LOC?", "%lg", location);
}

VQSCOPE_API int vqscopeM_horizontal(int handle, uint32_t points, double time, double offset) {
    // The object needs a name: an unnamed temporary would be destroyed at the semicolon, before
    // the first step runs.
    const vq::Hold hold(handle);  // one lock over every step
    // The steps are passed as lambdas because C++ does not fix the order in which function
    // arguments are evaluated. Written as plain calls, the three commands could go out in another
    // order before in_order was even entered.
    return vq::in_order([&] { return vqscopeM_single_horizontal_points(handle, points); },
                        [&] { return vqscopeM_single_horizontal_time(handle, time); },
                        [&] { return vqscopeM_single_horizontal_offset_time(handle, offset); });
}

VQSCOPE_API int vqscopeM_horizontal_query(int handle, uint32_t *points, double *time, double *offset) {
    const vq::Steps steps(handle, points, time, offset);  // one lock over every step
    // The three values come from separate exchanges. Without the shared lock another thread could
    // change the timebase in between, and the caller would get the points of one setup with the
    // time of another.
    return steps.in_order([&] { return vqscopeM_single_horizontal_points_query(handle, points); },
                          [&] { return vqscopeM_single_horizontal_time_query(handle, time); },
                          [&] { return vqscopeM_single_horizontal_offset_time_query(handle, offset); });
}

// ---- sample clock ------------------------------------------------------------------------

VQSCOPE_API int vqscopeM_clock_source(int handle, int source) {
    vq::Instrument ins(handle);
    if (ins.simulated()) return ins.twin(vqscopesim_clock_source, source);
    // A model without this clock reports success and is sent nothing, so callers can use the same
    // setup sequence on such a model. The test follows the simulator check, so a simulated handle
    // reaches its twin whatever the profile says.
    if (!ins.profile().features.sample_clock) return vq::kOk;
    return ins.send("SWE:CLOC:SOUR %s", kClockSources.word(source));
}

VQSCOPE_API int vqscopeM_clock_source_query(int handle, int *source) {
    vq::Instrument ins(handle, source);
    if (ins.simulated()) return ins.twin(vqscopesim_clock_source_query, source);
    if (!ins.profile().features.sample_clock) return ins.nothing_to_do();
    vq::Word word;
    // The raw word is read here instead of using query_keyword as the segment mode does, because
    // that call turns a word outside the table into an error.
    int status = ins.query_word("SWE:CLOC:SOUR?", word);
    // A failed read leaves before the word is looked at; otherwise an empty or partial reply would
    // be reported as the internal clock.
    if (status < 0) return status;
    // A word outside the set reads as the internal clock, never as an error.
    if (!kClockSources.code(word.text, source)) *source = kInternalClock;
    return status;
}

VQSCOPE_API int vqscopeM_clock_divider(int handle, uint32_t divider) {
    vq::Instrument ins(handle);
    if (ins.simulated()) return ins.twin(vqscopesim_clock_divider, divider);
    if (!ins.profile().features.sample_clock) return vq::kOk;
    return ins.send("SWE:CLOC:DIV %u", divider);
}

VQSCOPE_API int vqscopeM_clock_divider_query(int handle, uint32_t *divider) {
    vq::Instrument ins(handle, divider);
    if (ins.simulated()) return ins.twin(vqscopesim_clock_divider_query, divider);
    if (!ins.profile().features.sample_clock) return ins.nothing_to_do();
    return ins.query("SWE:CLOC:DIV?", "%u", divider);
}

// ---- input delay and channel state -------------------------------------------------------
// The channel keyword is made before the simulator check, so a bad index is -220 everywhere.

VQSCOPE_API int vqscopeM_input_delay(int handle, int channel, double delay) {
    vq::Instrument ins(handle);
    vq::Name name;
    int status = vq::channel_name(channel, name);
    if (status < 0) return status;
    // The simulator is given the channel index, not the keyword; the name made above serves the
    // instrument commands and the index check.
    if (ins.simulated()) return ins.twin(vqscopesim_input_delay, channel, delay);
    return ins.send("%s:DEL %lg", name, delay);
}

VQSCOPE_API int vqscopeM_input_delay_query(int handle, int channel, double *delay) {
    vq::Instrument ins(handle, delay);
    vq::Name name;
    int status = vq::channel_name(channel, name);
    if (status < 0) return status;
    if (ins.simulated()) return ins.twin(vqscopesim_input_delay_query, channel, delay);
    // The second argument of query is the format of the reply, so the channel name has to be put
    // into the command text beforehand by vq::q.
    return ins.query(vq::q("%s:DEL?", name), "%lg", delay);
}

VQSCOPE_API int vqscopeM_channel_enable(int handle, int channel, int state) {
    vq::Instrument ins(handle);
    vq::Name name;
    int status = vq::channel_name(channel, name);
    if (status < 0) return status;
    if (ins.simulated()) return ins.twin(vqscopesim_channel_enable, channel, state);
    // The channel keyword by itself is the command, with the state as its argument. The state is
    // not reduced to 0 or 1: a 2 is sent as 2.
    return ins.send("%s %d", name, state);
}

VQSCOPE_API int vqscopeM_channel_query(int handle, int channel, int *state) {
    vq::Instrument ins(handle, state);
    vq::Name name;
    int status = vq::channel_name(channel, name);
    if (status < 0) return status;
    if (ins.simulated()) return ins.twin(vqscopesim_channel_query, channel, state);
    // vqscopeM_may_interleave calls this for channels counted from 0, takes a nonzero state as on
    // and passes a negative status up. A change to either convention also changes the maximum rate
    // chosen there.
    return ins.query(vq::q("%s?", name), "%d", state);
}

// ---- segments ----------------------------------------------------------------------------

VQSCOPE_API int vqscopeM_segment_mode(int handle, int mode) {
    vq::Instrument ins(handle);
    if (ins.simulated()) return ins.twin(vqscopesim_segment_mode, mode);
    // Modes other than 0 end up as "HIST", so 5 is sent like 1 and reads back as 1.
    return ins.send("SWE:SEGM:MODE %s", kSegmentModes.word(mode));
}

VQSCOPE_API int vqscopeM_segment_mode_query(int handle, int *mode) {
    vq::Instrument ins(handle, mode);
    if (ins.simulated()) return ins.twin(vqscopesim_segment_mode_query, mode);
    // There is no fallback in this direction: an unknown word is an error, whereas the setter
    // turns an unknown code into "HIST".
    return ins.query_keyword("SWE:SEGM:MODE?", kSegmentModes, mode);
}

VQSCOPE_API int vqscopeM_segment_view(int handle, int view) {
    vq::Instrument ins(handle);
    if (ins.simulated()) return ins.twin(vqscopesim_segment_view, view);
    return ins.send("SWE:SEGM:VIEW %d", view);
}

VQSCOPE_API int vqscopeM_segment_view_query(int handle, int *view) {
    vq::Instrument ins(handle, view);
    if (ins.simulated()) return ins.twin(vqscopesim_segment_view_query, view);
    return ins.query("SWE:SEGM:VIEW?", "%d", view);
}

VQSCOPE_API int vqscopeM_segment_count_query(int handle, int *count) {
    vq::Instrument ins(handle, count);
    if (ins.simulated()) return ins.twin(vqscopesim_segment_count_query, count);
    return ins.query("SWE:SEGM:COUN?", "%d", count);
}

}  // extern "C"
