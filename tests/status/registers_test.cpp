// Status registers: the 34 single-register functions, the digitizer rule, the three aggregates
// with their argument and call orders, preset, clear and operation-complete enable.
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "support/standin.hpp"

namespace statustest {
// Declared here rather than through a header; the definition is in status_trace.cpp, so the two
// signatures must stay equal or the test no longer links. It joins one entry per logged operation
// with " | ": a send shows its flag and text, a read shows its format, as in "1:*STB? | recv %d".
std::string trace(int handle);
}

namespace {

using statustest::trace;
using vqtest::HardwareTest;
using vqtest::SimTest;

constexpr const char *kTwoInputs = "VQAR,VQ5821,PXI";   // index 10 is '1': two inputs
constexpr const char *kFourInputs = "VQAR,VQ5822,PXI";  // '2': four inputs
// The identification exchange made before a digitizer command. It stands alone as the expected
// trace when the digitizer is excluded, and as a prefix when the command goes out.
constexpr const char *kIdn = "1:*IDN? | recv %255s";

// One row drives the same register function in three tests: against answers, against failures and
// against the simulation. The expected exchange is compared as a whole string, so an extra,
// missing or reordered operation fails the row.
struct Single {
    const char *name;
    // Queries with a matching signature are stored directly. Setters are wrapped in a lambda that
    // drops the pointer, so the caller's value must still be -1 afterwards; the digitizer lambdas
    // also bind digitizer 2.
    std::function<int(int, int *)> call;
    const char *query;  // answered with "4660"; null for a setter (which sends the value 37)
    std::string exchange;
};

// Typed from the register tables: command, flag and reply format of every single function.
// The digitizer rows use digitizer 2 on a four-input instrument, after the input count.
const std::vector<Single> &singles() {
    // Built once, on the first call, and shared by the tests. The names are data as well as
    // labels: the simulation test skips rows whose name contains "enable", so an event or
    // condition row must not use that word.
    static const std::vector<Single> rows = {
        {"status enable", [](int h, int *) { return vqscopeM_single_status_register_enable(h, 37); }, nullptr,
         "0:*SRE 37"},
        {"status enable query", vqscopeM_single_status_register_enable_query, "*SRE?", "1:*SRE? | recv %d"},
        {"status byte", vqscopeM_single_status_register_query, "*STB?", "1:*STB? | recv %d"},
        {"standard enable", [](int h, int *) { return vqscopeM_single_standard_register_enable(h, 37); }, nullptr,
         "0:*ESE 37"},
        {"standard enable query", vqscopeM_single_standard_register_enable_query, "*ESE?", "1:*ESE? | recv %d"},
        {"standard event", vqscopeM_single_standard_register_query, "*ESR?", "1:*ESR? | recv %d"},
        {"operation enable", [](int h, int *) { return vqscopeM_single_operation_register_enable(h, 37); }, nullptr,
         "0:STAT:OPER:ENAB 37"},
        {"operation enable query", vqscopeM_single_operation_register_enable_query, "STAT:OPER:ENAB?",
         "1:STAT:OPER:ENAB? | recv %d"},
        {"operation event", vqscopeM_single_operation_register_query, "STAT:OPER?", "1:STAT:OPER? | recv %d"},
        {"operation condition", vqscopeM_single_operation_register_condition_query, "STAT:OPER:COND?",
         "1:STAT:OPER:COND? | recv %d"},
        {"questionable enable", [](int h, int *) { return vqscopeM_single_questionable_register_enable(h, 37); },
         nullptr, "0:STAT:QUES:ENAB 37"},
        {"questionable enable query", vqscopeM_single_questionable_register_enable_query, "STAT:QUES:ENAB?",
         "1:STAT:QUES:ENAB? | recv %d"},
        {"questionable event", vqscopeM_single_questionable_register_query, "STAT:QUES?", "1:STAT:QUES? | recv %d"},
        {"questionable condition", vqscopeM_single_questionable_register_condition_query, "STAT:QUES:COND?",
         "1:STAT:QUES:COND? | recv %d"},
        {"voltage enable", [](int h, int *) { return vqscopeM_single_voltage_register_enable(h, 37); }, nullptr,
         "0:STAT:QUES:VOLT:ENAB 37"},
        {"voltage enable query", vqscopeM_single_voltage_register_enable_query, "STAT:QUES:VOLT:ENAB?",
         "1:STAT:QUES:VOLT:ENAB? | recv %d"},
        {"voltage event", vqscopeM_single_voltage_register_query, "STAT:QUES:VOLT?", "1:STAT:QUES:VOLT? | recv %d"},
        {"voltage condition", vqscopeM_single_voltage_register_condition_query, "STAT:QUES:VOLT:COND?",
         "1:STAT:QUES:VOLT:COND? | recv %d"},
        {"calibration enable", [](int h, int *) { return vqscopeM_single_calibration_register_enable(h, 37); },
         nullptr, "0:STAT:QUES:CAL:ENAB 37"},
        {"calibration enable query", vqscopeM_single_calibration_register_enable_query, "STAT:QUES:CAL:ENAB?",
         "1:STAT:QUES:CAL:ENAB? | recv %d"},
        {"calibration event", vqscopeM_single_calibration_register_query, "STAT:QUES:CAL?",
         "1:STAT:QUES:CAL? | recv %d"},
        {"calibration condition", vqscopeM_single_calibration_register_condition_query, "STAT:QUES:CAL:COND?",
         "1:STAT:QUES:CAL:COND? | recv %d"},
        {"frequency enable", [](int h, int *) { return vqscopeM_single_frequency_register_enable(h, 37); }, nullptr,
         "0:STAT:QUES:FREQ:ENAB 37"},
        {"frequency enable query", vqscopeM_single_frequency_register_enable_query, "STAT:QUES:FREQ:ENAB?",
         "1:STAT:QUES:FREQ:ENAB? | recv %d"},
        {"frequency event", vqscopeM_single_frequency_register_query, "STAT:QUES:FREQ?",
         "1:STAT:QUES:FREQ? | recv %d"},
        {"frequency condition", vqscopeM_single_frequency_register_condition_query, "STAT:QUES:FREQ:COND?",
         "1:STAT:QUES:FREQ:COND? | recv %d"},
        {"test enable", [](int h, int *) { return vqscopeM_single_test_register_enable(h, 37); }, nullptr,
         "0:STAT:QUES:TEST:ENAB 37"},
        {"test enable query", vqscopeM_single_test_register_enable_query, "STAT:QUES:TEST:ENAB?",
         "1:STAT:QUES:TEST:ENAB? | recv %d"},
        {"test event", vqscopeM_single_test_register_query, "STAT:QUES:TEST?", "1:STAT:QUES:TEST? | recv %d"},
        {"test condition", vqscopeM_single_test_register_condition_query, "STAT:QUES:TEST:COND?",
         "1:STAT:QUES:TEST:COND? | recv %d"},
        {"digitizer enable", [](int h, int *) { return vqscopeM_single_digitizer_register_enable(h, 2, 37); },
         nullptr, std::string(kIdn) + " | 0:STAT:QUES:TEST:DIG2:ENAB 37"},
        {"digitizer enable query",
         [](int h, int *v) { return vqscopeM_single_digitizer_register_enable_query(h, 2, v); },
         "STAT:QUES:TEST:DIG2:ENAB?", std::string(kIdn) + " | 1:STAT:QUES:TEST:DIG2:ENAB? | recv %d"},
        {"digitizer event", [](int h, int *v) { return vqscopeM_single_digitizer_register_query(h, 2, v); },
         "STAT:QUES:TEST:DIG2?", std::string(kIdn) + " | 1:STAT:QUES:TEST:DIG2? | recv %d"},
        {"digitizer condition",
         [](int h, int *v) { return vqscopeM_single_digitizer_register_condition_query(h, 2, v); },
         "STAT:QUES:TEST:DIG2:COND?", std::string(kIdn) + " | 1:STAT:QUES:TEST:DIG2:COND? | recv %d"},
    };
    return rows;
}

TEST_F(HardwareTest, EverySingleRegisterFunctionSendsItsCommandAndReadsItsReply) {
    relax_exchange("the faults and results are checked, not every command sent");
    // Status and standard have three functions each, as they have no condition query; the other
    // seven registers have four: 6 + 28 = 34. The assertion stops the test when a row is dropped
    // or added without updating the count.
    ASSERT_EQ(singles().size(), 34u);
    int h = open(0x12000201);
    // Four inputs are needed because the digitizer rows use digitizer 2; with two inputs they
    // would stop after the identification and their exchanges would not match.
    vqlinkctl_set_answer(h, "*IDN?", kFourInputs);
    for (const Single &row : singles()) {
        SCOPED_TRACE(row.name);
        if (row.query) vqlinkctl_set_answer(h, row.query, "4660");
        // The trace is built from the whole log, so without this the row would be compared with
        // the exchanges of the earlier rows too.
        clear_log(h);
        int value = -1;
        EXPECT_EQ(row.call(h, &value), 0);
        EXPECT_EQ(trace(h), row.exchange);
        // A setter has to leave the -1 alone, while a query must have replaced it with the parsed
        // reply.
        EXPECT_EQ(value, row.query ? 4660 : -1);
    }
}

TEST_F(HardwareTest, ARegisterFailurePassesUpAndLeavesTheOutput) {
    relax_exchange("queries are left without a reply on purpose, to reach the time-out path; the faults and results are checked, not every command sent");
    int h = open(0x12000201);
    vqlinkctl_set_answer(h, "*IDN?", kFourInputs);
    // The leading space ties the pattern to the argument of a setter, as in "*SRE 37", so no query
    // matches. The identification is still answered, which means the digitizer rows fail at their
    // own register and not at the input count.
    vqlinkctl_fail_matching(h, " 37", -70);  // every setter; the queries get no answer (time-out)
    for (const Single &row : singles()) {
        SCOPED_TRACE(row.name);
        int value = -1;
        EXPECT_EQ(row.call(h, &value), row.query ? VQLINK_ERR_TIMEOUT : -70);
        EXPECT_EQ(value, -1);
    }
}

TEST_F(SimTest, EnablesAreStoredAndEventsAndConditionsReadZero) {
    int h = open("SIM VQ7312 VXI");
    auto &r = vqscopesim_var_status_state;
    // Pairs each setter and getter with the field they should share. A round trip alone would
    // still pass if both used the same wrong field; the pointer catches that.
    struct Enable {
        int (*set)(int, int);
        int (*get)(int, int *);
        int *field;
    };
    const Enable enables[] = {
        {vqscopeM_single_status_register_enable, vqscopeM_single_status_register_enable_query, &r.status_enable},
        {vqscopeM_single_standard_register_enable, vqscopeM_single_standard_register_enable_query,
         &r.standard_enable},
        {vqscopeM_single_operation_register_enable, vqscopeM_single_operation_register_enable_query,
         &r.operation_enable},
        {vqscopeM_single_questionable_register_enable, vqscopeM_single_questionable_register_enable_query,
         &r.questionable_enable},
        {vqscopeM_single_voltage_register_enable, vqscopeM_single_voltage_register_enable_query, &r.voltage_enable},
        {vqscopeM_single_calibration_register_enable, vqscopeM_single_calibration_register_enable_query,
         &r.calibration_enable},
        {vqscopeM_single_frequency_register_enable, vqscopeM_single_frequency_register_enable_query,
         &r.frequency_enable},
        {vqscopeM_single_test_register_enable, vqscopeM_single_test_register_enable_query, &r.test_enable},
    };
    // Each register gets its own number, 100 for status up to 107 for test, so a getter that reads
    // a neighbour's field returns the wrong value. The number also labels a failure: 103 is the
    // questionable pair.
    int value = 100;
    for (const Enable &e : enables) {
        SCOPED_TRACE(value);
        EXPECT_EQ(e.set(h, value), 0);
        EXPECT_EQ(*e.field, value);
        int read = -1;
        EXPECT_EQ(e.get(h, &read), 0);
        EXPECT_EQ(read, value);
        ++value;
    }
    // The digitizer setters take an extra argument and do not fit the table's function pointers.
    // The instrument opened here has four inputs, so digitizer 2 is accepted and both values must
    // land in separate fields.
    EXPECT_EQ(vqscopeM_single_digitizer_register_enable(h, 1, 201), 0);
    EXPECT_EQ(vqscopeM_single_digitizer_register_enable(h, 2, 202), 0);
    EXPECT_EQ(r.digitizer1_enable, 201);
    EXPECT_EQ(r.digitizer2_enable, 202);

    for (const Single &row : singles()) {
        // Leaves the status byte, the event and the condition rows, 16 in all. The enables still
        // hold non-zero values at this point, so a read that returned an enable field by mistake
        // would not give zero.
        if (row.query == nullptr || std::strstr(row.name, "enable")) continue;
        SCOPED_TRACE(row.name);
        int read = -1;
        EXPECT_EQ(row.call(h, &read), 0);
        EXPECT_EQ(read, 0);
    }
}

// Each digitizer serves two inputs; above the count nothing but the identification is asked.
TEST_F(HardwareTest, DigitizerRuleOnTwoAndFourInputInstruments) {
    relax_exchange("the faults and results are checked, not every command sent");
    // The flag sent tells whether the register command is expected after the identification; when
    // it is false, the identification must be the only traffic.
    struct Case {
        const char *idn;
        int digitizer;
        bool sent;
    };
    // Two inputs give one digitizer, so 2 and 3 are excluded; four inputs give two, so only 3 is.
    // The rule is an upper bound alone: 0 and -1 pass it and go out as DIG0 and DIG-1.
    const Case cases[] = {
        {kTwoInputs, 1, true},  {kTwoInputs, 2, false}, {kTwoInputs, 3, false},
        {kTwoInputs, 0, true},  {kTwoInputs, -1, true},  // not rejected
        {kFourInputs, 1, true}, {kFourInputs, 2, true},  {kFourInputs, 3, false},
    };
    int h = open(0x12010202);
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.idn) + " digitizer " + std::to_string(c.digitizer));
        vqlinkctl_set_answer(h, "*IDN?", c.idn);
        std::string dig = "STAT:QUES:TEST:DIG" + std::to_string(c.digitizer);
        // The three answers differ so that a query sent to the wrong register shows in its value.
        // They are set for excluded digitizers too, so an output left at -1 there cannot be put
        // down to a missing answer.
        vqlinkctl_set_answer(h, (dig + ":ENAB?").c_str(), "11");
        vqlinkctl_set_answer(h, (dig + "?").c_str(), "12");
        vqlinkctl_set_answer(h, (dig + ":COND?").c_str(), "13");

        clear_log(h);
        EXPECT_EQ(vqscopeM_single_digitizer_register_enable(h, c.digitizer, 5), 0);
        // An excluded digitizer is not an error: the call returns 0 after asking for the
        // identification. Every call asks again, which is what lets one handle change from two to
        // four inputs between cases.
        EXPECT_EQ(trace(h), c.sent ? std::string(kIdn) + " | 0:" + dig + ":ENAB 5" : kIdn);

        int enable = -1, event = -1, condition = -1;
        clear_log(h);
        EXPECT_EQ(vqscopeM_single_digitizer_register_enable_query(h, c.digitizer, &enable), 0);
        EXPECT_EQ(trace(h), c.sent ? std::string(kIdn) + " | 1:" + dig + ":ENAB? | recv %d" : kIdn);
        clear_log(h);
        EXPECT_EQ(vqscopeM_single_digitizer_register_query(h, c.digitizer, &event), 0);
        EXPECT_EQ(trace(h), c.sent ? std::string(kIdn) + " | 1:" + dig + "? | recv %d" : kIdn);
        clear_log(h);
        EXPECT_EQ(vqscopeM_single_digitizer_register_condition_query(h, c.digitizer, &condition), 0);
        EXPECT_EQ(trace(h), c.sent ? std::string(kIdn) + " | 1:" + dig + ":COND? | recv %d" : kIdn);

        // For an excluded digitizer the status is still 0 and the output keeps what the caller put
        // there, so only the starting value of -1 shows that nothing was read.
        EXPECT_EQ(enable, c.sent ? 11 : -1);
        EXPECT_EQ(event, c.sent ? 12 : -1);
        EXPECT_EQ(condition, c.sent ? 13 : -1);
    }
}

// Without a readable input count nothing is guessed: the count's failure is the result.
TEST_F(HardwareTest, DigitizerFunctionsReturnTheInputCountFailureAndSendNothingElse) {
    relax_exchange("queries are left without a reply on purpose, to reach the time-out path; the faults and results are checked, not every command sent");
    int h = open(0x12000101);
    // With this answer ready, a query that went on after the failed identification would store 1,
    // and the check for -1 at the end would catch it.
    vqlinkctl_set_answer(h, "STAT:QUES:TEST:DIG1?", "1");
    int value = -1;
    vqlinkctl_fail_matching(h, "*IDN?", -71);
    EXPECT_EQ(vqscopeM_single_digitizer_register_enable(h, 1, 3), -71);
    EXPECT_EQ(vqscopeM_single_digitizer_register_enable_query(h, 1, &value), -71);
    EXPECT_EQ(vqscopeM_single_digitizer_register_query(h, 1, &value), -71);
    EXPECT_EQ(vqscopeM_single_digitizer_register_condition_query(h, 1, &value), -71);
    // The log is not cleared between the four calls, so it must hold exactly one identification
    // from each and no register command.
    EXPECT_EQ(sent_with_flags(h), std::vector<std::string>(4, "1:*IDN?"));
    EXPECT_EQ(value, -1);

    // Lifts the -71 failure, so that the next call gets past the send and fails at the read
    // instead.
    vqlinkctl_fail_matching(h, nullptr, 0);
    clear_log(h);  // no identification answer at all: the read times out
    EXPECT_EQ(vqscopeM_single_digitizer_register_query(h, 1, &value), VQLINK_ERR_TIMEOUT);
    // The trace includes the read this time, unlike the failed sends above, and still ends before
    // any register command.
    EXPECT_EQ(trace(h), kIdn);
    EXPECT_EQ(value, -1);
}

TEST_F(SimTest, DigitizerRuleFollowsTheSimulatedInputCount) {
    int h = open("SIM VQ7311 VXI");  // two inputs: one digitizer
    auto &r = vqscopesim_var_status_state;
    int value = -1;
    EXPECT_EQ(vqscopeM_single_digitizer_register_query(h, 2, &value), 0);
    // The digitizer condition and event registers read as zero in the simulation, so -1 here
    // proves the call was held back and not answered.
    EXPECT_EQ(value, -1) << "the twin is not asked about a digitizer the count excludes";
    EXPECT_EQ(vqscopeM_single_digitizer_register_enable(h, 2, 9), 0);
    // The setter returned 0 for the excluded digitizer, yet its 9 must not reach the simulated
    // record.
    EXPECT_EQ(r.digitizer2_enable, 0);
    EXPECT_EQ(vqscopeM_single_digitizer_register_condition_query(h, 1, &value), 0);
    EXPECT_EQ(value, 0);

    // The reference r still names the one global record after the second open; only the handle
    // changes.
    h = open("SIM VQ7312 VXI");  // four inputs: two digitizers
    // The value is already 0 from the check on digitizer 1, so without this reset the zero
    // expected next would prove nothing.
    value = -1;
    EXPECT_EQ(vqscopeM_single_digitizer_register_condition_query(h, 2, &value), 0);
    EXPECT_EQ(value, 0);
    EXPECT_EQ(vqscopeM_single_digitizer_register_enable(h, 2, 9), 0);
    EXPECT_EQ(r.digitizer2_enable, 9);
    value = -1;
    EXPECT_EQ(vqscopeM_single_digitizer_register_enable_query(h, 2, &value), 0);
    EXPECT_EQ(value, 9);
}

// ---- aggregates ----

struct Ten {
    // The members follow the argument order of the aggregate functions, which differs from their
    // call order: standard is the fifth argument but the second register accessed. Starting at -1
    // lets a test tell an output that was never written from a register that reads 0.
    int status_byte = -1, frequency = -1, test = -1, operation = -1, standard = -1;
    int questionable = -1, voltage = -1, calibration = -1, digitizer1 = -1, digitizer2 = -1;
};

// Keeps the ten pointers in one place, so the tests cannot disagree on their order. A zero
// condition reads the event registers, and a non-zero one the condition registers.
int read_status(int h, int condition, Ten &t) {
    return vqscopeM_status(h, condition, &t.status_byte, &t.frequency, &t.test, &t.operation, &t.standard,
                           &t.questionable, &t.voltage, &t.calibration, &t.digitizer1, &t.digitizer2);
}

// Fills the same structure from the enable registers; status_byte then holds the reply to *SRE?
// and standard the reply to *ESE?.
int read_enables(int h, Ten &t) {
    return vqscopeM_event_status_enable_query(h, &t.status_byte, &t.frequency, &t.test, &t.operation,
                                              &t.standard, &t.questionable, &t.voltage, &t.calibration,
                                              &t.digitizer1, &t.digitizer2);
}

// Each register answers with its position in the argument list, so a swapped output shows.
void answer_by_argument_position(int h, const std::vector<std::string> &queries) {
    // Positions count from 1, so no answer is 0. Callers must list the queries in argument order
    // and not in the order they are sent: "*ESR?" stands fifth and answers 5 although it is asked
    // second.
    for (size_t i = 0; i < queries.size(); ++i)
        vqlinkctl_set_answer(h, queries[i].c_str(), std::to_string(i + 1).c_str());
}

// Checks the numbers given out by answer_by_argument_position. Two exchanged output pointers would
// exchange two of these values.
void expect_positions(const Ten &t) {
    EXPECT_EQ(t.status_byte, 1);
    EXPECT_EQ(t.frequency, 2);
    EXPECT_EQ(t.test, 3);
    EXPECT_EQ(t.operation, 4);
    EXPECT_EQ(t.standard, 5);
    EXPECT_EQ(t.questionable, 6);
    EXPECT_EQ(t.voltage, 7);
    EXPECT_EQ(t.calibration, 8);
    EXPECT_EQ(t.digitizer1, 9);
    EXPECT_EQ(t.digitizer2, 10);
}

TEST_F(HardwareTest, StatusReadsConditionOrEventRegistersInCallOrder) {
    int h = open(0x12000204);
    vqlinkctl_set_answer(h, "*IDN?", kFourInputs);
    answer_by_argument_position(h, {"*STB?", "STAT:QUES:FREQ:COND?", "STAT:QUES:TEST:COND?", "STAT:OPER:COND?",
                                    "*ESR?", "STAT:QUES:COND?", "STAT:QUES:VOLT:COND?", "STAT:QUES:CAL:COND?",
                                    "STAT:QUES:TEST:DIG1:COND?", "STAT:QUES:TEST:DIG2:COND?"});
    // The event queries get the same numbers as the condition queries above, so the values alone
    // cannot tell which set was read; the lists of sent commands do that. *STB? and *ESR? appear
    // in both lists because they have no condition form here.
    answer_by_argument_position(h, {"*STB?", "STAT:QUES:FREQ?", "STAT:QUES:TEST?", "STAT:OPER?", "*ESR?",
                                    "STAT:QUES?", "STAT:QUES:VOLT?", "STAT:QUES:CAL?", "STAT:QUES:TEST:DIG1?",
                                    "STAT:QUES:TEST:DIG2?"});
    Ten conditions;
    EXPECT_EQ(read_status(h, 1, conditions), 0);
    // Ten registers take twelve sends, because the input count is asked again before each
    // digitizer. The order matters to the failure tests below, which rely on what has been read by
    // a given point.
    EXPECT_EQ(sent_with_flags(h),
              (std::vector<std::string>{"1:*STB?", "1:*ESR?", "1:STAT:QUES:FREQ:COND?", "1:STAT:QUES:TEST:COND?",
                                        "1:STAT:OPER:COND?", "1:STAT:QUES:COND?", "1:STAT:QUES:VOLT:COND?",
                                        "1:STAT:QUES:CAL:COND?", "1:*IDN?", "1:STAT:QUES:TEST:DIG1:COND?",
                                        "1:*IDN?", "1:STAT:QUES:TEST:DIG2:COND?"}));
    expect_positions(conditions);

    clear_log(h);
    Ten events;
    EXPECT_EQ(read_status(h, 0, events), 0);
    EXPECT_EQ(sent_with_flags(h),
              (std::vector<std::string>{"1:*STB?", "1:*ESR?", "1:STAT:QUES:FREQ?", "1:STAT:QUES:TEST?",
                                        "1:STAT:OPER?", "1:STAT:QUES?", "1:STAT:QUES:VOLT?", "1:STAT:QUES:CAL?",
                                        "1:*IDN?", "1:STAT:QUES:TEST:DIG1?", "1:*IDN?", "1:STAT:QUES:TEST:DIG2?"}));
    expect_positions(events);

    clear_log(h);
    Ten flagged;
    EXPECT_EQ(read_status(h, -5, flagged), 0);  // any non-zero flag selects the conditions
    // Index 2 is the first command that depends on the flag; the two before it, *STB? and *ESR?,
    // are the same in both modes.
    EXPECT_EQ(sent_with_flags(h)[2], "1:STAT:QUES:FREQ:COND?");
}

TEST_F(HardwareTest, StatusStopsAtTheFirstFailure) {
    int h = open(0x12000204);
    vqlinkctl_set_answer(h, "*IDN?", kFourInputs);
    // Five answers are enough, because the operation register is the fifth one asked and the call
    // must not go beyond it.
    answer_by_argument_position(h, {"*STB?", "STAT:QUES:FREQ?", "STAT:QUES:TEST?", "STAT:OPER?", "*ESR?"});
    vqlinkctl_fail_matching(h, "STAT:OPER?", -50);
    Ten t;
    EXPECT_EQ(read_status(h, 0, t), -50);
    // A send that fails is still logged, so the last entry is the command that failed and not the
    // one before it.
    EXPECT_EQ(sent_with_flags(h).back(), "1:STAT:OPER?");
    // The registers asked before the failure keep their results even though the call as a whole
    // fails; the ones from the failing register on stay at -1.
    EXPECT_EQ(t.status_byte, 1);
    EXPECT_EQ(t.standard, 5);
    EXPECT_EQ(t.test, 3);
    EXPECT_EQ(t.operation, -1);
    EXPECT_EQ(t.questionable, -1);
    EXPECT_EQ(t.digitizer2, -1);

    // A failing input count ends the aggregate at the first digitizer.
    vqlinkctl_fail_matching(h, "*IDN?", -51);
    // The failure set for the identification takes the place of the one on STAT:OPER?, so the call
    // now gets through all eight plain registers and needs an answer for each.
    answer_by_argument_position(h, {"*STB?", "STAT:QUES:FREQ?", "STAT:QUES:TEST?", "STAT:OPER?", "*ESR?",
                                    "STAT:QUES?", "STAT:QUES:VOLT?", "STAT:QUES:CAL?"});
    clear_log(h);
    Ten u;
    EXPECT_EQ(read_status(h, 0, u), -51);
    EXPECT_EQ(sent_with_flags(h).size(), 9u) << "eight registers and one identification";
    EXPECT_EQ(u.calibration, 8);
    // Calibration, the eighth output, has been written, while the first digitizer stops at its
    // input count and leaves its output alone.
    EXPECT_EQ(u.digitizer1, -1);
}

TEST_F(HardwareTest, StatusOnATwoInputInstrumentSkipsTheSecondDigitizer) {
    int h = open(0x12000201);
    vqlinkctl_set_answer(h, "*IDN?", kTwoInputs);
    // The second digitizer's query is left out on purpose: if it were sent, it would find no
    // answer and the call would not return 0.
    for (const char *q : {"*STB?", "*ESR?", "STAT:QUES:FREQ?", "STAT:QUES:TEST?", "STAT:OPER?", "STAT:QUES?",
                          "STAT:QUES:VOLT?", "STAT:QUES:CAL?", "STAT:QUES:TEST:DIG1?"})
        vqlinkctl_set_answer(h, q, "3");
    Ten t;
    EXPECT_EQ(read_status(h, 0, t), 0);
    // The last command is the second digitizer's own identification, which finds too few inputs.
    // The aggregate still reports success, and the missing output stays at -1.
    EXPECT_EQ(sent_with_flags(h).back(), "1:*IDN?");
    EXPECT_EQ(t.digitizer1, 3);
    EXPECT_EQ(t.digitizer2, -1);
}

TEST_F(HardwareTest, EventStatusEnableSendsInCallOrderAndStopsAtAFailure) {
    int h = open(0x12000101);
    vqlinkctl_set_answer(h, "*IDN?", kFourInputs);
    // Each value is its own argument position, so the log shows both orders at once: "*ESE 5" in
    // second place is the fifth argument sent second.
    EXPECT_EQ(vqscopeM_event_status_enable(h, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10), 0);
    EXPECT_EQ(sent_with_flags(h),
              (std::vector<std::string>{"0:*SRE 1", "0:*ESE 5", "0:STAT:QUES:FREQ:ENAB 2", "0:STAT:QUES:TEST:ENAB 3",
                                        "0:STAT:OPER:ENAB 4", "0:STAT:QUES:ENAB 6", "0:STAT:QUES:VOLT:ENAB 7",
                                        "0:STAT:QUES:CAL:ENAB 8", "1:*IDN?", "0:STAT:QUES:TEST:DIG1:ENAB 9",
                                        "1:*IDN?", "0:STAT:QUES:TEST:DIG2:ENAB 10"}));

    clear_log(h);
    vqlinkctl_fail_matching(h, "*ESE", -52);
    EXPECT_EQ(vqscopeM_event_status_enable(h, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10), -52);
    // The enable sent before the failure is not taken back, so a failed call can leave the
    // instrument with only part of the new settings.
    EXPECT_EQ(sent_with_flags(h), (std::vector<std::string>{"0:*SRE 1", "0:*ESE 5"}));
}

TEST_F(HardwareTest, EventStatusEnableQueryReadsInCallOrderAndStopsAtAFailure) {
    int h = open(0x12000101);
    vqlinkctl_set_answer(h, "*IDN?", kFourInputs);
    // Listed in argument order again, so *ESE? comes fifth here but second in the expected
    // commands below.
    answer_by_argument_position(h, {"*SRE?", "STAT:QUES:FREQ:ENAB?", "STAT:QUES:TEST:ENAB?", "STAT:OPER:ENAB?",
                                    "*ESE?", "STAT:QUES:ENAB?", "STAT:QUES:VOLT:ENAB?", "STAT:QUES:CAL:ENAB?",
                                    "STAT:QUES:TEST:DIG1:ENAB?", "STAT:QUES:TEST:DIG2:ENAB?"});
    Ten t;
    EXPECT_EQ(read_enables(h, t), 0);
    EXPECT_EQ(sent_with_flags(h),
              (std::vector<std::string>{"1:*SRE?", "1:*ESE?", "1:STAT:QUES:FREQ:ENAB?", "1:STAT:QUES:TEST:ENAB?",
                                        "1:STAT:OPER:ENAB?", "1:STAT:QUES:ENAB?", "1:STAT:QUES:VOLT:ENAB?",
                                        "1:STAT:QUES:CAL:ENAB?", "1:*IDN?", "1:STAT:QUES:TEST:DIG1:ENAB?",
                                        "1:*IDN?", "1:STAT:QUES:TEST:DIG2:ENAB?"}));
    expect_positions(t);

    clear_log(h);
    // Only one command of this aggregate contains VOLT, so the call fails at the seventh register
    // asked, with six results already stored.
    vqlinkctl_fail_matching(h, "VOLT", -53);
    Ten u;
    EXPECT_EQ(read_enables(h, u), -53);
    EXPECT_EQ(sent_with_flags(h).back(), "1:STAT:QUES:VOLT:ENAB?");
    EXPECT_EQ(u.questionable, 6);
    EXPECT_EQ(u.voltage, -1);
    EXPECT_EQ(u.calibration, -1);
}

TEST_F(SimTest, AggregatesStoreEnablesByArgumentOrder) {
    int h = open("SIM VQ7312 VXI");
    EXPECT_EQ(vqscopeM_event_status_enable(h, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10), 0);
    const auto &r = vqscopesim_var_status_state;
    // The ten values went in by position, so each field must hold the position of its own
    // argument. Checking the record directly keeps a matching mix-up in the query, tested next,
    // from hiding one in the setter.
    EXPECT_EQ(r.status_enable, 1);
    EXPECT_EQ(r.frequency_enable, 2);
    EXPECT_EQ(r.test_enable, 3);
    EXPECT_EQ(r.operation_enable, 4);
    EXPECT_EQ(r.standard_enable, 5);
    EXPECT_EQ(r.questionable_enable, 6);
    EXPECT_EQ(r.voltage_enable, 7);
    EXPECT_EQ(r.calibration_enable, 8);
    EXPECT_EQ(r.digitizer1_enable, 9);
    EXPECT_EQ(r.digitizer2_enable, 10);
    Ten t;
    EXPECT_EQ(read_enables(h, t), 0);
    expect_positions(t);
    Ten s;
    EXPECT_EQ(read_status(h, 1, s), 0);
    // All ten enables are non-zero at this point and the outputs started at -1, so zero means that
    // each output was written and that none came from an enable field.
    for (int v : {s.status_byte, s.frequency, s.test, s.operation, s.standard, s.questionable, s.voltage,
                  s.calibration, s.digitizer1, s.digitizer2})
        EXPECT_EQ(v, 0);
}

// ---- preset, clear, operation-complete enable ----

TEST_F(HardwareTest, PresetClearAndOperationCompleteEnable) {
    relax_exchange("the faults and results are checked, not every command sent");
    int h = open(0x12000102);
    EXPECT_EQ(vqscopeM_status_preset(h), 0);
    EXPECT_EQ(vqscopeM_clear_status(h), 0);
    EXPECT_EQ(vqscopeM_enable_operation_complete(h), 0);
    // Preset goes out as an ordinary command with flag 0, the other two as raw writes. The trace
    // shows the newline as a backslash and an n, but the count is of real bytes: *CLS and its
    // newline make 5.
    EXPECT_EQ(trace(h), "0:STAT:PRES | raw *CLS\\n/5 | raw *OPC\\n/5");
    vqlinkctl_fail_matching(h, "*CLS", -54);
    EXPECT_EQ(vqscopeM_clear_status(h), -54);
}

TEST_F(SimTest, PresetClearAndOperationCompleteEnableChangeNothingSimulated) {
    int h = open("SIM VQ7312 VXI");
    // Gives the record non-zero contents first, so that a call which reset the enables would
    // change it.
    EXPECT_EQ(vqscopeM_event_status_enable(h, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10), 0);
    // This has to be a copy and not a reference, or the comparison at the end would compare the
    // record with itself.
    const vqscopesim_status_record before = vqscopesim_var_status_state;
    EXPECT_EQ(vqscopeM_status_preset(h), 0);
    EXPECT_EQ(vqscopeM_clear_status(h), 0);
    EXPECT_EQ(vqscopeM_enable_operation_complete(h), 0);
    // Compares the record as a whole, so a field added to it later is covered without a change
    // here.
    EXPECT_EQ(std::memcmp(&before, &vqscopesim_var_status_state, sizeof before), 0);
}

}  // namespace
