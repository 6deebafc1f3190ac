// trigger.cpp - the main trigger: source, per-source level and noise rejection, slope, type,
// holdoff and event count, external input, glitch limit, analog location, the fiducial
// marker, and the aggregates built on them.
#include <cstdint>

#include "core/dispatch.hpp"
#include "core/trigger_levels.hpp"
#include "setup/trigger_common.hpp"
#include "vqscope_trigger.h"
#include "vqscopesim.h"

namespace {

// Every value outside this table is sent as "EDGE".
constexpr vq::Keywords kTypes{{{0, "EDGE"}, {1, "IN"}, {2, "OUT"}, {3, "LTH"}, {4, "GTH"}, {5, "EQU"},
                                {6, "NEQ"}, {7, "GLIT"}, {255, "VID"}},
                               "EDGE"};

// The two external-input aggregates pass this code to the per-source level functions. It has to be
// the code that vq::level_source classes as kExternal; if it were classed as kNone, the level
// would be dropped and the setter would still return kOk.
constexpr int kExternalSource = 14;

// Sources with no level of their own are handled by sending nothing. The commands number the
// inputs from 1.
using vq::LevelSource;
// Valid for the kInput kind, which is where the switches below call it. Input 0 gives 1, hence
// "TRIG:INP1:LEV".
int input_of(const LevelSource &s) { return s.input + 1; }

}  // namespace

extern "C" {

// ---- source ----

VQSCOPE_API int vqscopeM_single_trigger_source(int handle, int source) {
    vq::Instrument ins(handle);
    vq::Name name;
    // The name may be used once the status has been found non-negative. The simulator branch below
    // still passes the numeric code on.
    int status = vq::trigger_source_name(source, name);  // before the simulator: -220 everywhere
    if (status < 0) return status;
    if (ins.simulated()) return ins.twin(vqscopesim_single_trigger_source, source);
    return ins.send("TRIG:SOUR %s", name);
}

VQSCOPE_API int vqscopeM_single_trigger_source_query(int handle, int *source) {
    vq::Instrument ins(handle, source);
    if (ins.simulated()) return ins.twin(vqscopesim_single_trigger_source_query, source);
    // The fiducial query uses the same helper with another command, so both report their source in
    // the same codes.
    return vqtrig::query_source(ins, "TRIG:SOUR?", source);
}

// ---- per-source level and noise rejection ----

VQSCOPE_API int vqscopeM_single_trigger_level(int handle, int source, double level) {
    vq::Instrument ins(handle);
    if (ins.simulated()) return ins.twin(vqscopesim_single_trigger_level, source, level);
    // The source is sorted into an input, the external input or neither, and that picks the
    // command. Unlike vqscopeM_single_trigger_source, no source name is made here, so a code
    // without a level is not reported as an error.
    const LevelSource o = vq::level_source(source);
    switch (o.kind) {
        case LevelSource::kInput: return ins.send("TRIG:INP%d:LEV %lg", input_of(o), level);
        case LevelSource::kExternal: return ins.send("TRIG:EXT:LEV %lg", level);
        // The kinds are listed without a default label, so a compiler that checks enum switches
        // can point out a newly added kind here.
        case LevelSource::kNone: break;
    }
    // Success without a command is what lets vqscopeM_trigger set the level first for whatever
    // source it is given, including one that has no level.
    return vq::kOk;
}

VQSCOPE_API int vqscopeM_single_trigger_level_query(int handle, int source, double *level) {
    vq::Instrument ins(handle, level);
    if (ins.simulated()) return ins.twin(vqscopesim_single_trigger_level_query, source, level);
    const LevelSource o = vq::level_source(source);
    switch (o.kind) {
        case LevelSource::kInput: return ins.query(vq::q("TRIG:INP%d:LEV?", input_of(o)), "%lg", level);
        case LevelSource::kExternal: return ins.query("TRIG:EXT:LEV?", "%lg", level);
        case LevelSource::kNone: break;
    }
    // The level is given a definite 0.0, so vqscopeM_trigger_query has a value to hand on for such
    // a source. A result of 0.0 therefore does not by itself show that the source has a level.
    return ins.put(level, 0.0);
}

VQSCOPE_API int vqscopeM_trigger_noise_rejection_state(int handle, int source, int state) {
    vq::Instrument ins(handle);
    if (ins.simulated()) return ins.twin(vqscopesim_trigger_noise_rejection_state, source, state);
    const LevelSource o = vq::level_source(source);
    switch (o.kind) {
        // The state is sent as the number given, with no reduction to 0 or 1.
        case LevelSource::kInput: return ins.send("TRIG:INP%d:NREJ %d", input_of(o), state);
        case LevelSource::kExternal: return ins.send("TRIG:EXT:NREJ %d", state);
        case LevelSource::kNone: break;
    }
    return vq::kOk;
}

VQSCOPE_API int vqscopeM_trigger_noise_rejection_state_query(int handle, int source, int *state) {
    vq::Instrument ins(handle, state);
    if (ins.simulated()) return ins.twin(vqscopesim_trigger_noise_rejection_state_query, source, state);
    const LevelSource o = vq::level_source(source);
    switch (o.kind) {
        case LevelSource::kInput: return ins.query(vq::q("TRIG:INP%d:NREJ?", input_of(o)), "%d", state);
        case LevelSource::kExternal: return ins.query("TRIG:EXT:NREJ?", "%d", state);
        case LevelSource::kNone: break;
    }
    // Here the answer is left to nothing_to_do, whereas the level query above stores an explicit
    // 0.0. Keep the two apart when changing how sources without a level are handled.
    return ins.nothing_to_do();
}

// ---- slope and type ----

VQSCOPE_API int vqscopeM_single_trigger_slope(int handle, int slope) {
    vq::Instrument ins(handle);
    if (ins.simulated()) return ins.twin(vqscopesim_single_trigger_slope, slope);
    // The slope words come from the table in vqtrig, and the query below uses the same one, so a
    // code and its word stay paired in both directions.
    return ins.send("TRIG:SLOP %s", vqtrig::kSlopes.word(slope));
}

VQSCOPE_API int vqscopeM_single_trigger_slope_query(int handle, int *slope) {
    vq::Instrument ins(handle, slope);
    if (ins.simulated()) return ins.twin(vqscopesim_single_trigger_slope_query, slope);
    return ins.query_keyword("TRIG:SLOP?", vqtrig::kSlopes, slope);
}

VQSCOPE_API int vqscopeM_single_trigger_type(int handle, int type) {
    vq::Instrument ins(handle);
    if (ins.simulated()) return ins.twin(vqscopesim_single_trigger_type, type);
    // An unlisted code is not refused: 8 goes out as "TRIG:TYPE EDGE" and reads back as 0. The
    // codes run from 0 to 7 and then jump to 255, so they cannot serve as an index into the table.
    return ins.send("TRIG:TYPE %s", kTypes.word(type));
}

VQSCOPE_API int vqscopeM_single_trigger_type_query(int handle, int *type) {
    vq::Instrument ins(handle, type);
    if (ins.simulated()) return ins.twin(vqscopesim_single_trigger_type_query, type);
    // The fallback word works for the setter alone; a reply outside the table is an error here and
    // is not read as edge.
    return ins.query_keyword("TRIG:TYPE?", kTypes, type);
}

// ---- holdoff, event count, external input, glitch, analog location ----

VQSCOPE_API int vqscopeM_single_trigger_holdoff(int handle, double holdoff) {
    vq::Instrument ins(handle);
    if (ins.simulated()) return ins.twin(vqscopesim_single_trigger_holdoff, holdoff);
    return ins.send("TRIG:HOLD %lg", holdoff);
}

VQSCOPE_API int vqscopeM_single_trigger_holdoff_query(int handle, double *holdoff) {
    vq::Instrument ins(handle, holdoff);
    if (ins.simulated()) return ins.twin(vqscopesim_single_trigger_holdoff_query, holdoff);
    return ins.query("TRIG:HOLD?", "%lg", holdoff);
}

VQSCOPE_API int vqscopeM_single_trigger_event_count(int handle, int count) {
    vq::Instrument ins(handle);
    if (ins.simulated()) return ins.twin(vqscopesim_single_trigger_event_count, count);
    return ins.send("TRIG:ECO %d", count);
}

// The instrument replies unsigned: read as such, then hand it over as the int of the interface.
VQSCOPE_API int vqscopeM_single_trigger_event_count_query(int handle, int *count) {
    vq::Instrument ins(handle, count);
    if (ins.simulated()) return ins.twin(vqscopesim_single_trigger_event_count_query, count);
    // The reply goes into a local variable because "%u" needs an unsigned target, while the
    // interface offers an int.
    uint32_t value = 0;
    int status = ins.query("TRIG:ECO?", "%u", &value);
    // The caller's count is written here after a successful read only. Values up to 2147483647
    // arrive unchanged; larger ones wrap, so 4294967295 becomes -1.
    if (status >= 0) *count = static_cast<int>(value);
    return status;
}

VQSCOPE_API int vqscopeM_single_trigger_impedance(int handle, double impedance) {
    vq::Instrument ins(handle);
    if (ins.simulated()) return ins.twin(vqscopesim_single_trigger_impedance, impedance);
    // This belongs to the external trigger input, not to a channel. "%lg" drops trailing zeros, so
    // 50.0 is sent as "50".
    return ins.send("TRIG:EXT:IMP %lg", impedance);
}

VQSCOPE_API int vqscopeM_single_trigger_impedance_query(int handle, double *impedance) {
    vq::Instrument ins(handle, impedance);
    if (ins.simulated()) return ins.twin(vqscopesim_single_trigger_impedance_query, impedance);
    return ins.query("TRIG:EXT:IMP?", "%lg", impedance);
}

VQSCOPE_API int vqscopeM_trigger_glitch_limit(int handle, double limit) {
    vq::Instrument ins(handle);
    if (ins.simulated()) return ins.twin(vqscopesim_trigger_glitch_limit, limit);
    // Setting the limit does not select the glitch trigger. That takes
    // vqscopeM_single_trigger_type with 7, and a later vqscopeM_trigger sets the type back to
    // edge.
    return ins.send("TRIG:GLIT:LLIM %lg", limit);
}

VQSCOPE_API int vqscopeM_trigger_glitch_limit_query(int handle, double *limit) {
    vq::Instrument ins(handle, limit);
    if (ins.simulated()) return ins.twin(vqscopesim_trigger_glitch_limit_query, limit);
    return ins.query("TRIG:GLIT:LLIM?", "%lg", limit);
}

VQSCOPE_API int vqscopeM_trigger_analog_location_query(int handle, double *location) {
    vq::Instrument ins(handle, location);
    if (ins.simulated()) return ins.twin(vqscopesim_trigger_analog_location_query, location);
    return ins.query("TRIG:ALOC?", "%lg", location);
}

// ---- fiducial marker ----

// The simulator gets the source code as passed; only a model with a fiducial converts it.
VQSCOPE_API int vqscopeM_fiducial_source(int handle, int source) {
    vq::Instrument ins(handle);
    if (ins.simulated()) return ins.twin(vqscopesim_fiducial_source, source);
    // Because this test precedes the name conversion, a model without a fiducial returns kOk even
    // for a code that trigger_source_name would reject. vqscopeM_single_trigger_source does it the
    // other way round and reports the bad code first.
    if (!ins.profile().features.fiducial) return vq::kOk;
    vq::Name name;
    int status = vq::trigger_source_name(source, name);
    if (status < 0) return status;
    return ins.send("TRIG:FID:SOUR %s", name);
}

VQSCOPE_API int vqscopeM_fiducial_source_query(int handle, int *source) {
    vq::Instrument ins(handle, source);
    if (ins.simulated()) return ins.twin(vqscopesim_fiducial_source_query, source);
    if (!ins.profile().features.fiducial) return ins.nothing_to_do();
    return vqtrig::query_source(ins, "TRIG:FID:SOUR?", source);
}

VQSCOPE_API int vqscopeM_fiducial_state(int handle, int channel, int state) {
    vq::Instrument ins(handle);
    if (ins.simulated()) return ins.twin(vqscopesim_fiducial_state, channel, state);
    if (!ins.profile().features.fiducial) return vq::kOk;
    // This command starts with "INP", so it needs the input's number and not the channel keyword
    // used for delay and enable. The simulator branch above passes the channel as given.
    return ins.send("INP%d:FID %d", vq::input_number(channel), state);
}

VQSCOPE_API int vqscopeM_fiducial_state_query(int handle, int channel, int *state) {
    vq::Instrument ins(handle, state);
    if (ins.simulated()) return ins.twin(vqscopesim_fiducial_state_query, channel, state);
    // The feature test keeps a query from going to a model that has no fiducial, matching the
    // setter, which sends such a model nothing.
    if (!ins.profile().features.fiducial) return ins.nothing_to_do();
    return ins.query(vq::q("INP%d:FID?", vq::input_number(channel)), "%d", state);
}

// ---- aggregates ----

// The level goes first so the new source triggers at the intended level from the start.
VQSCOPE_API int vqscopeM_trigger(int handle, int source, double level, int slope) {
    const vq::Hold hold(handle);  // one lock over every step
    // The level command names its source, so it can be sent while the old source is still
    // selected. The type is forced to edge, so a glitch or video trigger set before does not
    // survive this call.
    return vq::in_order([&] { return vqscopeM_single_trigger_level(handle, source, level); },
                        [&] { return vqscopeM_single_trigger_type(handle, VQSCOPE_TRIGGER_TYPE_EDGE); },
                        [&] { return vqscopeM_single_trigger_source(handle, source); },
                        [&] { return vqscopeM_single_trigger_slope(handle, slope); });
}

VQSCOPE_API int vqscopeM_trigger_query(int handle, int *source, double *level, int *slope, int *type) {
    const vq::Steps steps(handle, source, level, slope, type);  // one lock over every step
    // The source has to be read before the level. The third step dereferences source when it runs,
    // not when the lambda is made, and so asks for the level of the source just reported. The type
    // is read as well because, unlike after vqscopeM_trigger, it need not be edge.
    return steps.in_order([&] { return vqscopeM_single_trigger_source_query(handle, source); },
                          [&] { return vqscopeM_single_trigger_slope_query(handle, slope); },
                          [&] { return vqscopeM_single_trigger_level_query(handle, *source, level); },
                          [&] { return vqscopeM_single_trigger_type_query(handle, type); });
}

VQSCOPE_API int vqscopeM_trigger_holdoff(int handle, double holdoff, int count) {
    // Both values are sent under one lock, so another thread using it cannot slip in between and
    // leave the holdoff of one caller with the event count of another.
    const vq::Hold hold(handle);  // one lock over every step
    return vq::in_order([&] { return vqscopeM_single_trigger_holdoff(handle, holdoff); },
                        [&] { return vqscopeM_single_trigger_event_count(handle, count); });
}

VQSCOPE_API int vqscopeM_trigger_holdoff_query(int handle, double *holdoff, int *count) {
    const vq::Steps steps(handle, holdoff, count);  // one lock over every step
    // The count passes through the unsigned read and the conversion in the single query, so the
    // wrapping described there applies here too.
    return steps.in_order([&] { return vqscopeM_single_trigger_holdoff_query(handle, holdoff); },
                          [&] { return vqscopeM_single_trigger_event_count_query(handle, count); });
}

VQSCOPE_API int vqscopeM_input_external(int handle, double level, double impedance) {
    const vq::Hold hold(handle);  // one lock over every step
    // This sets up the external input but does not select it as the trigger source; that takes
    // vqscopeM_single_trigger_source or vqscopeM_trigger.
    return vq::in_order([&] { return vqscopeM_single_trigger_level(handle, kExternalSource, level); },
                        [&] { return vqscopeM_single_trigger_impedance(handle, impedance); });
}

VQSCOPE_API int vqscopeM_input_external_query(int handle, double *level, double *impedance) {
    const vq::Steps steps(handle, level, impedance);  // one lock over every step
    // The level is asked for by the fixed source code, so the result is that of the external input
    // whichever source is selected at the moment. vqscopeM_trigger_query, by contrast, follows the
    // selected source.
    return steps.in_order([&] { return vqscopeM_single_trigger_level_query(handle, kExternalSource, level); },
                          [&] { return vqscopeM_single_trigger_impedance_query(handle, impedance); });
}

}  // extern "C"
