// Trigger lines, external output, reference oscillator and output event time: commands and
// keyword choices, the order of argument checks, the enable that also updates the simulator,
// and the aggregates' orders and early stops.
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "support/standin.hpp"

namespace statustest {
// Returns the exchanges logged for a handle as one string, joined by " | ". A sent command shows
// as flag:text, with 0 on the set commands and 1 on the queries that expect a reply, and each read
// shows as "recv" plus its scan format. A query therefore leaves two entries, such as "1:OUTP:EXT?
// | recv %d", and a call that sends nothing leaves an empty string.
std::string trace(int handle);
}

namespace {

using statustest::trace;
using vqtest::HardwareTest;
using vqtest::SimTest;

// Nine significant digits hide binary rounding noise, so the tables can hold short literals:
// 1.5e-6 becomes "1.5e-06" and 0.001 stays "0.001". The longest "%.9g" result is far below 64
// bytes, so nothing is cut off.
std::string number(double v) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.9g", v);
    return buffer;
}

// One call with everything it should cause. The same rows serve the normal run, which compares all
// the fields, and the fault run, which uses the exchange text only to choose rows and replaces the
// expected status with the injected one.
struct Single {
    const char *name;
    std::function<int(int, std::string &)> call;  // writes the output as text ("S": untouched)
    const char *reply;                            // null for a setter
    // Compared with the whole trace, so an extra, missing or reordered command fails the row, as
    // does a different scan format.
    const char *exchange;
    // For a query this is the converted value as text. "S" means the variable still held its
    // starting value after the call, which is expected of setters and of replies with an unknown
    // keyword.
    const char *output;
    int status;
};

// -77 is the value the query lambdas put in the variable before the call, so finding it afterwards
// means nothing was written. A row cannot expect a real result of -77, because it would read as
// untouched.
std::string int_text(int v) { return v == -77 ? "S" : std::to_string(v); }
std::string double_text(double v) { return v == -77.0 ? "S" : number(v); }

// Row calls: run the expression, then show the output it left ("S" when untouched).
#define INT_QUERY(expr) \
    [](int h, std::string &o) { int v = -77; int s = expr; o = int_text(v); return s; }
// The expression is pasted into the lambda body, so it has to use the names h and v exactly as
// declared there. The exact comparison with -77.0 in double_text is sound because that number has
// an exact binary form.
#define DOUBLE_QUERY(expr) \
    [](int h, std::string &o) { double v = -77.0; int s = expr; o = double_text(v); return s; }
// A setter has no output variable, so "S" is filled in up front. This lets the test loops check
// setter and query rows in the same way.
#define SETTER(expr) [](int h, std::string &o) { o = "S"; return expr; }

// Typed from the output tables; keyword replies are read as one "%255s" word.
const std::vector<Single> &singles() {
    static const std::vector<Single> rows = {
        {"line state", INT_QUERY(vqscopeM_single_output_trigger_state_query(h, 9, &v)), "1",
         "1:OUTP:ECLT1? | recv %d", "1", 0},
        {"line source", SETTER(vqscopeM_single_output_trigger_source(h, 0, 11)), nullptr,
         "0:OUTP:TTLT0:SOUR PCOM", "S", 0},
        {"line source query", INT_QUERY(vqscopeM_single_output_trigger_source_query(h, 8, &v)), "LIM",
         "1:OUTP:ECLT0:SOUR? | recv %255s", "10", 0},
        {"line polarity 5", SETTER(vqscopeM_single_output_trigger_polarity(h, 9, 5)), nullptr,
         "0:OUTP:ECLT1:POL POS", "S", 0},
        {"line polarity 0", SETTER(vqscopeM_single_output_trigger_polarity(h, 2, 0)), nullptr,
         "0:OUTP:TTLT2:POL NEG", "S", 0},
        {"line polarity query NEG", INT_QUERY(vqscopeM_single_output_trigger_polarity_query(h, 1, &v)), "NEG",
         "1:OUTP:TTLT1:POL? | recv %255s", "0", 0},
        {"line polarity query POS", INT_QUERY(vqscopeM_single_output_trigger_polarity_query(h, 7, &v)), "POS",
         "1:OUTP:TTLT7:POL? | recv %255s", "1", 0},
        {"line mode 0", SETTER(vqscopeM_output_trigger_mode(h, 4, 0)), nullptr, "0:OUTP:TTLT4:MODE WIR", "S", 0},
        {"line mode 1", SETTER(vqscopeM_output_trigger_mode(h, 8, 1)), nullptr, "0:OUTP:ECLT0:MODE DRIV", "S", 0},
        {"line mode 2", SETTER(vqscopeM_output_trigger_mode(h, 9, 2)), nullptr, "0:OUTP:ECLT1:MODE BIAS", "S", 0},
        {"line mode query", INT_QUERY(vqscopeM_output_trigger_mode_query(h, 3, &v)), "BIAS",
         "1:OUTP:LXI3:MODE? | recv %255s", "2", 0},
        {"line mode query DRIV", INT_QUERY(vqscopeM_output_trigger_mode_query(h, 7, &v)), "DRIV",
         "1:OUTP:LXI7:MODE? | recv %255s", "1", 0},
        {"line sensed", INT_QUERY(vqscopeM_input_trigger_query(h, 8, &v)), "1", "1:SENS:ECLT0? | recv %d", "1", 0},
        {"external enable", SETTER(vqscopeM_single_output_external_enable(h, 1)), nullptr, "0:OUTP:EXT 1", "S", 0},
        {"external state", INT_QUERY(vqscopeM_single_output_external_state_query(h, &v)), "0",
         "1:OUTP:EXT? | recv %d", "0", 0},
        {"external source", SETTER(vqscopeM_single_output_external_source(h, 7)), nullptr,
         "0:OUTP:EXT:SOUR CONS", "S", 0},
        {"external source query", INT_QUERY(vqscopeM_single_output_external_source_query(h, &v)), "PULS",
         "1:OUTP:EXT:SOUR? | recv %255s", "8", 0},
        {"external polarity", SETTER(vqscopeM_single_output_external_polarity(h, 0)), nullptr,
         "0:OUTP:EXT:POL NEG", "S", 0},
        {"external polarity -3", SETTER(vqscopeM_single_output_external_polarity(h, -3)), nullptr,
         "0:OUTP:EXT:POL POS", "S", 0},
        {"external polarity query", INT_QUERY(vqscopeM_single_output_external_polarity_query(h, &v)), "POS",
         "1:OUTP:EXT:POL? | recv %255s", "1", 0},
        {"pulse mode 1", SETTER(vqscopeM_single_output_external_pulse_mode(h, 1)), nullptr,
         "0:OUTP:EXT:PULS:MODE CLOC", "S", 0},
        {"pulse mode 0", SETTER(vqscopeM_single_output_external_pulse_mode(h, 0)), nullptr,
         "0:OUTP:EXT:PULS:MODE PULS", "S", 0},
        {"pulse mode 5", SETTER(vqscopeM_single_output_external_pulse_mode(h, 5)), nullptr,
         "0:OUTP:EXT:PULS:MODE PULS", "S", 0},
        {"pulse mode query CLOC", INT_QUERY(vqscopeM_single_output_external_pulse_mode_query(h, &v)), "CLOC",
         "1:OUTP:EXT:PULS:MODE? | recv %255s", "1", 0},
        {"pulse mode query PULS", INT_QUERY(vqscopeM_single_output_external_pulse_mode_query(h, &v)), "PULS",
         "1:OUTP:EXT:PULS:MODE? | recv %255s", "0", 0},
        {"pulse period", SETTER(vqscopeM_single_output_external_pulse_period(h, 0.002)), nullptr,
         "0:OUTP:EXT:PULS:PER 0.002", "S", 0},
        {"pulse period query", DOUBLE_QUERY(vqscopeM_single_output_external_pulse_period_query(h, &v)), "1e-3",
         "1:OUTP:EXT:PULS:PER? | recv %lg", "0.001", 0},
        {"oscillator source 0", SETTER(vqscopeM_single_reference_oscillator_source(h, 0)), nullptr,
         "0:ROSC:SOUR INT", "S", 0},
        {"oscillator source 1", SETTER(vqscopeM_single_reference_oscillator_source(h, 1)), nullptr,
         "0:ROSC:SOUR CLK10", "S", 0},
        {"oscillator source 2", SETTER(vqscopeM_single_reference_oscillator_source(h, 2)), nullptr,
         "0:ROSC:SOUR EXT", "S", 0},
        {"oscillator source 3", SETTER(vqscopeM_single_reference_oscillator_source(h, 3)), nullptr,
         "0:ROSC:SOUR INT", "S", 0},
        {"oscillator source query CLK10", INT_QUERY(vqscopeM_single_reference_oscillator_source_query(h, &v)),
         "CLK10", "1:ROSC:SOUR? | recv %255s", "1", 0},
        {"oscillator source query EXT", INT_QUERY(vqscopeM_single_reference_oscillator_source_query(h, &v)), "EXT",
         "1:ROSC:SOUR? | recv %255s", "2", 0},
        {"oscillator source query INT", INT_QUERY(vqscopeM_single_reference_oscillator_source_query(h, &v)), "INT",
         "1:ROSC:SOUR? | recv %255s", "0", 0},
        {"oscillator output", SETTER(vqscopeM_single_output_reference_oscillator_enable(h, 1)), nullptr,
         "0:ROSC:OUTP 1", "S", 0},
        {"oscillator output query", INT_QUERY(vqscopeM_single_output_reference_oscillator_query(h, &v)), "1",
         "1:ROSC:OUTP? | recv %d", "1", 0},
        {"event time", SETTER(vqscopeM_output_event_time(h, 1.5e-6)), nullptr, "0:OUTP:EVEN 1.5e-06", "S", 0},
        {"event time query", DOUBLE_QUERY(vqscopeM_output_event_time_query(h, &v)), "2.5e-7",
         "1:OUTP:EVEN? | recv %lg", "2.5e-07", 0},
        // Keywords are whole, case-sensitive words: anything else is no keyword.
        {"polarity query lower case", INT_QUERY(vqscopeM_single_output_trigger_polarity_query(h, 1, &v)), "pos",
         "1:OUTP:TTLT1:POL? | recv %255s", "S", VQSCOPE_ERROR_NO_KEYWORD},
        {"polarity query longer", INT_QUERY(vqscopeM_single_output_external_polarity_query(h, &v)), "POSITIVE",
         "1:OUTP:EXT:POL? | recv %255s", "S", VQSCOPE_ERROR_NO_KEYWORD},
        {"pulse mode query CLOCK", INT_QUERY(vqscopeM_single_output_external_pulse_mode_query(h, &v)), "CLOCK",
         "1:OUTP:EXT:PULS:MODE? | recv %255s", "S", VQSCOPE_ERROR_NO_KEYWORD},
        {"oscillator query CLK", INT_QUERY(vqscopeM_single_reference_oscillator_source_query(h, &v)), "CLK",
         "1:ROSC:SOUR? | recv %255s", "S", VQSCOPE_ERROR_NO_KEYWORD},
        {"mode query WIRED", INT_QUERY(vqscopeM_output_trigger_mode_query(h, 0, &v)), "WIRED",
         "1:OUTP:LXI0:MODE? | recv %255s", "S", VQSCOPE_ERROR_NO_KEYWORD},
        {"line source query unknown", INT_QUERY(vqscopeM_single_output_trigger_source_query(h, 0, &v)), "TTLT0",
         "1:OUTP:TTLT0:SOUR? | recv %255s", "S", VQSCOPE_ERROR_NO_KEYWORD},
        {"external source query unknown", INT_QUERY(vqscopeM_single_output_external_source_query(h, &v)), "arm",
         "1:OUTP:EXT:SOUR? | recv %255s", "S", VQSCOPE_ERROR_NO_KEYWORD},
    };
    return rows;
}

TEST_F(HardwareTest, OutputFunctionsSendTheirCommandsAndConvertTheirReplies) {
    relax_exchange("the faults and results are checked, not every command sent");
    int h = open(0x12000101);
    for (const Single &row : singles()) {
        SCOPED_TRACE(row.name);
        // The trace accumulates over calls, so without this each row would also see the commands
        // of the rows before it.
        clear_log(h);
        // Only queries get a scripted reply. One queued for a setter would never be read and would
        // trip the pending check below.
        if (row.reply) reply(h, row.reply);
        std::string output;
        EXPECT_EQ(row.call(h, output), row.status);
        EXPECT_EQ(trace(h), row.exchange);
        EXPECT_EQ(output, row.output);
        // A reply left in the queue would be taken by the next row's query, so each row has to
        // consume exactly what it was given.
        EXPECT_EQ(pending(h), 0u);
    }
}

TEST_F(HardwareTest, OutputFailuresPassUpAndLeaveTheOutputs) {
    relax_exchange("the faults and results are checked, not every command sent");
    int h = open(0x12000101);
    // Armed once for the whole loop: the fault has to keep acting on each command that contains
    // "OUTP", not just on the first.
    vqlinkctl_fail_matching(h, "OUTP", -60);
    for (const Single &row : singles()) {
        // Rows whose command lacks the matched text would not fail. "0:ROSC:SOUR EXT" is skipped,
        // while "0:ROSC:OUTP 1" contains OUTP and stays in.
        if (std::string(row.exchange).find("OUTP") == std::string::npos) continue;
        SCOPED_TRACE(row.name);
        std::string output;
        // No reply is scripted, because the send already fails. Even the rows that normally end in
        // VQSCOPE_ERROR_NO_KEYWORD give -60 here, as there is no reply text to convert.
        EXPECT_EQ(row.call(h, output), -60);
        EXPECT_EQ(output, "S");
    }
}

// Line, source and mode are checked before the simulated instrument is asked, so a bad
// argument fails alike on both; nothing is sent.
TEST_F(HardwareTest, BadLinesSourcesAndModesAreRefusedBeforeAnythingIsSent) {
    int h = open(0x12000101);
    int sim = -1;
    // Initialization reports success as 1 here, unlike the calls under test, where success is 0.
    ASSERT_EQ(vqscopeM_initialize("SIM VQ7312 VXI", 0, 0, &sim), 1);
    vqscopesim_ttl_trigger[0] = {4, 4, 4, 4};
    // The call takes the handle as its argument so that one row can run against both the hardware
    // and the simulated instrument.
    struct Case {
        const char *name;
        std::function<int(int)> call;
        int status;
    };
    // Shared by all the query rows through capture by reference. One check after the loop then
    // proves that no refused query wrote to its output on either handle.
    int v = -77;
    const Case cases[] = {
        {"enable line 10", [](int x) { return vqscopeM_single_output_trigger_enable(x, 10, 1); }, -220},
        {"enable line -1", [](int x) { return vqscopeM_single_output_trigger_enable(x, -1, 1); }, -220},
        {"state line 10", [&](int x) { return vqscopeM_single_output_trigger_state_query(x, 10, &v); }, -220},
        {"source line 10", [](int x) { return vqscopeM_single_output_trigger_source(x, 10, 0); }, -220},
        {"source code 12", [](int x) { return vqscopeM_single_output_trigger_source(x, 0, 12); }, -220},
        {"source code -1", [](int x) { return vqscopeM_single_output_trigger_source(x, 0, -1); }, -220},
        {"source query line 10", [&](int x) { return vqscopeM_single_output_trigger_source_query(x, 10, &v); },
         -220},
        {"polarity line 10", [](int x) { return vqscopeM_single_output_trigger_polarity(x, 10, 1); }, -220},
        {"polarity query line 11",
         [&](int x) { return vqscopeM_single_output_trigger_polarity_query(x, 11, &v); }, -220},
        {"mode line 10", [](int x) { return vqscopeM_output_trigger_mode(x, 10, 0); }, -220},
        {"mode 3", [](int x) { return vqscopeM_output_trigger_mode(x, 0, 3); }, -902},
        {"mode -1", [](int x) { return vqscopeM_output_trigger_mode(x, 0, -1); }, -902},
        {"mode query line 8", [&](int x) { return vqscopeM_output_trigger_mode_query(x, 8, &v); }, -220},
        {"mode query line -1", [&](int x) { return vqscopeM_output_trigger_mode_query(x, -1, &v); }, -220},
        {"sensed line 10", [&](int x) { return vqscopeM_input_trigger_query(x, 10, &v); }, -220},
        {"external source 12", [](int x) { return vqscopeM_single_output_external_source(x, 12); }, -220},
        {"aggregate bad line", [](int x) { return vqscopeM_output_trigger(x, 10, 1, 0, 1); }, -220},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.call(h), c.status);
        EXPECT_EQ(c.call(sim), c.status);
    }
    // Covers all the rows at once: had one bad argument reached the link, its command would still
    // be in the log.
    EXPECT_EQ(trace(h), "");
    EXPECT_EQ(v, -77);
    EXPECT_EQ(vqscopesim_ttl_trigger[0].mode, 4);
    EXPECT_EQ(vqscopesim_ttl_trigger[0].source, 4);
    // 8 is the code for PULS, the source the external output has after a reset, so the refused
    // source 12 was not stored.
    EXPECT_EQ(vqscopesim_ext_output.source, 8);
}

// The simulator's record of the lines follows the hardware's enable states.
TEST_F(HardwareTest, LineEnableAlsoUpdatesTheSimulatorAfterASuccessfulSend) {
    relax_exchange("the faults and results are checked, not every command sent");
    int h = open(0x12000201);
    // Both records start at 0, so the values found later can only come from the calls below.
    vqscopesim_ttl_trigger[3].enable = 0;
    vqscopesim_ecl_trigger[1].enable = 0;
    // The enable value is not reduced to 0 or 1: 7 goes out as "TTLT3 7" and is stored as 7.
    EXPECT_EQ(vqscopeM_single_output_trigger_enable(h, 3, 7), 0);
    EXPECT_EQ(vqscopeM_single_output_trigger_enable(h, 9, 1), 0);
    EXPECT_EQ(trace(h), "0:OUTP:TTLT3 7 | 0:OUTP:ECLT1 1");
    EXPECT_EQ(vqscopesim_ttl_trigger[3].enable, 7);
    EXPECT_EQ(vqscopesim_ecl_trigger[1].enable, 1);

    vqlinkctl_fail_matching(h, "OUTP:TTLT3", -61);
    // Asks for 0 while the record holds 7, so a simulator update made before the send, or despite
    // its failure, would show.
    EXPECT_EQ(vqscopeM_single_output_trigger_enable(h, 3, 0), -61);
    EXPECT_EQ(vqscopesim_ttl_trigger[3].enable, 7) << "a failed send leaves the simulator alone";
}

// ---- aggregates ----

TEST_F(HardwareTest, OutputTriggerSetsEnableSourcePolarityAndStopsAtAFailure) {
    relax_exchange("the faults and results are checked, not every command sent");
    int h = open(0x12000101);
    // The arguments after the handle are line, enable, source and polarity: source 3 is sent as
    // BTR and polarity 0 as NEG.
    EXPECT_EQ(vqscopeM_output_trigger(h, 5, 1, 3, 0), 0);
    EXPECT_EQ(trace(h), "0:OUTP:TTLT5 1 | 0:OUTP:TTLT5:SOUR BTR | 0:OUTP:TTLT5:POL NEG");

    clear_log(h);
    vqlinkctl_fail_matching(h, ":SOUR", -62);
    EXPECT_EQ(vqscopeM_output_trigger(h, 5, 1, 3, 0), -62);
    // A command whose send fails is still logged, so the failing step is the last entry and the
    // missing POL command shows where the aggregate stopped.
    EXPECT_EQ(trace(h), "0:OUTP:TTLT5 1 | 0:OUTP:TTLT5:SOUR BTR");

    clear_log(h);
    // The aggregate does not check its arguments up front; each step checks its own. Source 12 is
    // refused only after the enable has gone out, so the line stays enabled although the call
    // returns an error.
    EXPECT_EQ(vqscopeM_output_trigger(h, 5, 1, 12, 0), -220);
    EXPECT_EQ(trace(h), "0:OUTP:TTLT5 1") << "the bad source stops the polarity";
}

TEST_F(HardwareTest, OutputTriggerQueryReadsStateSourcePolarityAndStopsAtAFailure) {
    relax_exchange("replies are scripted past the step where the call must stop");
    int h = open(0x12000101);
    // Replies are used in the order the queries are sent: "1" for the state, "MSS" for source code
    // 6 and "POS" for polarity 1.
    replies(h, {"1", "MSS", "POS"});
    int state = -1, source = -1, polarity = -1;
    EXPECT_EQ(vqscopeM_output_trigger_query(h, 8, &state, &source, &polarity), 0);
    EXPECT_EQ(sent_with_flags(h), (std::vector<std::string>{"1:OUTP:ECLT0?", "1:OUTP:ECLT0:SOUR?",
                                                             "1:OUTP:ECLT0:POL?"}));
    EXPECT_EQ(state, 1);
    EXPECT_EQ(source, 6);
    EXPECT_EQ(polarity, 1);

    clear_log(h);
    replies(h, {"0", "NOPE", "NEG"});
    state = source = polarity = -1;
    EXPECT_EQ(vqscopeM_output_trigger_query(h, 8, &state, &source, &polarity), VQSCOPE_ERROR_NO_KEYWORD);
    // The second query is sent and answered, but its word cannot be converted. The polarity is
    // never asked for, and "NEG" stays in the queue.
    EXPECT_EQ(sent_with_flags(h).size(), 2u);
    // Outputs are written step by step, not all at the end: the state read before the failure is
    // kept, while the source and polarity keep their old values.
    EXPECT_EQ(state, 0);
    EXPECT_EQ(source, -1);
    EXPECT_EQ(polarity, -1);
}

TEST_F(HardwareTest, OutputExternalSetsPulseSettingsOnlyForThePulseSourcePeriodFirst) {
    relax_exchange("the faults and results are checked, not every command sent");
    int h = open(0x12000102);
    // With source 7 (CONS) the pulse mode 1 and period 0.5 are ignored; they have to be passed but
    // are not sent.
    EXPECT_EQ(vqscopeM_output_external(h, 1, 7, 1, 1, 0.5), 0);
    EXPECT_EQ(trace(h), "0:OUTP:EXT 1 | 0:OUTP:EXT:SOUR CONS | 0:OUTP:EXT:POL POS");

    clear_log(h);
    EXPECT_EQ(vqscopeM_output_external(h, 1, 8, 0, 1, 0.5), 0);
    EXPECT_EQ(trace(h), "0:OUTP:EXT 1 | 0:OUTP:EXT:SOUR PULS | 0:OUTP:EXT:POL NEG | "
                        "0:OUTP:EXT:PULS:PER 0.5 | 0:OUTP:EXT:PULS:MODE CLOC");

    struct Stop {
        const char *failing;
        size_t sends;
    };
    // Each text picks out one of the five commands, and the send count is that command's position,
    // since the failed send is logged too. "OUTP:EXT 1" needs its value, because "OUTP:EXT" alone
    // occurs in all five. The counts rise from 1 to 5, so the previous fault must no longer act
    // once the next one is armed.
    for (Stop stop : {Stop{"OUTP:EXT 1", 1}, Stop{":SOUR", 2}, Stop{":POL", 3}, Stop{":PER", 4},
                      Stop{":MODE", 5}}) {
        SCOPED_TRACE(stop.failing);
        clear_log(h);
        vqlinkctl_fail_matching(h, stop.failing, -63);
        EXPECT_EQ(vqscopeM_output_external(h, 1, 8, 0, 1, 0.5), -63);
        EXPECT_EQ(sent_with_flags(h).size(), stop.sends);
    }
}

TEST_F(HardwareTest, OutputExternalQueryReadsPulseSettingsOnlyForThePulseSourceModeFirst) {
    int h = open(0x12000102);
    // Three replies are enough: for a source other than PULS the pulse queries are not sent, and
    // mode and period keep their -1.
    replies(h, {"1", "CONS", "NEG"});
    int state = -1, source = -1, polarity = -1, mode = -1;
    double period = -1.0;
    EXPECT_EQ(vqscopeM_output_external_query(h, &state, &source, &polarity, &mode, &period), 0);
    EXPECT_EQ(sent_with_flags(h).size(), 3u);
    EXPECT_EQ(source, 7);
    EXPECT_EQ(polarity, 0);
    EXPECT_EQ(mode, -1);
    EXPECT_EQ(period, -1.0);

    clear_log(h);
    // "PULS" stands here for two things: as the second reply it is source code 8, as the fourth it
    // is pulse mode 0. The query reads mode before period, the reverse of the order in which the
    // setter sends them.
    replies(h, {"0", "PULS", "POS", "PULS", "0.25"});
    EXPECT_EQ(vqscopeM_output_external_query(h, &state, &source, &polarity, &mode, &period), 0);
    EXPECT_EQ(sent_with_flags(h), (std::vector<std::string>{"1:OUTP:EXT?", "1:OUTP:EXT:SOUR?", "1:OUTP:EXT:POL?",
                                                             "1:OUTP:EXT:PULS:MODE?", "1:OUTP:EXT:PULS:PER?"}));
    EXPECT_EQ(state, 0);
    EXPECT_EQ(source, 8);
    EXPECT_EQ(polarity, 1);
    EXPECT_EQ(mode, 0);
    EXPECT_EQ(period, 0.25);

    // A polarity that cannot be read stops before the pulse settings.
    clear_log(h);
    replies(h, {"1", "PULS", "BAD"});
    // The previous query left 0 and 0.25 here, so both are set back to make a stray write visible.
    mode = -1;
    period = -1.0;
    EXPECT_EQ(vqscopeM_output_external_query(h, &state, &source, &polarity, &mode, &period),
              VQSCOPE_ERROR_NO_KEYWORD);
    EXPECT_EQ(sent_with_flags(h).size(), 3u);
    EXPECT_EQ(mode, -1);
    EXPECT_EQ(period, -1.0);
}

TEST_F(HardwareTest, ReferenceOscillatorAggregatesSetAndReadStateThenSource) {
    relax_exchange("the faults and results are checked, not every command sent");
    int h = open(0x12000201);
    EXPECT_EQ(vqscopeM_output_reference_oscillator(h, 1, 2), 0);
    EXPECT_EQ(trace(h), "0:ROSC:OUTP 1 | 0:ROSC:SOUR EXT");
    clear_log(h);
    replies(h, {"0", "CLK10"});
    int state = -1, source = -1;
    EXPECT_EQ(vqscopeM_output_reference_oscillator_query(h, &state, &source), 0);
    EXPECT_EQ(sent_with_flags(h), (std::vector<std::string>{"1:ROSC:OUTP?", "1:ROSC:SOUR?"}));
    EXPECT_EQ(state, 0);
    EXPECT_EQ(source, 1);

    clear_log(h);
    // The text matches both "ROSC:OUTP 1" and "ROSC:OUTP?", so this one fault stops the setter and
    // the query alike. Each call logs a single failed send, which makes the total of two below.
    vqlinkctl_fail_matching(h, "ROSC:OUTP", -64);
    EXPECT_EQ(vqscopeM_output_reference_oscillator(h, 1, 2), -64);
    EXPECT_EQ(vqscopeM_output_reference_oscillator_query(h, &state, &source), -64);
    EXPECT_EQ(sent_with_flags(h).size(), 2u) << "the source is neither set nor read";
}

// ---- simulated instrument ----

TEST_F(SimTest, OutputsAreStoredAndReadBackSimulated) {
    int h = open();
    EXPECT_EQ(vqscopeM_output_trigger(h, 9, 1, 11, 0), 0);
    EXPECT_EQ(vqscopeM_output_trigger_mode(h, 9, 2), 0);
    EXPECT_EQ(vqscopesim_ecl_trigger[1].enable, 1);
    EXPECT_EQ(vqscopesim_ecl_trigger[1].source, 11);
    EXPECT_EQ(vqscopesim_ecl_trigger[1].polarity, 0);
    EXPECT_EQ(vqscopesim_ecl_trigger[1].mode, 2);
    int state = -1, source = -1, polarity = -1, mode = -1;
    EXPECT_EQ(vqscopeM_output_trigger_query(h, 9, &state, &source, &polarity), 0);
    EXPECT_EQ(state, 1);
    EXPECT_EQ(source, 11);
    EXPECT_EQ(polarity, 0);
    vqscopesim_ttl_trigger[6].mode = 1;
    EXPECT_EQ(vqscopeM_output_trigger_mode_query(h, 6, &mode), 0);
    EXPECT_EQ(mode, 1);
    // Starts at -1 so that the 0 read below is known to have been written by the call.
    state = -1;
    EXPECT_EQ(vqscopeM_input_trigger_query(h, 2, &state), 0);
    EXPECT_EQ(state, 0);

    // After a reset the external output is off, source PULS, positive, clock, 10 ms.
    double period = -1.0;
    EXPECT_EQ(vqscopeM_output_external_query(h, &state, &source, &polarity, &mode, &period), 0);
    EXPECT_EQ(state, 0);
    EXPECT_EQ(source, 8);
    EXPECT_EQ(polarity, 1);
    EXPECT_EQ(mode, 1);
    EXPECT_EQ(period, 0.01);
    // The state, polarity, mode and period all differ from their reset values, so each check below
    // fails if its setting was not stored. The source stays 8 (PULS), because with another source
    // the pulse mode and period would be neither set nor read.
    EXPECT_EQ(vqscopeM_output_external(h, 1, 8, 0, 0, 0.004), 0);
    EXPECT_EQ(vqscopeM_output_external_query(h, &state, &source, &polarity, &mode, &period), 0);
    EXPECT_EQ(state, 1);
    EXPECT_EQ(polarity, 0);
    EXPECT_EQ(mode, 0);
    EXPECT_EQ(period, 0.004);

    EXPECT_EQ(vqscopeM_output_reference_oscillator(h, 1, 2), 0);
    // The stored variables are checked before the query, so a setter and a query that were wrong
    // in matching ways could not hide each other.
    EXPECT_EQ(rosc_state, 1);
    EXPECT_EQ(rosc_source, 2);
    state = source = -1;
    EXPECT_EQ(vqscopeM_output_reference_oscillator_query(h, &state, &source), 0);
    EXPECT_EQ(state, 1);
    EXPECT_EQ(source, 2);

    EXPECT_EQ(vqscopeM_output_event_time(h, 3e-6), 0);
    double event_time = 0.0;
    EXPECT_EQ(vqscopeM_output_event_time_query(h, &event_time), 0);
    // Exact equality is meant: the simulator should hand back the stored double itself, with no
    // rounding on the way.
    EXPECT_EQ(event_time, 3e-6);
}

}  // namespace
