// Calc channels on hardware: the command of every setter and the reply of every query, the
// function table with its operand counts and reply words, channel and measurement conversions
// on both kinds of handle, and the aggregates' orders and early stops.
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "support/standin.hpp"

namespace {

using Strings = std::vector<std::string>;

// Model handed to open() by the hardware tests here; the one test on a simulated handle goes
// through vqscopeM_initialize instead.
constexpr uint32_t kModel = 0x12000201;

using vqtest::Row;

// Channel codes run through three groups: 0 to 3 are INP1 to INP4, 4 to 7 are CALC1 to CALC4 and 8
// to 11 are REF1 to REF4. That makes 12 and -1 the nearest codes outside the table. In the
// expected texts a leading "0:" goes with setters and "1:" with queries.
class CalcHardware : public vqtest::HardwareTest {};

// ---- setters ------------------------------------------------------------------------------

const Row kSetters[] = {
    {"range", [](int h) { return vqscopeM_single_calculate_range(h, 4, 2.5); }, "0:CALC1:RANG 2.5"},
    {"offset", [](int h) { return vqscopeM_single_calculate_offset(h, 6, -0.5); }, "0:CALC3:OFFS -0.5"},
    {"position", [](int h) { return vqscopeM_calculate_position(h, 7, 0.25); }, "0:CALC4:POS 0.25"},
    {"fft", [](int h) { return vqscopeM_single_calculate_fft(h, 4, 1); }, "0:CALC1:TRAN:FREQ INP2"},
    {"time transform", [](int h) { return vqscopeM_single_calculate_time_transform(h, 5, 8); },
     "0:CALC2:TRAN:TIME REF1"},
    {"transform points", [](int h) { return vqscopeM_single_calculate_time_transform_points(h, 4, 1024); },
     "0:CALC1:TRAN:TIME:POIN 1024"},
    {"enable", [](int h) { return vqscopeM_calc_channel_enable(h, 5, 1); }, "0:CALC2 1"},
    {"enable of any channel", [](int h) { return vqscopeM_calc_channel_enable(h, 0, 0); }, "0:INP1 0"},
    {"immediate", [](int h) { return vqscopeM_calculate_immediate(h, 4); }, "0:CALC1:IMM"},
    {"measure clear", [](int h) { return vqscopeM_calculate_measure_clear(h, 7); }, "0:CALC4:MEAS:CLE"},
    {"measure source", [](int h) { return vqscopeM_single_calculate_measure_source(h, 4, 2); }, "0:CALC1:MEAS INP3"},
    {"measure type", [](int h) { return vqscopeM_single_calculate_measure_type(h, 4, 13); },
     "0:CALC1:MEAS:TYPE FREQ"},
    {"measure type MASK", [](int h) { return vqscopeM_single_calculate_measure_type(h, 4, 40); },
     "0:CALC1:MEAS:TYPE MASK"},
    // Keyword settings with their fallbacks.
    {"window 0", [](int h) { return vqscopeM_single_calculate_fft_window(h, 4, 0); }, "0:CALC1:TRAN:FREQ:WIND RECT"},
    {"window 1", [](int h) { return vqscopeM_single_calculate_fft_window(h, 4, 1); }, "0:CALC1:TRAN:FREQ:WIND HAMM"},
    {"window 2", [](int h) { return vqscopeM_single_calculate_fft_window(h, 4, 2); }, "0:CALC1:TRAN:FREQ:WIND HANN"},
    {"window 3", [](int h) { return vqscopeM_single_calculate_fft_window(h, 4, 3); }, "0:CALC1:TRAN:FREQ:WIND BLAC"},
    {"window 4", [](int h) { return vqscopeM_single_calculate_fft_window(h, 4, 4); }, "0:CALC1:TRAN:FREQ:WIND FLAT"},
    {"window 9", [](int h) { return vqscopeM_single_calculate_fft_window(h, 4, 9); }, "0:CALC1:TRAN:FREQ:WIND HANN"},
    {"window -1", [](int h) { return vqscopeM_single_calculate_fft_window(h, 4, -1); }, "0:CALC1:TRAN:FREQ:WIND HANN"},
    {"format 0", [](int h) { return vqscopeM_calc_channel_format(h, 4, 0); }, "0:CALC1:FORM MLIN"},
    {"format 1", [](int h) { return vqscopeM_calc_channel_format(h, 4, 1); }, "0:CALC1:FORM MLOG"},
    {"format 2", [](int h) { return vqscopeM_calc_channel_format(h, 4, 2); }, "0:CALC1:FORM PHAS"},
    {"format 3", [](int h) { return vqscopeM_calc_channel_format(h, 4, 3); }, "0:CALC1:FORM REAL"},
    {"format 4", [](int h) { return vqscopeM_calc_channel_format(h, 4, 4); }, "0:CALC1:FORM IMAG"},
    {"format 7", [](int h) { return vqscopeM_calc_channel_format(h, 4, 7); }, "0:CALC1:FORM MLIN"},
    {"format -3", [](int h) { return vqscopeM_calc_channel_format(h, 4, -3); }, "0:CALC1:FORM MLIN"},
};

// The table also pins which bad codes are forgiven: window codes outside 0 to 4 are sent as HANN
// and format codes outside 0 to 4 as MLIN. Measurement codes have no such fallback, so 41 and -1
// appear in kBadArguments instead.
TEST_F(CalcHardware, EverySetterSendsItsCommandAndPassesTheSendFailureOn) {
    const int h = open(kModel);
    run_rows(h, kSetters);
    expect_send_failures_passed_on(h, kSetters);
}

// ---- queries ------------------------------------------------------------------------------

template <class T, class F>
int read(std::string &out, F query) {
    // The value comes back as text in out and the status as the return value, which lets double
    // and int queries share one table with string expectations.
    return vqtest::read1<T>(out, query);
}

// Each of these wrappers fixes its own channel, and the command in kQueries depends on it: 5 here
// means CALC2, 7 in offset means CALC4. Changing a channel means changing the matching rows too.
int range(int h, std::string &o) { return read<double>(o, [h](double *v) { return vqscopeM_single_calculate_range_query(h, 5, v); }); }
int offset(int h, std::string &o) { return read<double>(o, [h](double *v) { return vqscopeM_single_calculate_offset_query(h, 7, v); }); }
int position(int h, std::string &o) { return read<double>(o, [h](double *v) { return vqscopeM_calculate_position_query(h, 4, v); }); }
int points(int h, std::string &o) { return read<int>(o, [h](int *v) { return vqscopeM_single_calculate_time_transform_points_query(h, 6, v); }); }
int enabled(int h, std::string &o) { return read<int>(o, [h](int *v) { return vqscopeM_calc_channel_query(h, 4, v); }); }
// The window query has no fallback like that of its setter: a word it does not know is an error,
// not HANN.
int window(int h, std::string &o) { return read<int>(o, [h](int *v) { return vqscopeM_single_calculate_fft_window_query(h, 4, v); }); }
int format(int h, std::string &o) { return read<int>(o, [h](int *v) { return vqscopeM_calc_channel_format_query(h, 6, v); }); }
// The reply goes through the channel table in reverse, so REF4 gives 8 + 3 = 11 and CALC2 gives 4
// + 1 = 5.
int source(int h, std::string &o) { return read<int>(o, [h](int *v) { return vqscopeM_single_calculate_measure_source_query(h, 4, v); }); }
int type(int h, std::string &o) { return read<int>(o, [h](int *v) { return vqscopeM_single_calculate_measure_type_query(h, 5, v); }); }

// A row holds the name, the call, the expected command, the scripted reply and the expected output
// as text, with a status at the end where the call must fail. "untouched" stands for an output
// that was not written.
const Row kQueries[] = {
    {"range", range, "1:CALC2:RANG?", "1.25", "1.25"},
    {"offset", offset, "1:CALC4:OFFS?", "-0.125", "-0.125"},
    {"position", position, "1:CALC1:POS?", "0.75", "0.75"},
    {"points", points, "1:CALC3:TRAN:TIME:POIN?", "512", "512"},
    {"enabled", enabled, "1:CALC1?", "1", "1"},
    {"window RECT", window, "1:CALC1:TRAN:FREQ:WIND?", "RECT", "0"},
    {"window HAMM", window, "1:CALC1:TRAN:FREQ:WIND?", "HAMM", "1"},
    {"window HANN", window, "1:CALC1:TRAN:FREQ:WIND?", "HANN", "2"},
    {"window BLAC", window, "1:CALC1:TRAN:FREQ:WIND?", "BLAC", "3"},
    {"window FLAT", window, "1:CALC1:TRAN:FREQ:WIND?", "FLAT", "4"},
    {"window lower case", window, "1:CALC1:TRAN:FREQ:WIND?", "hann", "untouched", -902},
    {"window longer", window, "1:CALC1:TRAN:FREQ:WIND?", "HANNX", "untouched", -902},
    {"format MLIN", format, "1:CALC3:FORM?", "MLIN", "0"},
    {"format MLOG", format, "1:CALC3:FORM?", "MLOG", "1"},
    {"format PHAS", format, "1:CALC3:FORM?", "PHAS", "2"},
    {"format REAL", format, "1:CALC3:FORM?", "REAL", "3"},
    {"format IMAG", format, "1:CALC3:FORM?", "IMAG", "4"},
    {"format cut short", format, "1:CALC3:FORM?", "MLO", "untouched", -902},
    {"measure source", source, "1:CALC1:MEAS?", "REF4", "11"},
    {"measure source calc", source, "1:CALC1:MEAS?", "CALC2", "5"},
    {"measure source unknown", source, "1:CALC1:MEAS?", "INP5", "untouched", -902},
    {"measure type SDEV", type, "1:CALC2:MEAS:TYPE?", "SDEV", "33"},
    {"measure type MASK", type, "1:CALC2:MEAS:TYPE?", "MASK", "40"},
    {"measure type unknown", type, "1:CALC2:MEAS:TYPE?", "freq", "untouched", -902},
};

TEST_F(CalcHardware, EveryQueryAsksAndConvertsItsReply) {
    // The -902 rows show that a keyword must match in full and in case: "hann", the longer "HANNX"
    // and the shorter "MLO" are all refused.
    run_rows(open(kModel), kQueries);
}

TEST_F(CalcHardware, AFailedQueryOrAMissingReplyLeavesTheOutputUntouched) {
    // The same rows serve again, now for their calls alone. A caller that overlooks the status
    // must still hold its own earlier value, not a half-read one.
    expect_failures_leave_outputs(open(kModel), kQueries);
}

// ---- the function table ---------------------------------------------------------------------

TEST_F(CalcHardware, EveryFunctionCodeSendsItsCommandWithItsOperands) {
    // The position in this array is the function code, from 0 for ADD to 13 for NOOP, so the order
    // must follow the function table. Only codes 0, 6 and 7 send two operands; the others drop the
    // second, and NOOP drops both.
    const char *expected[] = {
        "CALC2:ADD INP3,REF2",  "CALC2:AVAL INP3",      "CALC2:COPY INP3", "CALC2:DER INP3",
        "CALC2:INT INP3",       "CALC2:INV INP3",       "CALC2:MULT INP3,REF2", "CALC2:SUBT INP3,REF2",
        "CALC2:LIM INP3",       "CALC2:TRAN:FREQ INP3", "CALC2:TRAN:TIME INP3", "CALC2:MEAS INP3",
        "CALC2:HIST INP3",      "CALC2:NOOP",
    };
    int h = open(kModel);
    // The bound has to grow together with the array when a function is added. Code 14, the first
    // one past the end, is covered as an error in the next test.
    for (unsigned code = 0; code < 14; ++code) {
        SCOPED_TRACE(code);
        clear_log(h);
        // Channel 5 is CALC2, operand 2 is INP3 and operand 9 is REF2. The operands stay the same
        // for every code, so a difference in the text comes from the function alone.
        EXPECT_EQ(vqscopeM_single_calculate_function(h, 5, code, 2, 9), 0);
        EXPECT_EQ(sent_with_flags(h), Strings{std::string("0:") + expected[code]});
    }
}

// Each row has one bad argument and three good ones, so a row fails if its own check is dropped.
// The operands are checked even for functions that do not send them.
TEST_F(CalcHardware, TheFunctionSetterChecksAllThreeChannelsThenTheCode) {
    struct Case {
        int calc;
        unsigned function;
        int first, second;
        int status;
    };
    // 14 is the first code past the table, and 0xffffffff is what -1 turns into as an unsigned
    // argument, so a caller's negative code is refused as well.
    const Case cases[] = {
        {4, 14, 0, 1, -220},          {4, 0xffffffffu, 0, 1, -220}, {12, 0, 0, 1, -220},
        {4, 0, -1, 1, -220},          {4, 0, 0, 12, -220},
        {4, 13, 0, 12, -220},  // even "NOOP" needs a valid second operand
        {4, 1, 0, 12, -220},   // and a one-operand function too
    };
    int h = open(kModel);
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.calc << " " << c.function << " " << c.first << " " << c.second);
        EXPECT_EQ(vqscopeM_single_calculate_function(h, c.calc, c.function, c.first, c.second), c.status);
        // The log is not cleared between rows because it must stay empty throughout; once one row
        // sends something, the rows after it fail too.
        EXPECT_TRUE(sent(h).empty());
    }
}

// Every output is listed even for failing replies, because the query fills its outputs step by
// step and a failure leaves the earlier ones filled.
struct FunctionReply {
    const char *reply;
    int status;
    int function, first, second;  // -5: untouched
};

// The order can be read off the failures: "ADD,INP1,BAD" yields the first operand 0 and then
// stops, while "TRAN,INP1,INP2" yields both operands and fails only at the word. The transforms
// are reported as FTR and TTR, giving codes 9 and 10, although they are set with TRAN:FREQ and
// TRAN:TIME.
TEST_F(CalcHardware, TheFunctionQueryConvertsOperandsThenTheWord) {
    const FunctionReply cases[] = {
        {"ADD,INP1,INP2", 0, 0, 0, 1},   {"AVAL,INP2", 0, 1, 1, -5},      {"COPY,INP3", 0, 2, 2, -5},
        {"DER,INP4", 0, 3, 3, -5},       {"INT,CALC1", 0, 4, 4, -5},      {"INV,CALC2", 0, 5, 5, -5},
        {"MULT,CALC3,REF4", 0, 6, 6, 11}, {"SUBT,REF1,INP1", 0, 7, 8, 0}, {"LIM,REF2", 0, 8, 9, -5},
        {"FTR,REF3", 0, 9, 10, -5},      {"TTR,INP1", 0, 10, 0, -5},      {"MEAS,INP2", 0, 11, 1, -5},
        {"HIST,INP3", 0, 12, 2, -5},     {"NOOP", 0, 13, -5, -5},
        // The command words of the transforms are not what the query reports.
        {"TRAN,INP1,INP2", -902, -5, 0, 1},
        {"add,INP1,INP2", -902, -5, 0, 1},
        // Operands are converted before the word is looked at; a bad one stops there.
        {"ADD,INPX,INP2", -902, -5, -5, -5},
        {"ADD,INP1,BAD", -902, -5, 0, -5},
        {"XYZ,INP9", -902, -5, -5, -5},
    };
    int h = open(kModel);
    for (const FunctionReply &c : cases) {
        SCOPED_TRACE(c.reply);
        clear_log(h);
        reply(h, c.reply);
        // -5 is neither a function code nor a channel code, so any write to these variables shows.
        int function = -5, first = -5, second = -5;
        EXPECT_EQ(vqscopeM_single_calculate_function_query(h, 6, &function, &first, &second), c.status);
        EXPECT_EQ(sent_with_flags(h), Strings{"1:CALC3:FUNC?"});
        EXPECT_EQ(function, c.function);
        EXPECT_EQ(first, c.first);
        EXPECT_EQ(second, c.second);
    }
}

TEST_F(CalcHardware, TheFunctionQueryBoundsItsFieldsAndFailsWithoutAReply) {
    // Presumably strict bookkeeping of queries and replies is eased for this test; the first call
    // below has no reply scripted at all.
    relax_exchange("queries are left without a reply on purpose, to reach the time-out path");
    int h = open(kModel);
    int function = -5, first = -5, second = -5;
    // Only the sign is checked, which keeps the test independent of the exact time-out code.
    EXPECT_LT(vqscopeM_single_calculate_function_query(h, 4, &function, &first, &second), 0);
    EXPECT_EQ(function, -5);
    // A hostile reply of long fields is cut at 255 characters each: no overflow, no match.
    reply(h, std::string(600, 'A') + "," + std::string(600, 'B'));
    // The first field takes 255 of the 600 letters A, then the format wants a comma and meets
    // another A, so scanning ends after one field. The part with the letters B is not reached, no
    // operand is converted and the long word matches no function.
    EXPECT_EQ(vqscopeM_single_calculate_function_query(h, 4, &function, &first, &second), -902);
    // The widths are part of what is tested: each field can yield 255 characters plus the
    // terminator, so its buffer needs 256.
    EXPECT_EQ(ops(h).back().format, "%255[^,],%255[^,],%255s");
    EXPECT_EQ(function, -5);
    EXPECT_EQ(first, -5);
}

// ---- conversions on both kinds of handle -----------------------------------------------------

struct Converted {
    const char *name;
    // The handle is a parameter and not captured, so a lambda converts to a plain function pointer
    // and the same rows run on hardware and simulated handles.
    int (*call)(int handle);
};

// Every function that converts a channel or measurement before anything else, called with one
// argument outside its table.
const Converted kBadArguments[] = {
    {"function query", [](int h) { int a, b, c; return vqscopeM_single_calculate_function_query(h, 12, &a, &b, &c); }},
    {"range", [](int h) { return vqscopeM_single_calculate_range(h, 12, 1.0); }},
    {"range query", [](int h) { double v; return vqscopeM_single_calculate_range_query(h, -1, &v); }},
    {"offset", [](int h) { return vqscopeM_single_calculate_offset(h, 12, 1.0); }},
    {"offset query", [](int h) { double v; return vqscopeM_single_calculate_offset_query(h, 12, &v); }},
    {"fft calc", [](int h) { return vqscopeM_single_calculate_fft(h, 12, 0); }},
    {"fft source", [](int h) { return vqscopeM_single_calculate_fft(h, 4, 12); }},
    {"window", [](int h) { return vqscopeM_single_calculate_fft_window(h, 12, 0); }},
    {"window query", [](int h) { int v; return vqscopeM_single_calculate_fft_window_query(h, 12, &v); }},
    {"transform calc", [](int h) { return vqscopeM_single_calculate_time_transform(h, 12, 0); }},
    {"transform source", [](int h) { return vqscopeM_single_calculate_time_transform(h, 4, -1); }},
    {"points", [](int h) { return vqscopeM_single_calculate_time_transform_points(h, 12, 8); }},
    {"points query", [](int h) { int v; return vqscopeM_single_calculate_time_transform_points_query(h, 12, &v); }},
    {"enable", [](int h) { return vqscopeM_calc_channel_enable(h, 12, 1); }},
    {"enabled query", [](int h) { int v; return vqscopeM_calc_channel_query(h, 12, &v); }},
    {"format", [](int h) { return vqscopeM_calc_channel_format(h, 12, 1); }},
    {"format query", [](int h) { int v; return vqscopeM_calc_channel_format_query(h, 12, &v); }},
    {"position", [](int h) { return vqscopeM_calculate_position(h, 12, 1.0); }},
    {"position query", [](int h) { double v; return vqscopeM_calculate_position_query(h, 12, &v); }},
    {"immediate", [](int h) { return vqscopeM_calculate_immediate(h, 12); }},
    {"measure clear", [](int h) { return vqscopeM_calculate_measure_clear(h, 12); }},
    {"measure source calc", [](int h) { return vqscopeM_single_calculate_measure_source(h, 12, 0); }},
    {"measure source", [](int h) { return vqscopeM_single_calculate_measure_source(h, 4, 12); }},
    {"measure source query", [](int h) { int v; return vqscopeM_single_calculate_measure_source_query(h, 12, &v); }},
    {"measure type calc", [](int h) { return vqscopeM_single_calculate_measure_type(h, 12, 1); }},
    {"measure type code", [](int h) { return vqscopeM_single_calculate_measure_type(h, 4, 41); }},
    {"measure type negative", [](int h) { return vqscopeM_single_calculate_measure_type(h, 4, -1); }},
    {"measure type query", [](int h) { int v; return vqscopeM_single_calculate_measure_type_query(h, 12, &v); }},
};

TEST_F(CalcHardware, ABadChannelOrMeasurementFailsBeforeAnythingIsSent) {
    int h = open(kModel);
    for (const Converted &row : kBadArguments) {
        SCOPED_TRACE(row.name);
        // The status is the same in every row, whether the bad argument is a calc channel, a
        // source or a measurement code.
        EXPECT_EQ(row.call(h), -220);
        // ops covers receives as well as sends, so this is stricter than looking at the sent
        // commands: a refused query must not wait for a reply either.
        EXPECT_TRUE(ops(h).empty());
    }
}

TEST_F(CalcHardware, ABadChannelOrMeasurementFailsOnASimulatedHandleWithoutReachingTheSimulator) {
    int sim = -1;
    // ASSERT ends the test here if the simulated instrument does not open; otherwise the rows
    // below would run with the handle -1.
    ASSERT_EQ(vqscopeM_initialize("SIM VQ7312 VXI", 0, 0, &sim), 1);
    // Make every calc record distinct from the reset so that a stray write shows.
    for (int c = 4; c < 8; ++c) {
        // Channel codes 4 to 7 map to records 0 to 3, so the positions become 13, 14, 15 and 16
        // and the window values 4 to 7.
        vqscopesim_calc_channel[c - 4].position = 9.0 + c;
        vqscopesim_calc_channel[c - 4].fft_window = c;
    }
    vqscopesim_calc_record calc_before[4];
    vqscopesim_channel_record channels_before[VQSCOPESIM_CHANNELS];
    // Whole records are copied, padding included, which is what makes the byte comparison with
    // memcmp below valid as long as nothing writes to them.
    std::memcpy(calc_before, vqscopesim_calc_channel, sizeof calc_before);
    std::memcpy(channels_before, vqscopesim_channel_preamble, sizeof channels_before);
    for (const Converted &row : kBadArguments) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.call(sim), -220);
    }
    // The comparison has to come before the function setter calls below, because the second of
    // those does change record 0.
    EXPECT_EQ(std::memcmp(calc_before, vqscopesim_calc_channel, sizeof calc_before), 0);
    EXPECT_EQ(std::memcmp(channels_before, vqscopesim_channel_preamble, sizeof channels_before), 0);
    // The function setter alone leaves every check to the twin, which refuses a non-calc index.
    EXPECT_EQ(vqscopeM_single_calculate_function(sim, 12, 0, 0, 1), 1);
    // On a simulated handle function code 14 and operand 99 are accepted and stored as given,
    // whereas a hardware handle answers code 14 with -220. Channel 4 is record 0, which the next
    // two checks read.
    EXPECT_EQ(vqscopeM_single_calculate_function(sim, 4, 14, 0, 99), 0);
    EXPECT_EQ(vqscopesim_calc_channel[0].function, 14);
    EXPECT_EQ(vqscopesim_calc_channel[0].source2, 99);
}

// ---- aggregates ------------------------------------------------------------------------------

TEST_F(CalcHardware, TheFunctionAggregateScalesOnlyWhenAsked) {
    int h = open(kModel);
    // The argument after the two operands switches scaling. With 0 the range 2.0 and offset 0.5
    // are passed in but not sent.
    EXPECT_EQ(vqscopeM_calculate_function(h, 4, 0, 0, 1, 0, 2.0, 0.5), 0);
    EXPECT_EQ(sent_with_flags(h), Strings{"0:CALC1:ADD INP1,INP2"});
    clear_log(h);
    EXPECT_EQ(vqscopeM_calculate_function(h, 4, 0, 0, 1, 1, 2.0, 0.5), 0);
    EXPECT_EQ(sent_with_flags(h), (Strings{"0:CALC1:ADD INP1,INP2", "0:CALC1:RANG 2", "0:CALC1:OFFS 0.5"}));
}

TEST_F(CalcHardware, TheFunctionAggregateStopsAtTheFirstFailure) {
    int h = open(kModel);
    // A refused function code ends the aggregate at its first step, so range and offset are not
    // sent even though scaling is on.
    EXPECT_EQ(vqscopeM_calculate_function(h, 4, 14, 0, 1, 1, 2.0, 0.5), -220);
    EXPECT_TRUE(sent(h).empty());
    vqlinkctl_fail_matching(h, "RANG", -66);
    // -1 as the scaling argument shows that any nonzero value switches it on, not just 1.
    EXPECT_EQ(vqscopeM_calculate_function(h, 4, 6, 0, 1, -1, 2.0, 0.5), -66);
    // The failing RANG command is still in the log because it was attempted; OFFS is missing. The
    // MULT sent before it is not taken back.
    EXPECT_EQ(sent(h), (Strings{"CALC1:MULT INP1,INP2", "CALC1:RANG 2"}));
}

TEST_F(CalcHardware, TheFunctionQueryAggregateReadsFunctionRangeOffset) {
    relax_exchange("replies are scripted past the step where the call must stop");
    int h = open(kModel);
    replies(h, {"SUBT,INP1,INP4", "2", "0.5"});
    int function = -5, first = -5, second = -5;
    double range = -5, offset = -5;
    EXPECT_EQ(vqscopeM_calculate_function_query(h, 5, &function, &first, &second, &range, &offset), 0);
    EXPECT_EQ(sent_with_flags(h), (Strings{"1:CALC2:FUNC?", "1:CALC2:RANG?", "1:CALC2:OFFS?"}));
    EXPECT_EQ(function, 7);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 3);
    EXPECT_EQ(range, 2.0);
    EXPECT_EQ(offset, 0.5);

    // The range reply fails (operation 4: send, receive, send, receive): the offset is not asked.
    clear_log(h);
    // Three replies are scripted although only the first is to be read, so that a call running on
    // too far would find an answer and show up in the log.
    replies(h, {"ADD,INP1,INP2", "3", "0.25"});
    // The fourth operation is counted from here: the six operations of the first read are not
    // included.
    vqlinkctl_fail_nth(h, 4, -67);
    EXPECT_EQ(vqscopeM_calculate_function_query(h, 5, &function, &first, &second, &range, &offset), -67);
    EXPECT_EQ(sent(h), (Strings{"CALC2:FUNC?", "CALC2:RANG?"}));
    // Outputs of finished steps keep their new values after a failure: function has gone from 7 to
    // 0 for ADD, while range still holds the 2.0 of the first call and not the scripted 3.
    EXPECT_EQ(function, 0);
    EXPECT_EQ(range, 2.0);
    EXPECT_EQ(offset, 0.5);
}

TEST_F(CalcHardware, TheTransformAggregatesSetTheirParameterFirst) {
    int h = open(kModel);
    EXPECT_EQ(vqscopeM_calculate_fft(h, 4, 1, 3), 0);
    EXPECT_EQ(vqscopeM_calculate_time_transform(h, 5, 2, 256), 0);
    // Window and point count go out before the command that selects the transform, so the
    // transform starts with its parameter already in place.
    EXPECT_EQ(sent(h), (Strings{"CALC1:TRAN:FREQ:WIND BLAC", "CALC1:TRAN:FREQ INP2", "CALC2:TRAN:TIME:POIN 256",
                                "CALC2:TRAN:TIME INP3"}));
    clear_log(h);
    vqlinkctl_fail_matching(h, "WIND", -68);
    EXPECT_EQ(vqscopeM_calculate_fft(h, 4, 1, 3), -68);
    vqlinkctl_fail_matching(h, "POIN", -69);
    EXPECT_EQ(vqscopeM_calculate_time_transform(h, 5, 2, 256), -69);
    // Each aggregate has sent only its parameter; after that failure the transform command itself
    // must not follow.
    EXPECT_EQ(sent(h), (Strings{"CALC1:TRAN:FREQ:WIND BLAC", "CALC2:TRAN:TIME:POIN 256"}));
    // A bad source is found only when its own call converts it, after the parameter was sent.
    vqlinkctl_fail_matching(h, nullptr, 0);
    clear_log(h);
    EXPECT_EQ(vqscopeM_calculate_fft(h, 4, 12, 0), -220);
    // The window was already changed when the source turned out bad, so a refused call can still
    // leave a trace on the instrument.
    EXPECT_EQ(sent(h), Strings{"CALC1:TRAN:FREQ:WIND RECT"});
}

TEST_F(CalcHardware, TheTransformQueriesTakeTheFirstOperandOfAnyFunction) {
    relax_exchange("replies are scripted past the step where the call must stop");
    int h = open(kModel);
    // The first two replies belong to the FFT query and the last two to the time transform query,
    // each pair being function first and parameter second.
    replies(h, {"MULT,INP2,INP3", "FLAT", "NOOP", "128"});
    int source = -5, window = -5, points = -5;
    EXPECT_EQ(vqscopeM_calculate_fft_query(h, 4, &source, &window), 0);
    // MULT is no transform, yet its first operand INP2 is returned as source 1: the aggregate does
    // not check which function the channel runs.
    EXPECT_EQ(source, 1);
    EXPECT_EQ(window, 4);
    // "NOOP" names no operand: the source stays as it was, the points are still read.
    EXPECT_EQ(vqscopeM_calculate_time_transform_query(h, 6, &source, &points), 0);
    EXPECT_EQ(source, 1);
    EXPECT_EQ(points, 128);
    EXPECT_EQ(sent(h), (Strings{"CALC1:FUNC?", "CALC1:TRAN:FREQ:WIND?", "CALC3:FUNC?", "CALC3:TRAN:TIME:POIN?"}));

    // An unknown function word stops the aggregate before its second query.
    clear_log(h);
    // TRAN is a word of the setter, not one the query reports. "RECT" stays unread, which is why
    // the exchange rules are relaxed above.
    replies(h, {"TRAN,REF1", "RECT"});
    EXPECT_EQ(vqscopeM_calculate_fft_query(h, 4, &source, &window), -902);
    EXPECT_EQ(sent(h), Strings{"CALC1:FUNC?"});
    EXPECT_EQ(source, 8) << "the operand is converted before the word";
    // The window keeps the 4 from FLAT in the first query; reading the leftover "RECT" would have
    // made it 0.
    EXPECT_EQ(window, 4);
}

TEST_F(CalcHardware, TheMeasurementAggregatesRunSourceThenType) {
    relax_exchange("replies are scripted past the step where the call must stop");
    int h = open(kModel);
    // Source 1 is INP2 and measurement code 24 is PER.
    EXPECT_EQ(vqscopeM_calculate_measurement(h, 4, 1, 24), 0);
    EXPECT_EQ(sent(h), (Strings{"CALC1:MEAS INP2", "CALC1:MEAS:TYPE PER"}));
    clear_log(h);
    // 40 is the last measurement code, so 41 is refused, but only by the second step: the source
    // has already been sent by then.
    EXPECT_EQ(vqscopeM_calculate_measurement(h, 4, 1, 41), -220);
    EXPECT_EQ(sent(h), Strings{"CALC1:MEAS INP2"});
    clear_log(h);
    // Here the source is bad, and as it is the first step nothing goes out at all.
    EXPECT_EQ(vqscopeM_calculate_measurement(h, 4, 12, 24), -220);
    EXPECT_TRUE(sent(h).empty());

    clear_log(h);
    // INP4 converts to source 3 and RTIM to measurement code 32.
    replies(h, {"INP4", "RTIM"});
    int source = -5, measurement = -5;
    EXPECT_EQ(vqscopeM_calculate_measurement_query(h, 7, &source, &measurement), 0);
    EXPECT_EQ(sent(h), (Strings{"CALC4:MEAS?", "CALC4:MEAS:TYPE?"}));
    EXPECT_EQ(source, 3);
    EXPECT_EQ(measurement, 32);
    clear_log(h);
    replies(h, {"INPUT1", "RTIM"});
    // "INPUT1" begins like a channel word but does not match one in full, so the call ends before
    // asking for the type.
    EXPECT_EQ(vqscopeM_calculate_measurement_query(h, 7, &source, &measurement), -902);
    EXPECT_EQ(sent(h), Strings{"CALC4:MEAS?"});
}

}  // namespace
