// Measurement settings, immediate measurements and the measurement aggregates, on emulated
// hardware and on the simulated instrument.
#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "support/standin.hpp"

namespace {

using vqtest::HardwareTest;
using vqtest::kUnset;
using vqtest::Op;
using vqtest::Row;
using vqtest::SimTest;
using Texts = std::vector<std::string>;

// Every hardware test in this file opens its handle with this value, so the expected command texts
// are checked for this one model and no other.
constexpr uint32_t kModel = 0x12000102;

// Values as the tables below write them: "a,b,c", with small integers widened for printing.
template <class... T>
std::string join(const T &...values) {
    // The stream keeps its default six significant digits, so comparing joined texts ignores
    // smaller rounding differences: 1e-6 prints as 1e-06, and a sum off by one unit in the last
    // place prints the same.
    std::ostringstream out;
    // Empty for the first value and "," after it, since the fold below runs left to right. join(1,
    // 2.5) gives "1,2.5". The unary plus turns a char-sized integer into an int, which prints as a
    // number and not as a character.
    const char *sep = "";
    ((out << sep << +values, sep = ","), ...);
    return out.str();
}

// ---- single settings ------------------------------------------------------------------------

TEST_F(HardwareTest, MeasurementSettersSendTheirCommands) {
    // The prefix is "0:" on these settings and "1:" on the queries further down. The two method
    // selectors fall back differently: for the measurement method only 1 gives GATE and other
    // codes give ALL, while for the reference method only 0 gives ABS and other codes give REL.
    // Point 4000000000 is above the range of a signed 32-bit int, so signed formatting would show
    // up as -294967296.
    const Row rows[] = {
        {"MEAS:METH ALL", [](int h) { return vqscopeM_single_measure_method(h, 0); }, "0:MEAS:METH ALL"},
        {"MEAS:METH GATE", [](int h) { return vqscopeM_single_measure_method(h, 1); }, "0:MEAS:METH GATE"},
        {"MEAS:METH ALL", [](int h) { return vqscopeM_single_measure_method(h, 2); }, "0:MEAS:METH ALL"},
        {"MEAS:METH ALL", [](int h) { return vqscopeM_single_measure_method(h, -1); }, "0:MEAS:METH ALL"},
        {"MEAS:GATE -1e-06,2.5e-06", [](int h) { return vqscopeM_single_measure_gate_time(h, -1e-6, 2.5e-6); }, "0:MEAS:GATE -1e-06,2.5e-06"},
        {"MEAS:GATE:POIN 3,4000000000", [](int h) { return vqscopeM_single_measure_gate_points(h, 3, 4000000000u); },
         "0:MEAS:GATE:POIN 3,4000000000"},
        {"MEAS:GATE:FREQ 10,2.5e+09", [](int h) { return vqscopeM_single_measure_gate_frequency(h, 10, 2.5e9); }, "0:MEAS:GATE:FREQ 10,2.5e+09"},
        {"MEAS:GATE:CURS", [](int h) { return vqscopeM_single_measure_gate_cursors(h); }, "0:MEAS:GATE:CURS"},
        {"MEAS:REF:METH ABS", [](int h) { return vqscopeM_single_measure_reference_method(h, 0); }, "0:MEAS:REF:METH ABS"},
        {"MEAS:REF:METH REL", [](int h) { return vqscopeM_single_measure_reference_method(h, 1); }, "0:MEAS:REF:METH REL"},
        {"MEAS:REF:METH REL", [](int h) { return vqscopeM_single_measure_reference_method(h, -1); }, "0:MEAS:REF:METH REL"},
        {"MEAS:REF:METH REL", [](int h) { return vqscopeM_single_measure_reference_method(h, 9); }, "0:MEAS:REF:METH REL"},
        // The hardware gets the levels unchanged, in whatever order they come.
        {"MEAS:REF 0.9,0.5,0.1", [](int h) { return vqscopeM_single_measure_reference(h, 0.9, 0.5, 0.1); }, "0:MEAS:REF 0.9,0.5,0.1"},
        {"MEAS:EDGE -3", [](int h) { return vqscopeM_single_measure_edge_number(h, -3); }, "0:MEAS:EDGE -3"},
        {"MEAS:NMAX 5", [](int h) { return vqscopeM_measure_nth_maximum(h, 5); }, "0:MEAS:NMAX 5"},
        {"MEAS:ERR:STAT 0", [](int h) { return vqscopeM_measure_status(h, 0); }, "0:MEAS:ERR:STAT 0"},
    };
    int h = open(kModel);
    run_rows(h, rows);
    // The same table serves the failure check, with -42 as the injected status, so a setter added
    // to the rows gets both checks.
    expect_send_failures_passed_on(h, rows, -42);
}

// The outputs of a query as text, "untouched" for one it left alone.
template <class... T>
std::string outputs(const T &...values) {
    // The comma depends on the text so far being non-empty, so two outputs 12 and 4000000000
    // become "12,4000000000". A first value rendered as an empty string would lose its comma.
    std::string out;
    ((out += (out.empty() ? "" : ",") + vqtest::render(values)), ...);
    return out;
}

// Each row holds its command, a call that puts the outputs into o as text and returns the status,
// the expected request, the scripted reply and the expected output text. Two tests share the rows,
// one for good replies and one for failures, so the calls must preset their outputs and report
// them whatever the status.
const Row kQueries[] = {
    {"MEAS:GATE?", [](int h, std::string &o) {
         // Presetting matters for the failure test: without it, an output that the query skipped
         // would be read uninitialised.
         double a = kUnset, b = kUnset;
         int s = vqscopeM_single_measure_gate_time_query(h, &a, &b);
         o = outputs(a, b);
         return s;
     }, "1:MEAS:GATE?", "1e-06,3.5e-06", "1e-06,3.5e-06"},
    {"MEAS:GATE:POIN?", [](int h, std::string &o) {
         // The marker is converted to the unsigned type of the outputs, and b copies the converted
         // value, so both start out equal.
         uint32_t a = static_cast<uint32_t>(kUnset), b = a;
         int s = vqscopeM_single_measure_gate_points_query(h, &a, &b);
         o = outputs(a, b);
         return s;
     }, "1:MEAS:GATE:POIN?", "12,4000000000", "12,4000000000"},
    {"MEAS:GATE:FREQ?", [](int h, std::string &o) {
         double a = kUnset, b = kUnset;
         int s = vqscopeM_single_measure_gate_frequency_query(h, &a, &b);
         o = outputs(a, b);
         return s;
     }, "1:MEAS:GATE:FREQ?", "100,2e+06", "100,2e+06"},
    {"MEAS:REF?", [](int h, std::string &o) {
         // Three different levels in the reply make a swapped pair of outputs visible in the text.
         double a = kUnset, b = kUnset, c = kUnset;
         int s = vqscopeM_single_measure_reference_query(h, &a, &b, &c);
         o = outputs(a, b, c);
         return s;
     }, "1:MEAS:REF?", "0.1,0.5,0.9", "0.1,0.5,0.9"},
    {"MEAS:EDGE?", [](int h, std::string &o) {
         // The edge number is signed, and the reply -2 checks that its sign survives the parsing.
         int v = kUnset;
         int s = vqscopeM_single_measure_edge_number_query(h, &v);
         o = outputs(v);
         return s;
     }, "1:MEAS:EDGE?", "-2", "-2"},
    {"MEAS:NMAX?", [](int h, std::string &o) {
         int v = kUnset;
         int s = vqscopeM_measure_nth_maximum_query(h, &v);
         o = outputs(v);
         return s;
     }, "1:MEAS:NMAX?", "3", "3"},
    {"MEAS:ERR:STAT?", [](int h, std::string &o) {
         int v = kUnset;
         int s = vqscopeM_measure_status_query(h, &v);
         o = outputs(v);
         return s;
     }, "1:MEAS:ERR:STAT?", "1", "1"},
};

TEST_F(HardwareTest, MeasurementQueriesReadTheirReplies) {
    run_rows(open(kModel), kQueries);
}

TEST_F(HardwareTest, FailedMeasurementQueriesLeaveTheirOutputsUntouched) {
    // The helper gets the same rows and the status to expect. Only the presets inside the row
    // calls make an unwritten output recognisable here.
    expect_failures_leave_outputs(open(kModel), kQueries, VQLINK_ERR_PARSE);
}

TEST_F(HardwareTest, MethodQueriesKnowOnlyTheirExactWords) {
    struct Case {
        bool reference;  // reference method instead of measurement method
        const char *reply;
        // The code is the output after the call. -4 is the value it is preset to below, so in a
        // failing case it means that nothing was written.
        int status, code;
    };
    // The match covers the whole word and its case: "GATES" is too long, "AL" too short, "gate" in
    // the wrong case. The two vocabularies are also kept apart, so "ABS" is refused as a
    // measurement method and "GATE" as a reference method.
    const Case cases[] = {
        {false, "ALL", 0, 0},
        {false, "GATE", 0, 1},
        {false, "GATES", VQSCOPE_ERROR_NO_KEYWORD, -4},
        {false, "gate", VQSCOPE_ERROR_NO_KEYWORD, -4},
        {false, "AL", VQSCOPE_ERROR_NO_KEYWORD, -4},
        {false, "ABS", VQSCOPE_ERROR_NO_KEYWORD, -4},
        {true, "ABS", 0, 0},
        {true, "REL", 0, 1},
        {true, "ABSX", VQSCOPE_ERROR_NO_KEYWORD, -4},  // only begins with "ABS"
        {true, "rel", VQSCOPE_ERROR_NO_KEYWORD, -4},
        {true, "GATE", VQSCOPE_ERROR_NO_KEYWORD, -4},
    };
    int h = open(kModel);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.reply);
        // Without clearing, the requests of earlier cases would still be in the log and the
        // single-element comparison below would fail from the second case on.
        clear_log(h);
        reply(h, c.reply);
        int code = -4;
        int status = c.reference ? vqscopeM_single_measure_reference_method_query(h, &code)
                                 : vqscopeM_single_measure_method_query(h, &code);
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(sent_with_flags(h), Texts{c.reference ? "1:MEAS:REF:METH?" : "1:MEAS:METH?"});
    }
}

// ---- immediate measurements -----------------------------------------------------------------

TEST_F(HardwareTest, ImmediateMeasurementAsksByKeywordThenChannel) {
    relax_exchange("replies are scripted past the step where the call must stop; the faults and results are checked, not every command sent");
    int h = open(kModel);
    reply(h, "1500");
    double value = -1;
    // Code 13 becomes FREQ inside the command header and channel 5 becomes CALC2 after the
    // question mark, which gives "MEAS:VOLT:FREQ? CALC2".
    EXPECT_EQ(vqscopeM_measure_immediate(h, 13, 5, &value), 0);
    EXPECT_EQ(value, 1500.0);

    // The status variant reads two fields from one reply, first the value and then the word. Its
    // request has the same form as that of the plain variant.
    reply(h, "-2.5,17");
    uint16_t word = 9;
    EXPECT_EQ(vqscopeM_measure_immediate_status(h, 33, 11, &value, &word), 0);
    EXPECT_EQ(value, -2.5);
    EXPECT_EQ(word, 17);

    // The mask code is a keyword like any other on hardware.
    reply(h, "0");
    EXPECT_EQ(vqscopeM_measure_immediate(h, 40, 0, &value), 0);
    EXPECT_EQ(sent_with_flags(h),
              (Texts{"1:MEAS:VOLT:FREQ? CALC2", "1:MEAS:VOLT:SDEV? REF4", "1:MEAS:VOLT:MASK? INP1"}));
    // The receive formats are checked separately because they must fit the output types: %lg
    // writes a double and %hu a 16-bit word. A wider conversion for the word would write past the
    // caller's variable.
    Texts formats;
    for (const Op &op : ops(h)) {
        if (op.kind == VQLINKCTL_RECEIVE) formats.push_back(op.format);
    }
    EXPECT_EQ(formats, (Texts{"%lg", "%lg,%hu", "%lg"}));

    // Counting starts at this call. A query is one send followed by one receive, so operation 2 is
    // the receive, and the request has already gone out when -50 is returned.
    vqlinkctl_fail_nth(h, 2, -50);
    reply(h, "1,2");
    // The presets 3 and 4 differ from the scripted 1 and 2, so an output written in spite of the
    // failure would be noticed.
    value = 3;
    word = 4;
    EXPECT_EQ(vqscopeM_measure_immediate_status(h, 1, 0, &value, &word), -50);
    EXPECT_EQ(value, 3);
    EXPECT_EQ(word, 4);
}

// Both kinds of handle reject a bad channel or code before anything else happens.
struct BadArguments {
    int measurement, channel;
};
// Channels run from 0 to 11 and codes from 0 to 40, so 12 and 41 are the first values past each
// end and -1 lies just before both. The last pair is wrong in both arguments at once.
const BadArguments kBadArguments[] = {{13, 12}, {13, -1}, {41, 0}, {-1, 0}, {1000, 99}};

TEST_F(HardwareTest, ImmediateMeasurementRejectsBadArgumentsBeforeSending) {
    int h = open(kModel);
    for (const BadArguments &c : kBadArguments) {
        SCOPED_TRACE(join(c.measurement, c.channel));
        // Neither number is a result the call could be expected to give, so the comparisons after
        // the two calls show that both outputs were left alone.
        double value = 7;
        uint16_t word = 8;
        EXPECT_EQ(vqscopeM_measure_immediate(h, c.measurement, c.channel, &value), VQSCOPE_ERROR_OUT_OF_RANGE);
        EXPECT_EQ(vqscopeM_measure_immediate_status(h, c.measurement, c.channel, &value, &word),
                  VQSCOPE_ERROR_OUT_OF_RANGE);
        EXPECT_EQ(value, 7);
        EXPECT_EQ(word, 8);
    }
    // The log covers all the calls of the loop. Being empty, it shows that the arguments are
    // converted before any send or receive.
    EXPECT_TRUE(ops(h).empty());
}

TEST_F(SimTest, ImmediateMeasurementRejectsBadArgumentsBeforeTheSimulator) {
    int h = open();
    vqscopesim_channel_measurements[0][13] = 5.0;  // a cell a wrongly passed call could read
    for (const BadArguments &c : kBadArguments) {
        SCOPED_TRACE(join(c.measurement, c.channel));
        double value = 7;
        uint16_t word = 8;
        // The twin alone would refuse with 1; the conversions come first and give -220.
        EXPECT_EQ(vqscopeM_measure_immediate(h, c.measurement, c.channel, &value), VQSCOPE_ERROR_OUT_OF_RANGE);
        EXPECT_EQ(vqscopeM_measure_immediate_status(h, c.measurement, c.channel, &value, &word),
                  VQSCOPE_ERROR_OUT_OF_RANGE);
        EXPECT_EQ(value, 7);
        EXPECT_EQ(word, 8);
    }
}

TEST_F(SimTest, ImmediateMeasurementReadsTheResultTableByChannelAndCode) {
    int h = open();
    // The table is indexed by channel and then by code, the reverse of the argument order of the
    // calls below.
    vqscopesim_channel_measurements[5][13] = 1.25;  // CALC2, FREQ
    // Swapped indexes would mean channel 13, which does not exist, so the remainder brings it into
    // range: 13 % 12 = 1, the cell [1][5].
    vqscopesim_channel_measurements[13 % 12][5] = -9.0;  // the swapped cell must not be read
    double value = -1;
    uint16_t word = 99;
    EXPECT_EQ(vqscopeM_measure_immediate(h, 13, 5, &value), 0);
    EXPECT_EQ(value, 1.25);
    // Reset so that the next check proves a new write and does not pass on the value left by the
    // first call.
    value = -1;
    EXPECT_EQ(vqscopeM_measure_immediate_status(h, 13, 5, &value, &word), 0);
    EXPECT_EQ(value, 1.25);
    // The simulator does write the word, as 0; it would otherwise still be 99.
    EXPECT_EQ(word, 0);

    // "MASK" passes the conversion but has no result cell: the simulator refuses it.
    value = 7;
    word = 8;
    // Channel 11 is valid, so the refusal is due to code 40 alone. The status is the simulator's
    // own 1, not the out-of-range code of the conversions, and the outputs stay as they were.
    EXPECT_EQ(vqscopeM_measure_immediate(h, 40, 11, &value), 1);
    EXPECT_EQ(vqscopeM_measure_immediate_status(h, 40, 11, &value, &word), 1);
    EXPECT_EQ(value, 7);
    EXPECT_EQ(word, 8);
}

// ---- aggregates -----------------------------------------------------------------------------

TEST_F(HardwareTest, MeasureMethodSetsTheGateOnlyForTheGateMethod) {
    // A NaN has no integer value, so it tests the conversion to gate points, together with 1e300,
    // which is too large for 64 bits.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The kind decides how first and second are read: 1 as points, 2 as frequencies, 3 not at all
    // because the cursors set the gate, and any other kind as times. It has no effect unless the
    // method is 1.
    struct Case {
        int method, kind;
        double first, second;
        int edge;
        Texts sent;
    };
    // Worked through for the truncated points: -1.5 becomes -1, whose low 32 bits are 4294967295,
    // and 4294967301.9 becomes 4294967301, which is 2^32 + 5 and leaves 5. Where a gate command is
    // expected, it stands between the method and the edge number.
    const Case cases[] = {
        {0, 1, 5.0, 9.0, 2, {"MEAS:METH ALL", "MEAS:EDGE 2"}},
        {2, 0, 5.0, 9.0, 2, {"MEAS:METH ALL", "MEAS:EDGE 2"}},
        {1, 1, 99.9, 200.7, 1, {"MEAS:METH GATE", "MEAS:GATE:POIN 99,200", "MEAS:EDGE 1"}},
        // Truncated toward zero to 64 bits; the low 32 bits are the point.
        {1, 1, -1.5, 4294967301.9, 1, {"MEAS:METH GATE", "MEAS:GATE:POIN 4294967295,5", "MEAS:EDGE 1"}},
        {1, 1, nan, 1e300, 1, {"MEAS:METH GATE", "MEAS:GATE:POIN 0,0", "MEAS:EDGE 1"}},
        {1, 2, 10.0, 2e6, 3, {"MEAS:METH GATE", "MEAS:GATE:FREQ 10,2e+06", "MEAS:EDGE 3"}},
        {1, 3, 10.0, 2e6, 4, {"MEAS:METH GATE", "MEAS:GATE:CURS", "MEAS:EDGE 4"}},
        {1, 0, 1e-6, 2e-6, 5, {"MEAS:METH GATE", "MEAS:GATE 1e-06,2e-06", "MEAS:EDGE 5"}},
        {1, 7, 1e-6, 2e-6, 6, {"MEAS:METH GATE", "MEAS:GATE 1e-06,2e-06", "MEAS:EDGE 6"}},
        {1, -1, 1e-6, 2e-6, 7, {"MEAS:METH GATE", "MEAS:GATE 1e-06,2e-06", "MEAS:EDGE 7"}},
    };
    int h = open(kModel);
    for (const Case &c : cases) {
        SCOPED_TRACE(join(c.method, c.kind, c.first, c.second));
        clear_log(h);
        EXPECT_EQ(vqscopeM_measure_method(h, c.method, c.kind, c.first, c.second, c.edge), 0);
        // Comparing the whole list checks the order too, and that no gate command goes out for the
        // ALL method.
        EXPECT_EQ(sent(h), c.sent);
    }
}

TEST_F(HardwareTest, MeasureMethodStopsAtTheFirstFailure) {
    int h = open(kModel);
    vqlinkctl_fail_matching(h, "MEAS:METH", -61);
    EXPECT_EQ(vqscopeM_measure_method(h, 1, 1, 1, 2, 3), -61);
    // The log also holds the command that failed, so one entry means that the call gave up there
    // and sent neither gate nor edge number.
    EXPECT_EQ(sent(h), Texts{"MEAS:METH GATE"});

    struct Gate {
        int kind;
        const char *command;
    };
    // The time gate has no subcommand of its own, so its pattern includes the space and the start
    // value 1. "MEAS:GATE" alone would also begin the other three commands.
    const Gate gates[] = {{1, "MEAS:GATE:POIN"}, {2, "MEAS:GATE:FREQ"}, {3, "MEAS:GATE:CURS"}, {0, "MEAS:GATE 1"}};
    for (const Gate &g : gates) {
        SCOPED_TRACE(g.command);
        clear_log(h);
        vqlinkctl_fail_matching(h, g.command, -62);
        // Getting -62 here also shows that the earlier -61 fault no longer acts, since the method
        // command has to succeed before the gate is reached.
        EXPECT_EQ(vqscopeM_measure_method(h, 1, g.kind, 1, 2, 3), -62);
        Texts texts = sent(h);  // the method and the failed gate; no edge number
        ASSERT_EQ(texts.size(), 2u);
        EXPECT_EQ(texts[0], "MEAS:METH GATE");
        // Searching backwards from position 0 can match only at the start of the text, so a result
        // of 0 means "begins with the pattern".
        EXPECT_EQ(texts[1].rfind(g.command, 0), 0u);
    }

    clear_log(h);
    vqlinkctl_fail_matching(h, "MEAS:EDGE", -63);
    // The edge number is sent last, so both commands appear in the log and its status becomes the
    // result of the whole call.
    EXPECT_EQ(vqscopeM_measure_method(h, 0, 0, 0, 0, 3), -63);
    EXPECT_EQ(sent(h), (Texts{"MEAS:METH ALL", "MEAS:EDGE 3"}));
}

TEST_F(HardwareTest, MeasureReferenceSendsTheMethodThenTheLevels) {
    int h = open(kModel);
    EXPECT_EQ(vqscopeM_measure_reference(h, 0, 0.1, 0.5, 0.9), 0);
    // Method 3 is not a known code and is sent as REL, like any value other than 0.
    EXPECT_EQ(vqscopeM_measure_reference(h, 3, 1, 2, 3), 0);
    EXPECT_EQ(sent(h), (Texts{"MEAS:REF:METH ABS", "MEAS:REF 0.1,0.5,0.9", "MEAS:REF:METH REL", "MEAS:REF 1,2,3"}));

    clear_log(h);
    // Operation 1 is the send of the method. When it fails, the levels must not follow, or they
    // would be set under the old method.
    vqlinkctl_fail_nth(h, 1, -70);
    EXPECT_EQ(vqscopeM_measure_reference(h, 0, 0.1, 0.5, 0.9), -70);
    EXPECT_EQ(sent(h), Texts{"MEAS:REF:METH ABS"});
}

// Outputs of the settings aggregate, each with a value no reply below gives.
struct Settings {
    // Output presets are -9, or 9 where the type is unsigned. A member still holding its preset
    // after read() was not written.
    int method = -9;
    double gate_start = -9, gate_stop = -9;
    uint32_t first = 9, last = 9;
    double lower_frequency = -9, upper_frequency = -9;
    int edge = -9, reference_method = -9;
    double lower = -9, middle = -9, upper = -9;

    // The arguments follow the order of the interface, where the edge number stands before the
    // reference settings although the instrument is asked for it last.
    int read(int h) {
        return vqscopeM_measurement_query(h, &method, &gate_start, &gate_stop, &first, &last, &lower_frequency,
                                          &upper_frequency, &edge, &reference_method, &lower, &middle, &upper);
    }
};

TEST_F(HardwareTest, MeasurementQueryReadsEverySettingWithTheEdgeNumberLast) {
    int h = open(kModel);
    // Replies are used up in the order of the requests, so the points "10,20" must come before the
    // frequencies "100,200" and the edge number "4" must be last.
    replies(h, {"GATE", "1e-06,2e-06", "10,20", "100,200", "REL", "0.1,0.5,0.9", "4"});
    Settings s;
    EXPECT_EQ(s.read(h), 0);
    EXPECT_EQ(sent(h), (Texts{"MEAS:METH?", "MEAS:GATE?", "MEAS:GATE:POIN?", "MEAS:GATE:FREQ?", "MEAS:REF:METH?",
                              "MEAS:REF?", "MEAS:EDGE?"}));
    // Joined in argument order and not in request order, so the edge number 4 stands eighth, ahead
    // of the reference method.
    EXPECT_EQ(join(s.method, s.gate_start, s.gate_stop, s.first, s.last, s.lower_frequency, s.upper_frequency,
                   s.edge, s.reference_method, s.lower, s.middle, s.upper),
              "1,1e-06,2e-06,10,20,100,200,4,1,0.1,0.5,0.9");
}

TEST_F(HardwareTest, MeasurementQueryStopsAtTheFirstFailure) {
    int h = open(kModel);
    // The gate points query fails: the earlier outputs are written, the later ones are not.
    replies(h, {"ALL", "1e-06,2e-06"});
    // The fault hits the third request. Only two replies are queued because nothing after it may
    // be read.
    vqlinkctl_fail_matching(h, "MEAS:GATE:POIN?", -80);
    Settings s;
    EXPECT_EQ(s.read(h), -80);
    EXPECT_EQ(sent(h), (Texts{"MEAS:METH?", "MEAS:GATE?", "MEAS:GATE:POIN?"}));
    EXPECT_EQ(join(s.method, s.gate_start, s.gate_stop), "0,1e-06,2e-06");
    EXPECT_EQ(join(s.first, s.last, s.lower_frequency, s.upper_frequency, s.edge, s.reference_method, s.lower,
                   s.middle, s.upper),
              "9,9,-9,-9,-9,-9,-9,-9,-9");

    // An unknown method word stops it at once.
    vqlinkctl_fail_matching(h, nullptr, 0);
    clear_log(h);
    reply(h, "HALF");
    // A new set is needed, since s.method already holds the 0 written by the first read and could
    // not show whether this one wrote it.
    Settings t;
    EXPECT_EQ(t.read(h), VQSCOPE_ERROR_NO_KEYWORD);
    EXPECT_EQ(sent(h), Texts{"MEAS:METH?"});
    EXPECT_EQ(t.method, -9);
}

TEST_F(HardwareTest, MeasureCursorsReadsPositionsThenDeltas) {
    int h = open(kModel);
    // Six different numbers, so that each output can be traced to the request that filled it.
    replies(h, {"1", "2", "3", "4", "5", "6"});
    double t1 = 0, m1 = 0, t2 = 0, m2 = 0, dt = 0, dm = 0;
    EXPECT_EQ(vqscopeM_measure_cursors(h, &t1, &m1, &t2, &m2, &dt, &dm), 0);
    EXPECT_EQ(sent(h), (Texts{"MEAS:CURS1:X?", "MEAS:CURS2:X?", "MEAS:CURS1:Y?", "MEAS:CURS2:Y?", "MEAS:CURS:XDEL?",
                              "MEAS:CURS:YDEL?"}));
    // Times are read first, so the second reply belongs to the second cursor's time.
    EXPECT_EQ(join(t1, t2, m1, m2, dt, dm), "1,2,3,4,5,6");

    clear_log(h);
    replies(h, {"10", "20"});
    vqlinkctl_fail_matching(h, "MEAS:CURS1:Y?", -90);
    // With the third request failing, both times are written and the magnitudes and deltas keep
    // this preset.
    double u1 = -1, v1 = -1, u2 = -1, v2 = -1, du = -1, dv = -1;
    EXPECT_EQ(vqscopeM_measure_cursors(h, &u1, &v1, &u2, &v2, &du, &dv), -90);
    EXPECT_EQ(sent(h).size(), 3u);
    EXPECT_EQ(join(u1, u2, v1, v2, du, dv), "10,20,-1,-1,-1,-1");
}

// ---- the simulated instrument ---------------------------------------------------------------

TEST_F(SimTest, SettingsAggregatesWorkOnTheSimulator) {
    int h = open();
    // Reference method 5 and levels in falling order are both accepted; what the simulator makes
    // of them is checked further down.
    EXPECT_EQ(vqscopeM_measure_reference(h, 5, 0.9, 0.5, 0.1), 0);
    EXPECT_EQ(vqscopeM_measure_method(h, 1, 1, 99.9, 200.7, -2), 0);
    EXPECT_EQ(vqscopeM_measure_nth_maximum(h, 3), 0);
    EXPECT_EQ(vqscopeM_measure_status(h, 0), 0);
    Settings s;
    EXPECT_EQ(s.read(h), 0);
    const auto &hz = vqscopesim_horizontal_state;
    // The simulator derives the gate times and frequencies from the gate points, so the expected
    // values are worked out from its record. With 1000 points at 1e-9 s, the record is 1e-6 s,
    // point 99 lies at 9.9e-8 s and the upper frequency is 2e9 * 200 / 1000 = 4e8.
    double record = hz.points * hz.interval;
    EXPECT_EQ(s.method, 1);
    EXPECT_EQ(join(s.first, s.last), "99,200");
    EXPECT_DOUBLE_EQ(s.gate_start, record * 99 / hz.points);
    EXPECT_DOUBLE_EQ(s.gate_stop, record * 200 / hz.points);
    EXPECT_DOUBLE_EQ(s.upper_frequency, 2.0 / hz.interval * 200 / hz.points);
    EXPECT_EQ(s.edge, -2);
    EXPECT_EQ(s.reference_method, 5);  // stored as given, not as the keyword it would send
    // Given as 0.9, 0.5, 0.1, the levels all come back as 0.9, while hardware is sent them
    // unchanged.
    EXPECT_EQ(join(s.lower, s.middle, s.upper), "0.9,0.9,0.9");
    // The presets differ from the expected 3 and 0, so neither check can pass without a write.
    int rank = 0, state = 1;
    EXPECT_EQ(vqscopeM_measure_nth_maximum_query(h, &rank), 0);
    EXPECT_EQ(vqscopeM_measure_status_query(h, &state), 0);
    EXPECT_EQ(rank, 3);
    EXPECT_EQ(state, 0);

    // Method 0: the stored gate stays as it was.
    EXPECT_EQ(vqscopeM_measure_method(h, 0, 0, 1e-7, 2e-7, 1), 0);
    // Point 99 comes from the earlier gate call; the times 1e-7 and 2e-7 passed with method 0 must
    // not replace it.
    EXPECT_EQ(vqscopesim_measurements.gate_start_point, 99u);
    EXPECT_EQ(vqscopesim_measurements.method, 0);
}

TEST_F(SimTest, MeasureCursorsReadsTheSimulatedCursors) {
    int h = open();
    // The second cursor is placed before and below the first to give the deltas a sign: they are
    // second minus first, 1e-6 - 3e-6 = -2e-6 and -0.25 - 0.5 = -0.75.
    EXPECT_EQ(vqscopeM_cursors(h, 3e-6, 0.5, 1e-6, -0.25), 0);
    double t1 = 0, m1 = 0, t2 = 0, m2 = 0, dt = 0, dm = 0;
    EXPECT_EQ(vqscopeM_measure_cursors(h, &t1, &m1, &t2, &m2, &dt, &dm), 0);
    EXPECT_EQ(join(t1, m1, t2, m2, dt, dm), "3e-06,0.5,1e-06,-0.25,-2e-06,-0.75");
}

}  // namespace
