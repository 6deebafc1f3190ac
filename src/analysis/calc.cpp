// calc.cpp - calc channels: function and operands, FFT and time transform, display range,
// offset, position and format, enable, recalculation, the calc measurement, and their
// aggregates.
#include <cstring>
#include <iterator>
#include <span>

#include "core/dispatch.hpp"
#include "vqscope_calc.h"
#include "vqscope_core.h"
#include "vqscopesim.h"

namespace {

// One row per function code: the command (calc name first, then as many operand names as the
// row uses) and the word "<calc>:FUNC?" reports, which for the two transforms is not the
// command word.
struct CalcFunction {
    // The number beside the format counts its names, the calc name included: 3 for "%s:ADD %s,%s",
    // 1 for "%s:NOOP". The switch in the setter depends on it.
    vq::fmt::SettingRow<vq::Name> command;  // the calc name and the operands
    const char *reply;
};
// The row index is the function code callers pass and get back: ADD is 0, LIM 8, FTR 9, TTR 10,
// MEAS 11, NOOP 13. Inserting or moving a row changes the meaning of existing codes; new functions
// belong at the end.
constexpr CalcFunction kFunctions[] = {
    {{"%s:ADD %s,%s", 3}, "ADD"},    {{"%s:AVAL %s", 2}, "AVAL"},     {{"%s:COPY %s", 2}, "COPY"},
    {{"%s:DER %s", 2}, "DER"},       {{"%s:INT %s", 2}, "INT"},       {{"%s:INV %s", 2}, "INV"},
    {{"%s:MULT %s,%s", 3}, "MULT"},  {{"%s:SUBT %s,%s", 3}, "SUBT"},  {{"%s:LIM %s", 2}, "LIM"},
    {{"%s:TRAN:FREQ %s", 2}, "FTR"}, {{"%s:TRAN:TIME %s", 2}, "TTR"}, {{"%s:MEAS %s", 2}, "MEAS"},
    {{"%s:HIST %s", 2}, "HIST"},     {{"%s:NOOP", 1}, "NOOP"},
};

// Unlike the mask methods in limit_mask.cpp, this table names one extra word beside its pairs, and
// the window setter sends what word() returns without a null test. Keep that word when editing the
// table.
constexpr vq::Keywords kWindows{{{0, "RECT"}, {1, "HAMM"}, {2, "HANN"}, {3, "BLAC"}, {4, "FLAT"}}, "HANN"};
// Used in both directions: format 1 is sent as "MLOG", and a reply of "MLOG" reads back as 1. As
// with the windows, the setter has no null test of its own.
constexpr vq::Keywords kFormats{{{0, "MLIN"}, {1, "MLOG"}, {2, "PHAS"}, {3, "REAL"}, {4, "IMAG"}}, "MLIN"};

// Searches the reply words, not the commands: "FTR" gives 9, while "TRAN:FREQ" would match
// nothing. The comparison is exact, upper case included.
bool function_code(const char *word, int *code) {
    for (std::size_t i = 0; i < std::size(kFunctions); ++i) {
        if (std::strcmp(kFunctions[i].reply, word) == 0) {
            *code = static_cast<int>(i);
            return true;
        }
    }
    // The output is left as it was; the caller turns this into kErrKeyword.
    return false;
}

// An operand name from the function reply. A field the reply left out (one-operand functions,
// "NOOP") is not converted and leaves its output untouched; a field that names no channel fails.
int operand(const char *field, int *out) {
    // Success, so that a reply such as "NOOP" is not an error merely because it has no operands.
    if (field[0] == '\0') return vq::kOk;
    return vqscopeM_channel_string_to_int(field, out);
}

}  // namespace

extern "C" {

// ---- function and operands ----------------------------------------------------------------

VQSCOPE_API int vqscopeM_single_calculate_function(int handle, int calc, unsigned function, int first,
                                                   int second) {
    // Sets function and operands with one command. On a real instrument the checks run in a fixed
    // order, calc name, both operands, function code, so the first bad argument decides the error
    // returned.
    vq::Instrument ins(handle);
    // The twin decides about every argument itself.
    if (ins.simulated()) return ins.twin(vqscopesim_single_calculate_function, calc, function, first, second);
    vq::Name c, a, b;
    int status = vq::channel_name(calc, c);
    if (status < 0) return status;
    // Both operands are converted whatever the function uses, so even "NOOP" needs valid ones.
    if ((status = vq::channel_name(first, a)) < 0) return status;
    if ((status = vq::channel_name(second, b)) < 0) return status;
    // Being unsigned, the code needs only this upper bound: a -1 cast by
    // vqscopeM_calculate_function arrives as a huge value and is refused here, before it can index
    // the table.
    if (function >= std::size(kFunctions)) return vq::kErrRange;
    const CalcFunction &f = kFunctions[function];
    // The count picks the argument types the format is used with. Code 6 takes case 3 and sends
    // MULT with both operands, code 9 takes case 2 and sends TRAN:FREQ with the first, and code 13
    // falls to the default with the calc name alone.
    switch (f.command.arguments) {
    case 3: return ins.send(f.command.as<vq::Name, vq::Name, vq::Name>(), c, a, b);
    case 2: return ins.send(f.command.as<vq::Name, vq::Name>(), c, a);
    default: return ins.send(f.command.as<vq::Name>(), c);
    }
}

// Reads the whole function setting from one reply and converts it field by field. The aggregates
// that need only the source channel call this too and discard the rest.
VQSCOPE_API int vqscopeM_single_calculate_function_query(int handle, int calc, int *function, int *first,
                                                         int *second) {
    vq::Instrument ins(handle, function, first, second);
    // Comes before the calc name is converted, so a null output gives kErrRange whatever the calc
    // code is.
    if (!function || !first || !second) return vq::kErrRange;  // written apart from the reply
    vq::Name c;
    int status = vq::channel_name(calc, c);
    if (status < 0) return status;
    if (ins.simulated()) return ins.twin(vqscopesim_single_calculate_function_query, calc, function, first, second);
    // Asking and receiving are separate steps here because the reply is first split into words,
    // which are then converted by different rules.
    if ((status = ins.ask("%s:FUNC?", c)) < 0) return status;
    // Three words, empty at first: a field the reply does not supply stays "".
    vq::Word word, name1, name2;
    // The first two fields end at a comma, the third at white space. "ADD,x,y" fills all three
    // words, "INV,x" leaves name2 empty, and "NOOP" leaves both names empty. The width 255 leaves
    // room for the terminator in a 256-byte buffer.
    status = ins.receive("%255[^,],%255[^,],%255s", &word, &name1, &name2);
    if (status < 0) return status;
    // The operands are stored before the function word is checked. After an error, first or second
    // may therefore already hold new values while function is unchanged.
    int r = operand(name1.text, first);
    if (r < 0) return r;
    if ((r = operand(name2.text, second)) < 0) return r;
    // Success returns the status of the receive, not a plain zero.
    return function_code(word.text, function) ? status : vq::kErrKeyword;
}

// ---- display range, offset, position, format, enable ---------------------------------------

VQSCOPE_API int vqscopeM_single_calculate_range(int handle, int calc, double range) {
    // The setters below follow this pattern: open the instrument, convert the calc code to its
    // name, then either call the simulator with the numeric code or send a command with the name.
    vq::Instrument ins(handle);
    vq::Name c;
    int status = vq::channel_name(calc, c);
    // Tested before the simulated branch, so a calc code without a name fails the same way on both
    // kinds of handle.
    if (status < 0) return status;
    if (ins.simulated()) return ins.twin(vqscopesim_single_calculate_range, calc, range);
    // The value goes out as given; no range is checked on this side.
    return ins.send("%s:RANG %lg", c, range);
}

// Counterpart of the range setter. A real instrument's reply is scanned as one number straight
// into the caller's variable, so no conversion step follows.
VQSCOPE_API int vqscopeM_single_calculate_range_query(int handle, int calc, double *range) {
    vq::Instrument ins(handle, range);
    vq::Name c;
    int status = vq::channel_name(calc, c);
    if (status < 0) return status;
    if (ins.simulated()) return ins.twin(vqscopesim_single_calculate_range_query, calc, range);
    return ins.query(vq::q("%s:RANG?", c), "%lg", range);
}

// Independent of the range: setting one sends nothing about the other. vqscopeM_calculate_function
// sets both, range first.
VQSCOPE_API int vqscopeM_single_calculate_offset(int handle, int calc, double offset) {
    vq::Instrument ins(handle);
    vq::Name c;
    int status = vq::channel_name(calc, c);
    if (status < 0) return status;
    if (ins.simulated()) return ins.twin(vqscopesim_single_calculate_offset, calc, offset);
    return ins.send("%s:OFFS %lg", c, offset);
}

VQSCOPE_API int vqscopeM_single_calculate_offset_query(int handle, int calc, double *offset) {
    vq::Instrument ins(handle, offset);
    vq::Name c;
    int status = vq::channel_name(calc, c);
    if (status < 0) return status;
    if (ins.simulated()) return ins.twin(vqscopesim_single_calculate_offset_query, calc, offset);
    return ins.query(vq::q("%s:OFFS?", c), "%lg", offset);
}

// Position has a command of its own, POS, apart from OFFS, and no aggregate in this file sets or
// reads it.
VQSCOPE_API int vqscopeM_calculate_position(int handle, int calc, double position) {
    vq::Instrument ins(handle);
    vq::Name c;
    int status = vq::channel_name(calc, c);
    if (status < 0) return status;
    if (ins.simulated()) return ins.twin(vqscopesim_calculate_position, calc, position);
    return ins.send("%s:POS %lg", c, position);
}

VQSCOPE_API int vqscopeM_calculate_position_query(int handle, int calc, double *position) {
    vq::Instrument ins(handle, position);
    vq::Name c;
    int status = vq::channel_name(calc, c);
    if (status < 0) return status;
    if (ins.simulated()) return ins.twin(vqscopesim_calculate_position_query, calc, position);
    return ins.query(vq::q("%s:POS?", c), "%lg", position);
}

// Takes a code from kFormats. The simulator receives the code itself, the instrument the word, so
// 2 is sent as "PHAS".
VQSCOPE_API int vqscopeM_calc_channel_format(int handle, int calc, int format) {
    vq::Instrument ins(handle);
    vq::Name c;
    int status = vq::channel_name(calc, c);
    if (status < 0) return status;
    if (ins.simulated()) return ins.twin(vqscopesim_calc_channel_format, calc, format);
    return ins.send("%s:FORM %s", c, kFormats.word(format));
}

// The reply word is looked up in the table the setter uses, so a format set with code 4 as "IMAG"
// reads back as 4.
VQSCOPE_API int vqscopeM_calc_channel_format_query(int handle, int calc, int *format) {
    vq::Instrument ins(handle, format);
    vq::Name c;
    int status = vq::channel_name(calc, c);
    if (status < 0) return status;
    if (ins.simulated()) return ins.twin(vqscopesim_calc_channel_format_query, calc, format);
    return ins.query_keyword(vq::q("%s:FORM?", c), kFormats, format);
}

// The command is the calc name itself followed by the state, with no keyword between them.
VQSCOPE_API int vqscopeM_calc_channel_enable(int handle, int calc, int state) {
    vq::Instrument ins(handle);
    vq::Name c;
    int status = vq::channel_name(calc, c);
    if (status < 0) return status;
    if (ins.simulated()) return ins.twin(vqscopesim_calc_channel_enable, calc, state);
    // The state is sent as the caller's integer and is not reduced to 0 or 1.
    return ins.send("%s %d", c, state);
}

// Asks with the bare calc name and a question mark, matching the enable command.
VQSCOPE_API int vqscopeM_calc_channel_query(int handle, int calc, int *state) {
    vq::Instrument ins(handle, state);
    vq::Name c;
    int status = vq::channel_name(calc, c);
    if (status < 0) return status;
    if (ins.simulated()) return ins.twin(vqscopesim_calc_channel_query, calc, state);
    return ins.query(vq::q("%s?", c), "%d", state);
}

// ---- transforms ------------------------------------------------------------------------------

VQSCOPE_API int vqscopeM_single_calculate_fft(int handle, int calc, int source) {
    // Sends the same text as function code 9, so it selects the calc's function and does not
    // merely set a parameter. A later function query then reads "FTR", which maps back to 9.
    vq::Instrument ins(handle);
    vq::Name c, s;
    int status = vq::channel_name(calc, c);
    if (status < 0) return status;
    // The source is converted before the simulated branch, so an invalid channel is refused on
    // both kinds of handle.
    if ((status = vq::channel_name(source, s)) < 0) return status;
    if (ins.simulated()) return ins.twin(vqscopesim_single_calculate_fft, calc, source);
    return ins.send("%s:TRAN:FREQ %s", c, s);
}

// Sets only the window. Choosing the FFT and its source is left to vqscopeM_single_calculate_fft,
// and vqscopeM_calculate_fft does both.
VQSCOPE_API int vqscopeM_single_calculate_fft_window(int handle, int calc, int window) {
    vq::Instrument ins(handle);
    vq::Name c;
    int status = vq::channel_name(calc, c);
    if (status < 0) return status;
    if (ins.simulated()) return ins.twin(vqscopesim_single_calculate_fft_window, calc, window);
    // Window code 3 goes out as "BLAC".
    return ins.send("%s:TRAN:FREQ:WIND %s", c, kWindows.word(window));
}

VQSCOPE_API int vqscopeM_single_calculate_fft_window_query(int handle, int calc, int *window) {
    vq::Instrument ins(handle, window);
    vq::Name c;
    int status = vq::channel_name(calc, c);
    if (status < 0) return status;
    if (ins.simulated()) return ins.twin(vqscopesim_single_calculate_fft_window_query, calc, window);
    return ins.query_keyword(vq::q("%s:TRAN:FREQ:WIND?", c), kWindows, window);
}

// The same text as function code 10, so this replaces whatever function the calc had. The function
// query reports it as "TTR".
VQSCOPE_API int vqscopeM_single_calculate_time_transform(int handle, int calc, int source) {
    vq::Instrument ins(handle);
    vq::Name c, s;
    int status = vq::channel_name(calc, c);
    if (status < 0) return status;
    if ((status = vq::channel_name(source, s)) < 0) return status;
    if (ins.simulated()) return ins.twin(vqscopesim_single_calculate_time_transform, calc, source);
    return ins.send("%s:TRAN:TIME %s", c, s);
}

// Sets a parameter of the time transform without selecting the transform. The count is passed on
// unchecked, zero and negative values included.
VQSCOPE_API int vqscopeM_single_calculate_time_transform_points(int handle, int calc, int points) {
    vq::Instrument ins(handle);
    vq::Name c;
    int status = vq::channel_name(calc, c);
    if (status < 0) return status;
    if (ins.simulated()) return ins.twin(vqscopesim_single_calculate_time_transform_points, calc, points);
    return ins.send("%s:TRAN:TIME:POIN %d", c, points);
}

VQSCOPE_API int vqscopeM_single_calculate_time_transform_points_query(int handle, int calc, int *points) {
    vq::Instrument ins(handle, points);
    vq::Name c;
    int status = vq::channel_name(calc, c);
    if (status < 0) return status;
    if (ins.simulated()) return ins.twin(vqscopesim_single_calculate_time_transform_points_query, calc, points);
    return ins.query(vq::q("%s:TRAN:TIME:POIN?", c), "%d", points);
}

// ---- recalculation and the calc measurement ---------------------------------------------------

VQSCOPE_API int vqscopeM_calculate_immediate(int handle, int calc) {
    vq::Instrument ins(handle);
    vq::Name c;
    int status = vq::channel_name(calc, c);
    if (status < 0) return status;
    // Reached only after the calc name was converted, so a bad calc code is still an error on a
    // simulated handle.
    if (ins.simulated()) return vq::kOk;  // nothing to recalculate
    return ins.send("%s:IMM", c);
}

VQSCOPE_API int vqscopeM_calculate_measure_clear(int handle, int calc) {
    vq::Instrument ins(handle);
    vq::Name c;
    int status = vq::channel_name(calc, c);
    if (status < 0) return status;
    // As with the recalculation, a simulated handle succeeds without doing anything, provided the
    // calc code is valid.
    if (ins.simulated()) return vq::kOk;  // no statistics kept
    return ins.send("%s:MEAS:CLE", c);
}

// Sends the same text as function code 11. Setting the source therefore also makes the calc a
// measurement, replacing its earlier function.
VQSCOPE_API int vqscopeM_single_calculate_measure_source(int handle, int calc, int source) {
    vq::Instrument ins(handle);
    vq::Name c, s;
    int status = vq::channel_name(calc, c);
    if (status < 0) return status;
    if ((status = vq::channel_name(source, s)) < 0) return status;
    if (ins.simulated()) return ins.twin(vqscopesim_single_calculate_measure_source, calc, source);
    return ins.send("%s:MEAS %s", c, s);
}

// Asks for the measurement source directly and not through the function query. The reply is a
// channel name, which the converter turns into the channel code.
VQSCOPE_API int vqscopeM_single_calculate_measure_source_query(int handle, int calc, int *source) {
    vq::Instrument ins(handle, source);
    vq::Name c;
    int status = vq::channel_name(calc, c);
    if (status < 0) return status;
    if (ins.simulated()) return ins.twin(vqscopesim_single_calculate_measure_source_query, calc, source);
    return ins.query_converted(vq::q("%s:MEAS?", c), vqscopeM_channel_string_to_int, source);
}

// Two conversions can fail before anything is sent: the calc code and the measurement code. The
// calc error wins if both are bad.
VQSCOPE_API int vqscopeM_single_calculate_measure_type(int handle, int calc, int measurement) {
    vq::Instrument ins(handle);
    vq::Name c, m;
    int status = vq::channel_name(calc, c);
    if (status < 0) return status;
    if ((status = vq::measurement_name(measurement, m)) < 0) return status;
    if (ins.simulated()) return ins.twin(vqscopesim_single_calculate_measure_type, calc, measurement);
    return ins.send("%s:MEAS:TYPE %s", c, m);
}

VQSCOPE_API int vqscopeM_single_calculate_measure_type_query(int handle, int calc, int *measurement) {
    vq::Instrument ins(handle, measurement);
    vq::Name c;
    int status = vq::channel_name(calc, c);
    if (status < 0) return status;
    if (ins.simulated()) return ins.twin(vqscopesim_single_calculate_measure_type_query, calc, measurement);
    // The reply is a measurement name, so it goes through the measurement converter where the
    // source query uses the channel converter.
    return ins.query_converted(vq::q("%s:MEAS:TYPE?", c), vqscopeM_measurement_string_to_int, measurement);
}

// ---- aggregates --------------------------------------------------------------------------------

VQSCOPE_API int vqscopeM_calculate_function(int handle, int calc, int function, int first, int second,
                                            int scale, double range, double offset) {
    // The steps open the instrument themselves; without this outer hold another thread could slip
    // a command in between them.
    const vq::Hold hold(handle);  // one lock over every step
    // The cast turns a negative function into a large unsigned value, which the step's range check
    // refuses on a real instrument.
    int status = vqscopeM_single_calculate_function(handle, calc, static_cast<unsigned>(function), first, second);
    // A scale of 0 means that range and offset are ignored and the calc keeps its present ones.
    if (status < 0 || scale == 0) return status;
    // A failure here skips the offset, but the function already set stays; nothing is rolled back.
    if ((status = vqscopeM_single_calculate_range(handle, calc, range)) < 0) return status;
    return vqscopeM_single_calculate_offset(handle, calc, offset);
}

VQSCOPE_API int vqscopeM_calculate_function_query(int handle, int calc, int *function, int *first,
                                                  int *second, double *range, double *offset) {
    const vq::Steps steps(handle, function, first, second, range, offset);  // one lock over every step
    // Reads back in the order the setter writes. There is no output for the setter's scale flag,
    // because range and offset are read in any case.
    return steps.in_order(
        [&] { return vqscopeM_single_calculate_function_query(handle, calc, function, first, second); },
        [&] { return vqscopeM_single_calculate_range_query(handle, calc, range); },
        [&] { return vqscopeM_single_calculate_offset_query(handle, calc, offset); });
}

VQSCOPE_API int vqscopeM_calculate_fft(int handle, int calc, int source, int window) {
    const vq::Hold hold(handle);  // one lock over every step
    // The window is sent before the command that selects the FFT, so the transform is selected
    // with its window already in place.
    return vq::in_order([&] { return vqscopeM_single_calculate_fft_window(handle, calc, window); },
                        [&] { return vqscopeM_single_calculate_fft(handle, calc, source); });
}

VQSCOPE_API int vqscopeM_calculate_fft_query(int handle, int calc, int *source, int *window) {
    const vq::Steps steps(handle, source, window);  // one lock over every step
    // Only the first operand is passed on; the function need not be an FFT.
    int function = 0, second = 0;
    // The function query refuses null outputs, so the two values not wanted go to locals. When the
    // function has no operand, as with "NOOP", source keeps the caller's value.
    return steps.in_order(
        [&] { return vqscopeM_single_calculate_function_query(handle, calc, &function, source, &second); },
        [&] { return vqscopeM_single_calculate_fft_window_query(handle, calc, window); });
}

VQSCOPE_API int vqscopeM_calculate_time_transform(int handle, int calc, int source, int points) {
    const vq::Hold hold(handle);  // one lock over every step
    // The points come first for the same reason as the FFT window: the transform is selected once
    // its length is set.
    return vq::in_order([&] { return vqscopeM_single_calculate_time_transform_points(handle, calc, points); },
                        [&] { return vqscopeM_single_calculate_time_transform(handle, calc, source); });
}

VQSCOPE_API int vqscopeM_calculate_time_transform_query(int handle, int calc, int *source, int *points) {
    const vq::Steps steps(handle, source, points);  // one lock over every step
    // Placeholders for the function query, which needs all three outputs. The function is not
    // compared with 10, so source is the first operand of whatever function the calc has.
    int function = 0, second = 0;
    return steps.in_order(
        [&] { return vqscopeM_single_calculate_function_query(handle, calc, &function, source, &second); },
        [&] { return vqscopeM_single_calculate_time_transform_points_query(handle, calc, points); });
}

VQSCOPE_API int vqscopeM_calculate_measurement(int handle, int calc, int source, int measurement) {
    const vq::Hold hold(handle);  // one lock over every step
    // Here the source goes first, because its command is the one that makes the calc a
    // measurement; the type then applies to it.
    return vq::in_order([&] { return vqscopeM_single_calculate_measure_source(handle, calc, source); },
                        [&] { return vqscopeM_single_calculate_measure_type(handle, calc, measurement); });
}

VQSCOPE_API int vqscopeM_calculate_measurement_query(int handle, int calc, int *source, int *measurement) {
    const vq::Steps steps(handle, source, measurement);  // one lock over every step
    // Uses the measurement's own source query, so unlike the transform queries it does not depend
    // on the function the calc has now.
    return steps.in_order([&] { return vqscopeM_single_calculate_measure_source_query(handle, calc, source); },
                          [&] { return vqscopeM_single_calculate_measure_type_query(handle, calc, measurement); });
}

}  // extern "C"
