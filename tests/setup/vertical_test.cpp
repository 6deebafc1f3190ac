// Input front end: commands and replies of every single setting, the two ways of naming a
// channel, coupling with the high-pass variant, the fixed-front-end models, and the vertical
// aggregate's safe order.
#include <cmath>
#include <string>
#include <vector>

#include "support/standin.hpp"

namespace {

using Strings = std::vector<std::string>;
using vqtest::Row;

constexpr uint32_t kPlain = 0x12000201;     // an ordinary four-setting front end
constexpr uint32_t kHighPass = 0x12000102;  // AC coupling with a switchable high-pass filter
// On these models the range, impedance, filter and coupling setters return 0 without sending
// anything, while offset, position, protection and attenuation are still sent and queries still go
// out.
constexpr uint32_t kFixedModels[] = {0x12010201, 0x12010202, 0x12010204};

// ---- setters: one row per function -----------------------------------------------------

const Row kSetters[] = {
    {"range", [](int h) { return vqscopeM_single_input_range(h, 5, 0.5); }, "0:VOLT2:RANG:PTP 0.5"},
    {"offset", [](int h) { return vqscopeM_single_input_offset(h, 3, -0.25); }, "0:VOLT4:RANG:OFFS -0.25"},
    {"position", [](int h) { return vqscopeM_input_position(h, 8, 0.75); }, "0:VOLT1:RANG:POS 0.75"},
    {"protection", [](int h) { return vqscopeM_input_protection_state(h, 2, 1); }, "0:VOLT3:PROT 1"},
    {"impedance", [](int h) { return vqscopeM_single_input_impedance(h, 1, 1e6); }, "0:INP2:IMP 1e+06"},
    {"filter", [](int h) { return vqscopeM_single_input_filter(h, 10, 1); }, "0:REF3:FILT 1"},
    {"attenuation", [](int h) { return vqscopeM_single_input_attenuation(h, 0, 10.0); }, "0:INP1:ATT 10"},
    {"coupling", [](int h) { return vqscopeM_single_input_coupling(h, 1, 1); }, "0:INP2:COUP DC"},
};

// In the expected strings the prefix "0:" marks a command and "1:" a query that waits for a reply.
// Tests that compare sent(h) see the bare text, and those using sent_with_flags(h) see the prefix
// too.
class VerticalHardware : public vqtest::HardwareTest {};

// The rows use different channel indices on purpose, so both naming schemes are exercised: index 5
// gives "VOLT2" for the range, while index 10 gives "REF3" for the filter.
TEST_F(VerticalHardware, EverySetterSendsItsCommand) {
    int h = open(kPlain);
    run_rows(h, kSetters);
}

// The status is an arbitrary value, so a setter that replaced the send error with a code of its
// own would be noticed.
TEST_F(VerticalHardware, EverySetterReturnsTheSendFailureUnchanged) {
    int h = open(kPlain);
    expect_send_failures_passed_on(h, kSetters, -1234);
}

// ---- queries: one row per function ------------------------------------------------------

constexpr double kUntouched = -7.0;

// Gives an int-output query the same (h, out) signature as the lambdas in kQueries. The channel is
// a template argument because that signature has no room for it.
template <int (*F)(int, int, int *), int Channel>
int int_query(int h, double *out) {
    // Start from the caller's value, so that a query which fails without writing hands the same
    // number back. A marker such as -7.0 becomes -7 and returns as -7.0, which works only for
    // whole numbers in int range.
    int value = static_cast<int>(*out);
    int status = F(h, Channel, &value);
    *out = value;
    return status;
}

// After the expected query come the reply text and the value it must turn into. They differ for
// coupling, which is scanned as a word and then mapped: "DC" becomes 1 and "AC" becomes 0. The
// last field is the scan format.
const Row kQueries[] = {
    {"range", [](int h, double *v) { return vqscopeM_single_input_range_query(h, 5, v); },
     "1:VOLT2:RANG:PTP?", "0.4", "0.4", 0, "%lg"},
    {"offset", [](int h, double *v) { return vqscopeM_single_input_offset_query(h, 7, v); },
     "1:VOLT4:RANG:OFFS?", "-1.5", "-1.5", 0, "%lg"},
    {"position", [](int h, double *v) { return vqscopeM_input_position_query(h, 40, v); },
     "1:VOLT1:RANG:POS?", "0.25", "0.25", 0, "%lg"},
    {"protection", int_query<vqscopeM_input_protection_state_query, 11>, "1:VOLT4:PROT?", "1", "1", 0, "%d"},
    {"impedance", [](int h, double *v) { return vqscopeM_single_input_impedance_query(h, 0, v); },
     "1:INP1:IMP?", "1e6", "1e6", 0, "%lg"},
    {"filter", int_query<vqscopeM_single_input_filter_query, 4>, "1:CALC1:FILT?", "1", "1", 0, "%d"},
    {"attenuation", [](int h, double *v) { return vqscopeM_single_input_attenuation_query(h, 9, v); },
     "1:REF2:ATT?", "100", "100", 0, "%lg"},
    {"coupling DC", int_query<vqscopeM_single_input_coupling_query, 2>, "1:INP3:COUP?", "DC", "1", 0, "%255s"},
    {"coupling AC", int_query<vqscopeM_single_input_coupling_query, 3>, "1:INP4:COUP?", "AC", "0", 0, "%255s"},
};

TEST_F(VerticalHardware, EveryQueryAsksAndReadsItsReply) {
    run_rows(open(kPlain), kQueries);
}

// For the int rows this relies on int_query copying the initial value in and back out again;
// otherwise an untouched output could not be recognised.
TEST_F(VerticalHardware, AFailedQueryLeavesTheOutputAlone) {
    expect_failures_leave_outputs(open(kPlain), kQueries);
}

// ---- the two ways of naming a channel -----------------------------------------------------

TEST_F(VerticalHardware, InputNumberFunctionsNeverFailOnTheIndex) {
    int h = open(kPlain);
    struct Case {
        int channel;
        int input;
    };
    // Indices 0 to 11 map to index % 4 + 1, so 9 gives input 2. Anything outside that range falls
    // back to input 1. For -1 the formula alone would give 0, since -1 % 4 is -1 in C++. The
    // smallest int is written as a subtraction because 2147483648 does not fit in an int.
    const Case cases[] = {{0, 1}, {4, 1}, {8, 1}, {1, 2}, {5, 2}, {9, 2}, {2, 3}, {6, 3},
                          {10, 3}, {3, 4}, {7, 4}, {11, 4}, {12, 1}, {40, 1}, {-1, 1}, {-2147483647 - 1, 1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.channel);
        // One session serves all cases, so the log has to be emptied for the comparison at the end
        // to see this case only.
        clear_log(h);
        std::string n = std::to_string(c.input);
        double value = 0;
        int state = 0;
        // The replies are queued before any call. The setters consume none of them, so they go in
        // order to the range, offset, position and protection queries.
        reply(h, "1");
        reply(h, "2");
        reply(h, "3");
        reply(h, "0");
        EXPECT_EQ(vqscopeM_single_input_range(h, c.channel, 2.0), 0);
        EXPECT_EQ(vqscopeM_single_input_offset(h, c.channel, 0.5), 0);
        EXPECT_EQ(vqscopeM_input_position(h, c.channel, 0.1), 0);
        EXPECT_EQ(vqscopeM_input_protection_state(h, c.channel, 0), 0);
        EXPECT_EQ(vqscopeM_single_input_range_query(h, c.channel, &value), 0);
        EXPECT_EQ(vqscopeM_single_input_offset_query(h, c.channel, &value), 0);
        EXPECT_EQ(vqscopeM_input_position_query(h, c.channel, &value), 0);
        EXPECT_EQ(vqscopeM_input_protection_state_query(h, c.channel, &state), 0);
        EXPECT_EQ(sent(h), (Strings{"VOLT" + n + ":RANG:PTP 2", "VOLT" + n + ":RANG:OFFS 0.5",
                                    "VOLT" + n + ":RANG:POS 0.1", "VOLT" + n + ":PROT 0",
                                    "VOLT" + n + ":RANG:PTP?", "VOLT" + n + ":RANG:OFFS?",
                                    "VOLT" + n + ":RANG:POS?", "VOLT" + n + ":PROT?"}));
    }
}

// Every keyword function, called with one channel index.
int keyword_calls(int h, int channel, std::vector<int> &statuses, double *d, int *i) {
    // The elements of a braced list are evaluated from left to right, so the calls run in the
    // order written. The expected command lists and queued replies of the callers depend on that.
    // Two queries share d and two share i, so after success these hold the attenuation and the
    // coupling.
    statuses = {vqscopeM_single_input_impedance(h, channel, 50),
                vqscopeM_single_input_impedance_query(h, channel, d),
                vqscopeM_single_input_filter(h, channel, 1),
                vqscopeM_single_input_filter_query(h, channel, i),
                vqscopeM_single_input_attenuation(h, channel, 1),
                vqscopeM_single_input_attenuation_query(h, channel, d),
                vqscopeM_single_input_coupling(h, channel, 2),
                vqscopeM_single_input_coupling_query(h, channel, i)};
    return static_cast<int>(statuses.size());
}

// Unlike the input number functions, these need a keyword for the channel, and only 0 to 11 have
// one. Index 40, which the range setter accepts as input 1, is refused here with -220.
TEST_F(VerticalHardware, KeywordFunctionsRefuseAnIndexWithoutAName) {
    int h = open(kHighPass);
    for (int channel : {12, 40, -1, -2147483647 - 1}) {
        SCOPED_TRACE(channel);
        std::vector<int> statuses;
        double d = kUntouched;
        int i = -7;
        keyword_calls(h, channel, statuses, &d, &i);
        // The expected vector takes its length from the result, so adding a call to keyword_calls
        // needs no change here.
        EXPECT_EQ(statuses, std::vector<int>(statuses.size(), -220));
        EXPECT_EQ(d, kUntouched);
        EXPECT_EQ(i, -7);
    }
    // The log is not cleared between indices, so this covers the calls for all four of them: the
    // refusal comes before any traffic.
    EXPECT_TRUE(ops(h).empty());
}

TEST_F(VerticalHardware, KeywordFunctionsNameEveryChannel) {
    int h = open(kPlain);
    // The position in this table is the channel index. The same index 4 that is "CALC1" here is
    // "VOLT1" for the range, offset, position and protection functions.
    const char *names[] = {"INP1", "INP2", "INP3", "INP4", "CALC1", "CALC2",
                           "CALC3", "CALC4", "REF1", "REF2", "REF3", "REF4"};
    for (int channel = 0; channel < 12; ++channel) {
        SCOPED_TRACE(channel);
        clear_log(h);
        std::string k = names[channel];
        // One reply per query, in call order: impedance, filter, attenuation, coupling.
        replies(h, {"50", "1", "1", "AC"});
        std::vector<int> statuses;
        double d = 0;
        int i = 0;
        keyword_calls(h, channel, statuses, &d, &i);
        EXPECT_EQ(statuses, std::vector<int>(statuses.size(), 0));
        // Coupling 2 was requested, but the plain model has no high-pass command, so it ends as a
        // single "COUP AC".
        EXPECT_EQ(sent(h), (Strings{k + ":IMP 50", k + ":IMP?", k + ":FILT 1", k + ":FILT?", k + ":ATT 1",
                                    k + ":ATT?", k + ":COUP AC", k + ":COUP?"}));
    }
}

// ---- coupling ---------------------------------------------------------------------------

TEST_F(VerticalHardware, CouplingSetterPerModel) {
    struct Case {
        uint32_t model;
        int coupling;
        Strings commands;
    };
    // Only 1 selects DC; every other value tried gives AC. On the high-pass model AC is followed
    // by an explicit filter state, which is 1 for coupling 2 alone. Sending the 0 matters, since a
    // filter switched on earlier would otherwise stay on. With DC the filter state is not sent.
    const Case cases[] = {
        {kPlain, 0, {"INP1:COUP AC"}},
        {kPlain, 1, {"INP1:COUP DC"}},
        {kPlain, 2, {"INP1:COUP AC"}},
        {kPlain, 7, {"INP1:COUP AC"}},
        {kHighPass, 0, {"INP1:COUP AC", "INP1:FILT:HPAS 0"}},
        {kHighPass, 1, {"INP1:COUP DC"}},
        {kHighPass, 2, {"INP1:COUP AC", "INP1:FILT:HPAS 1"}},
        {kHighPass, 7, {"INP1:COUP AC", "INP1:FILT:HPAS 0"}},
        {kHighPass, -1, {"INP1:COUP AC", "INP1:FILT:HPAS 0"}},
        {0x12345678, 2, {"INP1:COUP AC"}},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << std::hex << c.model << " coupling " << std::dec << c.coupling);
        // Each case opens its own resource name, and its log is expected to hold just the commands
        // of that case, so no clear_log is needed.
        int h = open(c.model, "PXI0::" + std::to_string(n++) + "::INSTR");
        EXPECT_EQ(vqscopeM_single_input_coupling(h, 0, c.coupling), 0);
        EXPECT_EQ(sent(h), c.commands);
    }
}

TEST_F(VerticalHardware, HighPassSetterStopsAtAFailedCouplingAndReportsTheSecondCommand) {
    int h = open(kHighPass);
    // A command that fails is still logged, which is why "COUP AC" appears below although it
    // returned -31. The missing second command shows that the setter stopped.
    vqlinkctl_fail_matching(h, ":COUP", -31);
    EXPECT_EQ(vqscopeM_single_input_coupling(h, 3, 2), -31);
    EXPECT_EQ(sent(h), Strings{"INP4:COUP AC"});

    clear_log(h);
    // This takes the place of the ":COUP" rule, so the coupling command now succeeds and the
    // failure comes from the high-pass command.
    vqlinkctl_fail_matching(h, ":HPAS", -32);
    EXPECT_EQ(vqscopeM_single_input_coupling(h, 3, 2), -32);
    EXPECT_EQ(sent(h), (Strings{"INP4:COUP AC", "INP4:FILT:HPAS 1"}));
}

TEST_F(VerticalHardware, CouplingQueryPerModel) {
    struct Case {
        uint32_t model;
        Strings replies;
        int expected;
        Strings queries;
    };
    // On the high-pass model "AC" alone is ambiguous, so a second query decides between 0 and 2.
    // Only the answer 1 gives 2; another number such as 5 counts as filter off. "DC" settles the
    // result without a second query.
    const Case cases[] = {
        {kPlain, {"DC"}, 1, {"INP1:COUP?"}},
        {kPlain, {"AC"}, 0, {"INP1:COUP?"}},
        {kHighPass, {"DC"}, 1, {"INP1:COUP?"}},
        {kHighPass, {"AC", "1"}, 2, {"INP1:COUP?", "INP1:FILT:HPAS?"}},
        {kHighPass, {"AC", "0"}, 0, {"INP1:COUP?", "INP1:FILT:HPAS?"}},
        {kHighPass, {"AC", "5"}, 0, {"INP1:COUP?", "INP1:FILT:HPAS?"}},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << std::hex << c.model << " " << c.replies[0]);
        int h = open(c.model, "PXI0::" + std::to_string(n++) + "::INSTR");
        replies(h, c.replies);
        int coupling = -7;
        EXPECT_EQ(vqscopeM_single_input_coupling_query(h, 0, &coupling), 0);
        EXPECT_EQ(coupling, c.expected);
        EXPECT_EQ(sent(h), c.queries);
        // Every queued reply must have been consumed; one left over would be read by the next
        // query and shift all later results.
        EXPECT_EQ(pending(h), 0u);
    }
}

TEST_F(VerticalHardware, CouplingQueryMatchesOnlyWholeKeywords) {
    int h = open(kHighPass);
    // The list holds wrong case, a keyword with text after it, a bare prefix and a different word.
    // A comparison that ignored case or looked only at the first letters would accept some of
    // them.
    for (const char *text : {"ac", "dc", "ACDC", "A", "GND", "DC1"}) {
        SCOPED_TRACE(text);
        clear_log(h);
        reply(h, text);
        int coupling = -7;
        // An unknown word is an error of its own, -902, and the output keeps its old value instead
        // of defaulting to AC.
        EXPECT_EQ(vqscopeM_single_input_coupling_query(h, 0, &coupling), -902);
        EXPECT_EQ(coupling, -7);
        EXPECT_EQ(sent(h), Strings{"INP1:COUP?"}) << "no high-pass query after an unknown reply";
    }
}

TEST_F(VerticalHardware, HighPassQueryFailureLeavesTheCouplingAlone) {
    relax_exchange("the faults and results are checked, not every command sent");
    int h = open(kHighPass);
    // The first reply is valid, so the query already knows the coupling is AC when the second
    // exchange fails. The output must still stay at -7: it is written only once both answers are
    // in.
    reply(h, "AC");
    vqlinkctl_fail_matching(h, "HPAS?", -41);
    int coupling = -7;
    EXPECT_EQ(vqscopeM_single_input_coupling_query(h, 0, &coupling), -41);
    EXPECT_EQ(coupling, -7);

    // A null text removes the failure rule, so the next attempt gets as far as reading its second
    // reply.
    vqlinkctl_fail_matching(h, nullptr, 0);
    reply(h, "AC");
    reply(h, "x");  // not a number
    // Only the sign is checked, so the exact status for an unreadable number is left open.
    EXPECT_LT(vqscopeM_single_input_coupling_query(h, 0, &coupling), 0);
    EXPECT_EQ(coupling, -7);
}

// ---- the fixed front-end models ----------------------------------------------------------

TEST_F(VerticalHardware, FixedFrontEndModelsSendOnlyWhatTheyCanChange) {
    int n = 0;
    for (uint32_t model : kFixedModels) {
        SCOPED_TRACE(::testing::Message() << std::hex << model);
        int h = open(model, "PXI0::" + std::to_string(n++) + "::INSTR");
        // These settings cannot be changed on the fixed models, and the setters report success so
        // that callers need no special case. The empty ops(h) below confirms that there was no
        // traffic.
        EXPECT_EQ(vqscopeM_single_input_range(h, 0, 1.0), 0);
        EXPECT_EQ(vqscopeM_single_input_impedance(h, 0, 50), 0);
        EXPECT_EQ(vqscopeM_single_input_filter(h, 0, 1), 0);
        for (int coupling : {0, 1, 2}) EXPECT_EQ(vqscopeM_single_input_coupling(h, 0, coupling), 0);
        EXPECT_TRUE(ops(h).empty());
        // The channel is still checked where a keyword is needed.
        EXPECT_EQ(vqscopeM_single_input_impedance(h, 12, 50), -220);
        EXPECT_EQ(vqscopeM_single_input_filter(h, -1, 1), -220);
        EXPECT_EQ(vqscopeM_single_input_coupling(h, 40, 1), -220);

        EXPECT_EQ(vqscopeM_single_input_offset(h, 1, 0.5), 0);
        EXPECT_EQ(vqscopeM_input_position(h, 1, 0.5), 0);
        EXPECT_EQ(vqscopeM_input_protection_state(h, 1, 1), 0);
        EXPECT_EQ(vqscopeM_single_input_attenuation(h, 1, 10), 0);
        // Queries are not suppressed on these models. The replies answer range, impedance, filter
        // and coupling in that order.
        replies(h, {"2", "1e6", "0", "DC"});
        double d = 0;
        int i = 0;
        EXPECT_EQ(vqscopeM_single_input_range_query(h, 1, &d), 0);
        EXPECT_EQ(vqscopeM_single_input_impedance_query(h, 1, &d), 0);
        EXPECT_EQ(vqscopeM_single_input_filter_query(h, 1, &i), 0);
        EXPECT_EQ(vqscopeM_single_input_coupling_query(h, 1, &i), 0);
        // Filter and coupling share i, so the 1 comes from the later "DC" and replaces the 0 read
        // for the filter.
        EXPECT_EQ(i, 1);
        // The list starts at the offset command, so neither the silent setters nor the calls
        // refused with -220 left anything in the log.
        EXPECT_EQ(sent(h), (Strings{"VOLT2:RANG:OFFS 0.5", "VOLT2:RANG:POS 0.5", "VOLT2:PROT 1", "INP2:ATT 10",
                                    "VOLT2:RANG:PTP?", "INP2:IMP?", "INP2:FILT?", "INP2:COUP?"}));
    }
}

// ---- the vertical aggregate and its query ----------------------------------------------------

// Present settings of INP2 as fixed answers, so the aggregate's reads can come in any number.
void present(int h, const char *impedance, const char *coupling = "DC") {
    vqlinkctl_set_answer(h, "VOLT2:RANG:PTP?", "0.4");
    vqlinkctl_set_answer(h, "VOLT2:RANG:OFFS?", "0.1");
    vqlinkctl_set_answer(h, "INP2:COUP?", coupling);
    vqlinkctl_set_answer(h, "INP2:IMP?", impedance);
    vqlinkctl_set_answer(h, "INP2:ATT?", "1");
    vqlinkctl_set_answer(h, "INP2:FILT?", "0");
    // Asked only when the coupling reads "AC" on the high-pass model; the other tests never reach
    // it.
    vqlinkctl_set_answer(h, "INP2:FILT:HPAS?", "0");
}

// The reads vqscopeM_vertical makes after setting the attenuation and before its other changes.
// They fit a plain model or a "DC" coupling; "AC" on the high-pass model adds "FILT:HPAS?" after
// "COUP?".
const Strings kReads = {"1:VOLT2:RANG:PTP?", "1:VOLT2:RANG:OFFS?", "1:INP2:COUP?",
                        "1:INP2:IMP?",       "1:INP2:ATT?",        "1:INP2:FILT?"};

Strings concat(std::initializer_list<Strings> parts) {
    Strings all;
    for (const Strings &p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

TEST_F(VerticalHardware, VerticalKeepsTheRangeWhenTheImpedanceStays) {
    int h = open(kPlain);
    present(h, "50");
    // The arguments after the channel are range, offset, coupling, impedance, filter and
    // attenuation. The commands go out in another order: attenuation first, then the reads, then
    // the offset at 0, impedance, range, final offset, coupling and filter.
    EXPECT_EQ(vqscopeM_vertical(h, 1, 2.0, -0.5, 1, 50.0, 1, 10.0), 0);
    EXPECT_EQ(sent_with_flags(h),
              concat({{"0:INP2:ATT 10"}, kReads,
                      {"0:VOLT2:RANG:OFFS 0", "0:INP2:IMP 50", "0:VOLT2:RANG:PTP 2", "0:VOLT2:RANG:OFFS -0.5",
                       "0:INP2:COUP DC", "0:INP2:FILT 1"}}));
}

TEST_F(VerticalHardware, VerticalGoesThroughTheSafeRangeWhenTheImpedanceChanges) {
    // When the impedance changes, the offset goes to 0 and the range to 10 before the impedance is
    // switched. The requested range and offset follow only afterwards, so the small 0.05 range is
    // never active during the switch.
    const Strings kChanged = {"0:VOLT2:RANG:OFFS 0", "0:VOLT2:RANG:PTP 10", "0:INP2:IMP 1e+06",
                              "0:VOLT2:RANG:PTP 0.05", "0:VOLT2:RANG:OFFS 0.02", "0:INP2:COUP AC",
                              "0:INP2:FILT 0"};
    int n = 0;
    // The requested impedance is 1e6, so 50 and 75 differ from it. "nan" compares unequal to every
    // number and therefore takes the careful path as well.
    for (const char *was : {"50", "75", "nan"}) {
        SCOPED_TRACE(was);
        int h = open(kPlain, "PXI0::" + std::to_string(n++) + "::INSTR");
        present(h, was);
        EXPECT_EQ(vqscopeM_vertical(h, 1, 0.05, 0.02, 0, 1e6, 0, 1.0), 0);
        EXPECT_EQ(sent_with_flags(h), concat({{"0:INP2:ATT 1"}, kReads, kChanged}));
    }
    // A requested impedance that is not a number counts as a change too.
    int h = open(kPlain, "PXI0::99::INSTR");
    present(h, "50");
    EXPECT_EQ(vqscopeM_vertical(h, 1, 1.0, 0.0, 1, std::nan(""), 0, 1.0), 0);
    Strings s = sent(h);
    // Guards the indexing below. Entry 0 is the attenuation and 1 to 6 are the reads, so 7 and 8
    // are the first two commands of the change sequence.
    ASSERT_GE(s.size(), 9u);
    EXPECT_EQ(s[7], "VOLT2:RANG:OFFS 0");
    EXPECT_EQ(s[8], "VOLT2:RANG:PTP 10");
}

TEST_F(VerticalHardware, VerticalOnTheHighPassModelSwitchesTheFilterInOrder) {
    int h = open(kHighPass);
    present(h, "50", "AC");
    EXPECT_EQ(vqscopeM_vertical(h, 1, 2.0, 0.0, 2, 50.0, 0, 1.0), 0);
    Strings s = sent(h);
    // The coupling query reads the high-pass state after "AC".
    ASSERT_EQ(s.size(), 15u);
    // The attenuation is entry 0 and the range, offset and coupling reads are 1 to 3, so the extra
    // read is entry 4. The total of 15 is one attenuation, seven reads and seven commands, two of
    // which set the coupling.
    EXPECT_EQ(s[4], "INP2:FILT:HPAS?");
    // The "OFFS 0" here is the requested offset of 0.0, not the earlier zeroing step. The
    // high-pass state follows its coupling command, and the ordinary filter comes last.
    EXPECT_EQ(Strings(s.end() - 4, s.end()),
              (Strings{"VOLT2:RANG:OFFS 0", "INP2:COUP AC", "INP2:FILT:HPAS 1", "INP2:FILT 0"}));
}

TEST_F(VerticalHardware, VerticalStopsAtTheFirstFailureAndLeavesTheSafeSettings) {
    struct Case {
        const char *fail;  // a send containing this text fails with -60
        size_t commands;   // sends made, the failed one included
    };
    // The counts follow from one attenuation, six reads and seven commands, 14 in all. "OFFS 0" is
    // also contained in "OFFS 0.02", but the zeroing step comes first and stops the run at 8. The
    // texts with a value after the keyword do not match the query of the same setting.
    const Case cases[] = {
        {":ATT 1", 1},            // step 1: nothing else is sent
        {"COUP?", 4},             // step 2: the reads stop at the coupling
        {"OFFS 0", 8},            // step 3
        {"PTP 10", 9},            // step 4
        {":IMP 1", 10},           // step 5: offset 0 and range 10 stay applied
        {"PTP 0.05", 11},         // step 6
        {"OFFS 0.02", 12},        // step 7
        {"COUP AC", 13},          // step 8
        {"FILT 0", 14},           // step 9: its status is the result
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fail);
        int h = open(kPlain, "PXI0::" + std::to_string(n++) + "::INSTR");
        present(h, "50");
        vqlinkctl_fail_matching(h, c.fail, -60);
        EXPECT_EQ(vqscopeM_vertical(h, 1, 0.05, 0.02, 0, 1e6, 0, 1.0), -60);
        Strings s = sent(h);
        EXPECT_EQ(s.size(), c.commands);
        ASSERT_FALSE(s.empty());
        // The failed send must be the last entry: nothing is sent afterwards to restore the
        // earlier settings, so whatever was applied before the failure remains.
        EXPECT_NE(s.back().find(c.fail), std::string::npos) << s.back();
    }
}

TEST_F(VerticalHardware, VerticalStopsWhenThePresentCouplingIsUnknown) {
    int h = open(kPlain);
    present(h, "50", "GND");
    // The attenuation has already been sent when the reads begin, so it stays changed. No other
    // setting is touched, because all reads must succeed before the next command.
    EXPECT_EQ(vqscopeM_vertical(h, 1, 2.0, 0.0, 1, 50.0, 0, 1.0), -902);
    EXPECT_EQ(sent(h), (Strings{"INP2:ATT 1", "VOLT2:RANG:PTP?", "VOLT2:RANG:OFFS?", "INP2:COUP?"}));
}

TEST_F(VerticalHardware, VerticalQueryReadsInOrderAndStopsEarly) {
    int h = open(kHighPass);
    // Replies follow the order of the reads, not of the parameters: the "1" after "AC" answers the
    // high-pass query, and the attenuation "10" comes before the filter "1".
    replies(h, {"0.4", "0.1", "AC", "1", "50", "10", "1"});
    double range = 0, offset = 0, impedance = 0, attenuation = 0;
    int coupling = 0, filter = 0;
    EXPECT_EQ(vqscopeM_vertical_query(h, 2, &range, &offset, &coupling, &impedance, &filter, &attenuation), 0);
    EXPECT_EQ(sent(h), (Strings{"VOLT3:RANG:PTP?", "VOLT3:RANG:OFFS?", "INP3:COUP?", "INP3:FILT:HPAS?",
                                "INP3:IMP?", "INP3:ATT?", "INP3:FILT?"}));
    EXPECT_EQ(range, 0.4);
    EXPECT_EQ(offset, 0.1);
    EXPECT_EQ(coupling, 2);
    EXPECT_EQ(impedance, 50);
    EXPECT_EQ(attenuation, 10);
    EXPECT_EQ(filter, 1);

    // A failing impedance read leaves it and everything after it untouched.
    clear_log(h);
    // "DC" needs no high-pass query, so three replies carry the run up to the impedance, where the
    // failure rule takes over.
    replies(h, {"0.8", "0.2", "DC"});
    vqlinkctl_fail_matching(h, "IMP?", -70);
    EXPECT_EQ(vqscopeM_vertical_query(h, 2, &range, &offset, &coupling, &impedance, &filter, &attenuation), -70);
    EXPECT_EQ(range, 0.8);
    EXPECT_EQ(offset, 0.2);
    // Each output is written as soon as its own read succeeds. After a failure the caller
    // therefore holds a mix: new range, offset and coupling beside the old impedance, attenuation
    // and filter.
    EXPECT_EQ(coupling, 1);
    EXPECT_EQ(impedance, 50);
    EXPECT_EQ(attenuation, 10);
    EXPECT_EQ(filter, 1);
    EXPECT_EQ(sent(h).back(), "INP3:IMP?");
}

// ---- the same functions on a simulated instrument ------------------------------------------

class VerticalSimulated : public vqtest::SimTest {};

// On hardware index 5 is reduced to input 2, but a simulated session stores the value under index
// 5 itself. Entry 1, which belongs to input 2, has to keep its 10.0.
TEST_F(VerticalSimulated, TwinsReceiveTheChannelIndexAsPassed) {
    int h = open("SIM VQ7312 VXI");
    ASSERT_EQ(vqscopeM_single_input_range(h, 5, 2.0), 0);
    EXPECT_EQ(vqscopesim_channel_preamble[5].range, 2.0) << "the index, not its input number";
    EXPECT_EQ(vqscopesim_channel_preamble[1].range, 10.0);
    double value = kUntouched;
    EXPECT_EQ(vqscopeM_single_input_range_query(h, 5, &value), 1) << "calc channel: no input";
    EXPECT_EQ(value, kUntouched);
    // There is no fallback to input 1 in simulation: index 40 is refused with the positive status
    // 1, whereas the same calls on hardware return 0.
    EXPECT_EQ(vqscopeM_single_input_range(h, 40, 3.0), 1);
    EXPECT_EQ(vqscopeM_single_input_offset(h, 40, 3.0), 1);
    EXPECT_EQ(vqscopeM_input_position(h, 40, 0.2), 1);
    EXPECT_EQ(vqscopeM_input_protection_state(h, 40, 1), 1);
}

TEST_F(VerticalSimulated, KeywordFunctionsRefuseBeforeTheTwin) {
    int h = open("SIM VQ7311 VXI");  // two inputs
    std::vector<int> statuses;
    double d = kUntouched;
    int i = -7;
    // Index 12 has no keyword, so the shared check answers -220 for setters and queries alike,
    // just as it does on hardware.
    keyword_calls(h, 12, statuses, &d, &i);
    EXPECT_EQ(statuses, std::vector<int>(statuses.size(), -220));
    // A named channel the model lacks goes to the twin, which refuses it itself.
    keyword_calls(h, 3, statuses, &d, &i);
    // Index 3 has the name "INP4" and passes the keyword check. The alternation follows the call
    // order in keyword_calls: the twin refuses a setter with -1 and a query with 1.
    EXPECT_EQ(statuses, (std::vector<int>{-1, 1, -1, 1, -1, 1, -1, 1}));
    EXPECT_EQ(d, kUntouched);
    EXPECT_EQ(i, -7);
}

TEST_F(VerticalSimulated, VerticalAppliesEverySettingAndReadsItBack) {
    int h = open("SIM VQ7312 VXI");
    // Coupling 2 is used because it must come back as 2 rather than as plain AC, which shows that
    // the high-pass state is kept too.
    ASSERT_EQ(vqscopeM_vertical(h, 2, 0.8, -0.1, 2, 1e6, 1, 10.0), 0);
    double range = 0, offset = 0, impedance = 0, attenuation = 0;
    int coupling = 0, filter = 0;
    ASSERT_EQ(vqscopeM_vertical_query(h, 2, &range, &offset, &coupling, &impedance, &filter, &attenuation), 0);
    EXPECT_EQ(range, 0.8);
    EXPECT_EQ(offset, -0.1);
    EXPECT_EQ(coupling, 2);
    EXPECT_EQ(impedance, 1e6);
    EXPECT_EQ(filter, 1);
    EXPECT_EQ(attenuation, 10.0);
    // The neighbouring input is untouched.
    EXPECT_EQ(vqscopesim_input_channel[3].impedance, 50.0);
    EXPECT_EQ(vqscopesim_channel_preamble[3].range, 10.0);
}

TEST_F(VerticalSimulated, VerticalStopsAtARefusedAttenuation) {
    int h = open("SIM VQ7311 VXI");
    // The model has two inputs, so index 3 is refused. The attenuation is the first step, so its
    // -1 becomes the result and the requested range and offset are never stored.
    EXPECT_EQ(vqscopeM_vertical(h, 3, 0.8, -0.1, 0, 1e6, 1, 10.0), -1);
    EXPECT_EQ(vqscopesim_channel_preamble[3].offset, 0.0);
    EXPECT_EQ(vqscopesim_channel_preamble[3].range, 10.0);
}

}  // namespace
