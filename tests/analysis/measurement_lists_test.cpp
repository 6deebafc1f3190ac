// Measurement lists: list and entry mappings, entries and their two conversions, the entry
// reply, and the reports with and without status words.
#include <climits>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "support/standin.hpp"

namespace {

using vqtest::HardwareTest;
using vqtest::SimTest;
using Texts = std::vector<std::string>;

constexpr uint32_t kModel = 0x12010201;

TEST_F(HardwareTest, ListIndexesMapToListNumbersAndNeverFail) {
    struct Case {
        int list;
        const char *number;
    };
    // Indexes 0 to 3 give lists 1 to 4. Anything else, negative or too large, falls back to list 1
    // without an error, so a wrong index acts on the first list.
    const Case cases[] = {{0, "1"}, {1, "2"}, {2, "3"}, {3, "4"}, {4, "1"}, {-1, "1"}, {INT_MIN, "1"}, {INT_MAX, "1"}};
    int h = open(kModel);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.list);
        // Each case compares the complete log with three commands, so those of the previous case
        // have to go first.
        clear_log(h);
        const std::string l = std::string("MEAS:LIST") + c.number;
        EXPECT_EQ(vqscopeM_measure_list_enable(h, c.list, 1), 0);
        EXPECT_EQ(vqscopeM_measure_list_clear(h, c.list), 0);
        EXPECT_EQ(vqscopeM_measure_list_measurement_clear(h, c.list, 0), 0);
        EXPECT_EQ(sent(h), (Texts{l + " 1", l + ":CLE", l + ":MEAS1:CLE"}));
    }
}

TEST_F(HardwareTest, EntryIndexesMapToEntryNumbersAndNeverFail) {
    struct Case {
        unsigned entry;
        const char *number;
    };
    // The index is unsigned, so a caller's -1 arrives as UINT_MAX and, like 8, ends up at entry 1.
    const Case cases[] = {{0, "1"}, {1, "2"}, {6, "7"}, {7, "8"}, {8, "1"}, {UINT_MAX, "1"}};
    int h = open(kModel);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.entry);
        clear_log(h);
        const std::string m = std::string("MEAS:LIST3:MEAS") + c.number;
        EXPECT_EQ(vqscopeM_measure_list_measurement(h, 2, c.entry, 1, 13), 0);
        EXPECT_EQ(vqscopeM_measure_list_measurement_clear(h, 2, c.entry), 0);
        // The query needs a reply with two known words to return 0. What it converts them to is
        // checked in a separate test.
        reply(h, "INP1,AC");
        int channel = -1, measurement = -1;
        EXPECT_EQ(vqscopeM_measure_list_measurement_query(h, 2, c.entry, &channel, &measurement), 0);
        EXPECT_EQ(sent_with_flags(h), (Texts{"0:" + m + " INP2,FREQ", "0:" + m + ":CLE", "1:" + m + "?"}));
    }
}

TEST_F(HardwareTest, ListSettingsAndTheStateQuery) {
    relax_exchange("replies are scripted past the step where the call must stop; the faults and results are checked, not every command sent");
    int h = open(kModel);
    EXPECT_EQ(vqscopeM_measure_list_enable(h, 3, 0), 0);
    EXPECT_EQ(vqscopeM_measure_list_measurement(h, 0, 7, 1, 40), 0);
    // Code 0 is a keyword too and is sent as NONE; channel 11 is the last one, REF4.
    EXPECT_EQ(vqscopeM_measure_list_measurement(h, 1, 0, 11, 0), 0);
    reply(h, "1");
    int state = -1;
    EXPECT_EQ(vqscopeM_measure_list_query(h, 1, &state), 0);
    EXPECT_EQ(state, 1);
    EXPECT_EQ(sent_with_flags(h), (Texts{"0:MEAS:LIST4 0", "0:MEAS:LIST1:MEAS8 INP2,MASK",
                                         "0:MEAS:LIST2:MEAS1 REF4,NONE", "1:MEAS:LIST2?"}));
    // Operation 2 counted from here is the receive of the next query. The scripted "0" differs
    // from the state 1 read before, so an output written in spite of the fault would show.
    vqlinkctl_fail_nth(h, 2, -44);
    reply(h, "0");
    EXPECT_EQ(vqscopeM_measure_list_query(h, 1, &state), -44);
    EXPECT_EQ(state, 1);
    vqlinkctl_fail_nth(h, 1, -45);
    EXPECT_EQ(vqscopeM_measure_list_enable(h, 0, 1), -45);
}

// A channel or code outside its table fails before anything else, on both kinds of handle.
struct BadEntry {
    int channel, measurement;
};
// The first two pairs have a channel just outside 0 to 11, the next two a code just outside 0 to
// 40, and the last is wrong in both.
const BadEntry kBadEntries[] = {{12, 13}, {-1, 13}, {0, 41}, {0, -1}, {99, 99}};

TEST_F(HardwareTest, ListMeasurementRejectsBadArgumentsBeforeSending) {
    int h = open(kModel);
    for (const BadEntry &c : kBadEntries)
        EXPECT_EQ(vqscopeM_measure_list_measurement(h, 0, 0, c.channel, c.measurement), VQSCOPE_ERROR_OUT_OF_RANGE);
    EXPECT_TRUE(ops(h).empty());
}

TEST_F(SimTest, ListMeasurementRejectsBadArgumentsBeforeTheSimulator) {
    int h = open();
    // A recognisable non-zero entry, so that a rejected call which overwrote or cleared it would
    // be caught.
    vqscopesim_measurement_lists[0][0] = {3, 3};
    for (const BadEntry &c : kBadEntries) {
        // The twin would refuse with 1; the conversions come first and give -220.
        EXPECT_EQ(vqscopeM_measure_list_measurement(h, 0, 0, c.channel, c.measurement), VQSCOPE_ERROR_OUT_OF_RANGE);
        EXPECT_EQ(vqscopesim_measurement_lists[0][0].channel, 3);
        EXPECT_EQ(vqscopesim_measurement_lists[0][0].measurement, 3);
    }
}

TEST_F(HardwareTest, EntryReplyIsConvertedChannelFirst) {
    relax_exchange("queries are left without a reply on purpose, to reach the time-out path; the faults and results are checked, not every command sent");
    struct Case {
        std::string reply;
        // Expected outputs after the call. -5 and -6 are the presets used below and mean that the
        // output was not written.
        int status, channel, measurement;
    };
    // Longer than the 255 bytes kept of a reply, so the cut falls inside the first word and the
    // ",FREQ" after it is lost.
    const std::string long_name(300, 'I');
    const Case cases[] = {
        {"CALC3,SDEV", 0, 6, 33},
        {"REF4,MASK", 0, 11, 40},
        {"INP1,NONE", 0, 0, 0},
        {"INPX,FREQ", VQSCOPE_ERROR_NO_KEYWORD, -5, -6},   // no channel: nothing written
        {"inp1,FREQ", VQSCOPE_ERROR_NO_KEYWORD, -5, -6},
        {"INP2,FREQX", VQSCOPE_ERROR_NO_KEYWORD, 1, -6},   // channel written, measurement not
        {"INP2,freq", VQSCOPE_ERROR_NO_KEYWORD, 1, -6},
        {"INP3", VQSCOPE_ERROR_NO_KEYWORD, 2, -6},         // no keyword field: an empty word
        {long_name + ",FREQ", VQSCOPE_ERROR_NO_KEYWORD, -5, -6},  // cut at 255 bytes
    };
    int h = open(kModel);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.reply.substr(0, 12));
        reply(h, c.reply);
        int channel = -5, measurement = -6;
        EXPECT_EQ(vqscopeM_measure_list_measurement_query(h, 1, 3, &channel, &measurement), c.status);
        EXPECT_EQ(channel, c.channel);
        // The channel is stored before the second word is looked up, so a failed call can still
        // have changed it: "INP2,FREQX" leaves channel 1 and an unwritten measurement. Callers
        // must go by the status and not by the outputs.
        EXPECT_EQ(measurement, c.measurement);
    }
    // No reply is left for the next query, which therefore times out; the one after it already
    // fails on its send. Neither may touch these presets.
    int channel = -5, measurement = -6;
    EXPECT_EQ(vqscopeM_measure_list_measurement_query(h, 1, 3, &channel, &measurement), VQLINK_ERR_TIMEOUT);
    vqlinkctl_fail_nth(h, 1, -46);
    EXPECT_EQ(vqscopeM_measure_list_measurement_query(h, 1, 3, &channel, &measurement), -46);
    EXPECT_EQ(channel, -5);
    EXPECT_EQ(measurement, -6);
}

// Records with a guard element after the eight of the interface.
struct Report {
    double values[9];
    uint16_t status[9];
    // Marks all nine elements, so a test can tell how far a report was filled and whether it ran
    // into the guard.
    Report() {
        for (double &v : values) v = -1;
        for (uint16_t &s : status) s = 7;
    }
};

TEST_F(HardwareTest, ReportsFillExactlyEightValuesAndEightWords) {
    int h = open(kModel);
    // One value more than the record takes: the 9 must be dropped and not stored in the guard
    // element.
    reply(h, "1,2,3,4,5,6,7,8,9");
    Report r;
    EXPECT_EQ(vqscopeM_measure_list_report(h, 2, r.values), 0);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(r.values[i], i + 1.0) << i;
    EXPECT_EQ(r.values[8], -1);

    // Eight values come first, then eight status words, then a surplus 9. 65535 is the largest
    // word and checks the full unsigned 16-bit range.
    reply(h, "0.5,1.5,2.5,3.5,4.5,5.5,6.5,7.5,0,1,2,2048,4,5,6,65535,9");
    Report s;
    EXPECT_EQ(vqscopeM_measure_list_report_status(h, 3, s.values, s.status), 0);
    const uint16_t words[8] = {0, 1, 2, 2048, 4, 5, 6, 65535};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(s.values[i], i + 0.5) << i;
        EXPECT_EQ(s.status[i], words[i]) << i;
    }
    EXPECT_EQ(s.values[8], -1);
    EXPECT_EQ(s.status[8], 7);
    // Both variants send the same request and differ only in how much of the reply they read.
    // Indexes 2 and 3 address lists 3 and 4.
    EXPECT_EQ(sent_with_flags(h), (Texts{"1:MEAS:LIST3:REP?", "1:MEAS:LIST4:REP?"}));
}

TEST_F(HardwareTest, AShortReportLeavesTheLaterElementsAndAFailedOneAll) {
    relax_exchange("the faults and results are checked, not every command sent");
    int h = open(kModel);
    reply(h, "1,2,3");
    Report r;
    // Three fields are enough for status 0, so the status does not tell how many elements were
    // filled. Callers who need to know must preset the array.
    EXPECT_EQ(vqscopeM_measure_list_report(h, 0, r.values), 0);
    EXPECT_EQ(r.values[2], 3);
    EXPECT_EQ(r.values[3], -1);

    // Ten fields fill the eight values first and leave 9 and 10 for the first two status words.
    reply(h, "1,2,3,4,5,6,7,8,9,10");
    Report s;
    EXPECT_EQ(vqscopeM_measure_list_report_status(h, 0, s.values, s.status), 0);
    EXPECT_EQ(s.values[7], 8);
    EXPECT_EQ(s.status[0], 9);
    EXPECT_EQ(s.status[1], 10);
    EXPECT_EQ(s.status[2], 7);

    Report t;
    vqlinkctl_fail_nth(h, 1, -47);
    EXPECT_EQ(vqscopeM_measure_list_report_status(h, 0, t.values, t.status), -47);
    // Here not even the first field converts, which gives a parse error, unlike the short reports
    // above.
    reply(h, "x");
    EXPECT_EQ(vqscopeM_measure_list_report(h, 0, t.values), VQLINK_ERR_PARSE);
    EXPECT_EQ(t.values[0], -1);
    EXPECT_EQ(t.status[0], 7);
}

// ---- the simulated instrument ---------------------------------------------------------------

TEST_F(SimTest, ListFunctionsPassTheIndexesToTheSimulatorUnchanged) {
    int h = open();
    // Hardware would address list 1 and entry 1; the simulator has no such list or entry.
    EXPECT_EQ(vqscopeM_measure_list_enable(h, 4, 1), 1);
    // Entries run from 0 to 7, so 8 is the first one refused; the channel and code are valid,
    // which leaves the index as the only cause.
    EXPECT_EQ(vqscopeM_measure_list_measurement(h, 0, 8, 1, 13), 1);
    EXPECT_EQ(vqscopeM_measure_list_measurement(h, -1, 0, 1, 13), 1);
    // List 0 and its first entry are where the hardware mapping would have put these calls, so
    // they must still be empty.
    EXPECT_EQ(vqscopesim_measurement_list_state[0], 0);
    EXPECT_EQ(vqscopesim_measurement_lists[0][0].measurement, 0);

    EXPECT_EQ(vqscopeM_measure_list_enable(h, 3, 1), 0);
    EXPECT_EQ(vqscopeM_measure_list_measurement(h, 3, 7, 6, 13), 0);
    EXPECT_EQ(vqscopesim_measurement_list_state[3], 1);
    EXPECT_EQ(vqscopesim_measurement_lists[3][7].channel, 6);
    EXPECT_EQ(vqscopesim_measurement_lists[3][7].measurement, 13);
    int channel = -1, measurement = -1, state = -1;
    EXPECT_EQ(vqscopeM_measure_list_measurement_query(h, 3, 7, &channel, &measurement), 0);
    EXPECT_EQ(vqscopeM_measure_list_query(h, 3, &state), 0);
    EXPECT_EQ(channel, 6);
    EXPECT_EQ(measurement, 13);
    EXPECT_EQ(state, 1);

    // The entry set above holds only a channel and a code. The report looks up the result under
    // them, so this cell has to appear as element 7 of list 3.
    vqscopesim_channel_measurements[6][13] = 2.5;
    Report r;
    EXPECT_EQ(vqscopeM_measure_list_report_status(h, 3, r.values, r.status), 0);
    EXPECT_EQ(r.values[7], 2.5);
    EXPECT_EQ(r.status[7], 0);
    EXPECT_EQ(r.values[8], -1);
    EXPECT_EQ(r.status[8], 7);

    // The mask code passes the conversion but has no result to report: refused.
    EXPECT_EQ(vqscopeM_measure_list_measurement(h, 3, 7, 6, 40), 1);
    // A refused call leaves the earlier code 13 in place.
    EXPECT_EQ(vqscopesim_measurement_lists[3][7].measurement, 13);

    EXPECT_EQ(vqscopeM_measure_list_measurement_clear(h, 3, 7), 0);
    // Clearing one entry resets its measurement to 0 and keeps its channel.
    EXPECT_EQ(vqscopesim_measurement_lists[3][7].channel, 6);
    EXPECT_EQ(vqscopesim_measurement_lists[3][7].measurement, 0);
    EXPECT_EQ(vqscopeM_measure_list_clear(h, 3), 0);
    // Clearing the whole list resets the channel as well, but the list stays enabled.
    EXPECT_EQ(vqscopesim_measurement_lists[3][7].channel, 0);
    EXPECT_EQ(vqscopesim_measurement_list_state[3], 1);
}

}  // namespace
