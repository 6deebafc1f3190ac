// Housekeeping: device clear, the error queue, operation complete, self test and its reports,
// temperature, memory, setups, undo, restore, identification LED, auto setup/synch/zoom and the
// reference oscillator frequency.
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "support/standin.hpp"

namespace {

using vqtest::HardwareTest;
using vqtest::SimTest;

// The whole exchange of a handle, one entry per operation.
std::string exchange(const std::vector<vqtest::Op> &ops) {
    // Joins the operations with " | ", so a query reads "1:SYST:ERR? | recv %d" and a whole row
    // can be compared as one string, order included.
    std::string out;
    for (const vqtest::Op &op : ops) {
        std::string line;
        switch (op.kind) {
        case VQLINKCTL_SEND: line = std::to_string(op.flag) + ":" + op.text; break;
        case VQLINKCTL_RECEIVE: line = "recv " + op.format; break;
        case VQLINKCTL_STROUT: {
            std::string shown;
            // Shows the newline as a backslash and n, and the byte count after the slash:
            // "SYST:UNDO" is nine characters, so with its newline the undo row ends in "/10".
            for (char c : op.text) shown += c == '\n' ? std::string("\\n") : std::string(1, c);
            line = "raw " + shown + "/" + std::to_string(op.count);
            break;
        }
        case VQLINKCTL_CLEAR: line = "clear"; break;
        // A kind not handled above still leaves a mark, so an unexpected operation breaks the
        // comparison instead of vanishing from it.
        default: line = "op" + std::to_string(static_cast<int>(op.kind)); break;
        }
        out += (out.empty() ? "" : " | ") + line;
    }
    return out;
}

std::string number(double v) {
    char buffer[64];
    // Nine significant digits are just enough for the 10000002.5 in the oscillator row; the
    // default six would print 1e+07.
    std::snprintf(buffer, sizeof buffer, "%.9g", v);
    return buffer;
}

// One housekeeping call with what it is expected to send, read and return. The hardware tests use
// every field, while the simulator test uses only the name and the call and has its own list of
// outputs.
struct Row {
    const char *name;
    // Takes the handle, returns the driver's status and assigns the string afresh on each call, so
    // the same string can be passed again.
    std::function<int(int, std::string &)> call;  // writes its outputs as text ("S": untouched)
    const char *reply;                            // null for a command
    const char *exchange;
    const char *output;
};

// The rows start their outputs at -77, and finding that value still there means the driver did not
// write. No scripted reply may therefore be -77, or it would be shown as untouched.
std::string int_text(int v) { return v == -77 ? "S" : std::to_string(v); }
std::string double_text(double v) { return v == -77.0 ? "S" : number(v); }

// Typed from the housekeeping tables.
const std::vector<Row> &rows() {
    // Built once and shared by three tests. The order matters to the simulator test, where a query
    // returns what an earlier row stored, and a new row also needs an entry in that test's list.
    static const std::vector<Row> table = {
        {"device clear", [](int h, std::string &o) { o = "S"; return vqscopeM_device_clear(h); }, nullptr, "clear",
         "S"},
        {"error next",
         [](int h, std::string &o) { int v = -77; int s = vqscopeM_error_next(h, &v); o = int_text(v); return s; },
         "-113,\"Undefined header\"", "1:SYST:ERR? | recv %d", "-113"},
        {"error count",
         [](int h, std::string &o) { int v = -77; int s = vqscopeM_error_count(h, &v); o = int_text(v); return s; },
         "3", "1:SYST:ERR:COUN? | recv %d", "3"},
        {"error report",
         [](int h, std::string &o) {
             // A text output starts as "S" itself, so an untouched buffer reads the same as an
             // untouched number.
             char b[VQSCOPE_TEXT_SIZE] = "S";
             int s = vqscopeM_error_report(h, b);
             o = b;
             return s;
         },
         "-113, Undefined header; 2 more", "1:SYST:ERR:REP? | recv %255[ -~]", "-113, Undefined header; 2 more"},
        {"operation complete",
         [](int h, std::string &o) {
             int v = -77;
             int s = vqscopeM_operation_complete(h, &v);
             o = int_text(v);
             return s;
         },
         "1", "1:*OPC? | recv %d", "1"},
        {"self test",
         [](int h, std::string &o) { int v = -77; int s = vqscopeM_self_test(h, &v); o = int_text(v); return s; },
         "5", "1:*TST? | recv %d", "5"},
        {"temperature",
         [](int h, std::string &o) {
             double v = -77;
             int s = vqscopeM_temperature(h, &v);
             o = double_text(v);
             return s;
         },
         "41.5", "1:SYST:TEMP? | recv %lg", "41.5"},
        {"memory",
         [](int h, std::string &o) { int v = -77; int s = vqscopeM_memory(h, &v); o = int_text(v); return s; },
         "1024", "1:SYST:MEM? | recv %d", "1024"},
        {"memory clear", [](int h, std::string &o) { o = "S"; return vqscopeM_memory_clear(h); }, nullptr,
         "0:SYST:MEM:CLEAR", "S"},
        {"save", [](int h, std::string &o) { o = "S"; return vqscopeM_save_state(h, 4); }, nullptr, "0:*SAV 4", "S"},
        {"recall", [](int h, std::string &o) { o = "S"; return vqscopeM_recall_state(h, 7); }, nullptr, "0:*RCL 7",
         "S"},
        {"save through save/recall", [](int h, std::string &o) { o = "S"; return vqscopeM_save_recall_state(h, 0, 3); },
         nullptr, "0:*SAV 3", "S"},
        {"recall through save/recall",
         [](int h, std::string &o) { o = "S"; return vqscopeM_save_recall_state(h, 1, 2); }, nullptr, "0:*RCL 2", "S"},
        {"undo", [](int h, std::string &o) { o = "S"; return vqscopeM_undo(h); }, nullptr, "raw SYST:UNDO\\n/10", "S"},
        {"system restore", [](int h, std::string &o) { o = "S"; return vqscopeM_system_restore(h, 65535); }, nullptr,
         "0:SYST:REST 65535", "S"},
        {"system restore query",
         [](int h, std::string &o) {
             // The marker is 77 here because an unsigned 16-bit variable cannot hold -77.
             uint16_t v = 77;
             int s = vqscopeM_system_restore_query(h, &v);
             o = v == 77 ? "S" : std::to_string(v);
             return s;
         },
         "513", "1:SYST:REST? | recv %hu", "513"},
        {"identification led", [](int h, std::string &o) { o = "S"; return vqscopeM_identification_led(h, 1); },
         nullptr, "0:SYST:IDEN 1", "S"},
        {"identification led query",
         [](int h, std::string &o) {
             int v = -77;
             int s = vqscopeM_identification_led_query(h, &v);
             o = int_text(v);
             return s;
         },
         "0", "1:SYST:IDEN? | recv %d", "0"},
        {"auto setup", [](int h, std::string &o) { o = "S"; return vqscopeM_auto_setup(h); }, nullptr, "0:SENS:AUT",
         "S"},
        {"auto synch", [](int h, std::string &o) { o = "S"; return vqscopeM_auto_synch(h); }, "1",
         "1:TRAC:AUT:SYNC? | recv %d", "S"},
        {"auto zoom", [](int h, std::string &o) { o = "S"; return vqscopeM_auto_zoom(h, 1e-6, 2.5e-3); }, nullptr,
         "0:TRAC:AUT:ZOOM 1e-06,0.0025", "S"},
        {"auto zoom query",
         [](int h, std::string &o) {
             // Two outputs are joined by a comma, so when neither is written the row gives "S,S".
             // That is why the failure test accepts commas as well as S.
             double a = -77, b = -77;
             int s = vqscopeM_auto_zoom_query(h, &a, &b);
             o = double_text(a) + "," + double_text(b);
             return s;
         },
         "1e-06,0.0025", "1:TRAC:AUT:ZOOM? | recv %lg,%lg", "1e-06,0.0025"},
        {"reference oscillator frequency",
         [](int h, std::string &o) {
             double v = -77;
             int s = vqscopeM_reference_oscillator_frequency(h, &v);
             o = double_text(v);
             return s;
         },
         "10000002.5", "1:SENS:ROSC:FREQ? | recv %lg", "10000002.5"},
        {"test report 1",
         [](int h, std::string &o) {
             char b[VQSCOPE_TEXT_SIZE] = "S";
             int s = vqscopeM_test_report(h, 1, b);
             o = b;
             return s;
         },
         "PASS  all 12", "1:SYST:TEST:REP? SUBM1 | recv %255[ -~]", "PASS  all 12"},
        {"test report 7",
         [](int h, std::string &o) {
             // Selector 7 is asked for as BAS, as selector 0 is in the count row below, while
             // selector 1 becomes SUBM1. Selector 2 depends on the input count and has tests of
             // its own at the end.
             char b[VQSCOPE_TEXT_SIZE] = "S";
             int s = vqscopeM_test_report(h, 7, b);
             o = b;
             return s;
         },
         "ok", "1:SYST:TEST:REP? BAS | recv %255[ -~]", "ok"},
        {"test count 0",
         [](int h, std::string &o) { int v = -77; int s = vqscopeM_test_count(h, 0, &v); o = int_text(v); return s; },
         "12", "1:SYST:TEST:COUN? BAS | recv %d", "12"},
        {"test count 1",
         [](int h, std::string &o) { int v = -77; int s = vqscopeM_test_count(h, 1, &v); o = int_text(v); return s; },
         "4", "1:SYST:TEST:COUN? SUBM1 | recv %d", "4"},
    };
    return table;
}

TEST_F(HardwareTest, HousekeepingFunctionsSendTheirCommandsAndReadTheirReplies) {
    int h = open(0x12000201);
    for (const Row &row : rows()) {
        SCOPED_TRACE(row.name);
        // Each row's expected exchange covers its own operations only, so what the row before sent
        // has to go first.
        clear_log(h);
        // Commands have a null reply and get nothing queued, since a reply they never read would
        // stay pending and fail the last check of the row.
        if (row.reply) reply(h, row.reply);
        std::string output;
        EXPECT_EQ(row.call(h, output), 0);
        EXPECT_EQ(exchange(ops(h)), row.exchange);
        EXPECT_EQ(output, row.output);
        // Shows that the queued reply was really taken, not just that the output happened to
        // match.
        EXPECT_EQ(pending(h), 0u);
    }
}

TEST_F(HardwareTest, HousekeepingFailuresPassUpAndLeaveTheOutputs) {
    relax_exchange("the faults and results are checked, not every command sent");
    int h = open(0x12000201);
    for (const Row &row : rows()) {
        SCOPED_TRACE(row.name);
        // The first operation of a row is its send, raw write or clear, so this covers commands
        // and queries alike. The code -66 has to come back unchanged.
        vqlinkctl_fail_nth(h, 1, -66);
        std::string output;
        EXPECT_EQ(row.call(h, output), -66);
        // Nothing but S and commas may be left, which holds for "S" and for "S,S" and fails as
        // soon as one output was written.
        EXPECT_EQ(output.find_first_not_of("S,"), std::string::npos) << output;
        // A query whose reply cannot be read leaves the outputs too.
        if (row.reply && std::string(row.exchange).find("recv") != std::string::npos) {
            // Lets the send through as operation 1 and fails the receive as operation 2. A
            // different code, -67, tells this failure from the one before.
            vqlinkctl_fail_nth(h, 2, -67);
            EXPECT_EQ(row.call(h, output), -67);
            EXPECT_EQ(output.find_first_not_of("S,"), std::string::npos) << output;
        }
    }
}

TEST_F(SimTest, HousekeepingAnswersOfTheSimulatedInstrument) {
    // All rows run on this one handle without a reset in between, so stored values carry over: the
    // LED row stores 1 and the LED query after it reads 1.
    int h = open();
    const std::vector<std::pair<const char *, const char *>> expected = {
        {"device clear", "S"},
        {"error next", "0"},
        {"error count", "0"},
        {"error report", ""},
        {"operation complete", "0"},
        {"self test", "0"},
        {"temperature", "-273"},
        {"memory", "0"},
        {"memory clear", "S"},
        {"save", "S"},
        {"recall", "S"},
        {"save through save/recall", "S"},
        {"recall through save/recall", "S"},
        {"undo", "S"},
        {"system restore", "S"},
        {"system restore query", "65535"},  // stored by the row before
        {"identification led", "S"},
        {"identification led query", "1"},
        {"auto setup", "S"},
        {"auto synch", "S"},
        {"auto zoom", "S"},
        {"auto zoom query", "S,S"},
        {"reference oscillator frequency", "10000000"},
        {"test report 1", ""},
        {"test report 7", ""},
        {"test count 0", "0"},
        {"test count 1", "0"},
    };
    // Has to stop the test on a mismatch, because the loop below uses one index for both lists and
    // would run past the end of the shorter one.
    ASSERT_EQ(expected.size(), rows().size());
    for (size_t i = 0; i < rows().size(); ++i) {
        SCOPED_TRACE(rows()[i].name);
        // Compares the names too, so a row moved or inserted in the table is reported as such and
        // not as a wrong output.
        ASSERT_STREQ(expected[i].first, rows()[i].name);
        std::string output;
        EXPECT_EQ(rows()[i].call(h, output), 0);
        EXPECT_EQ(output, expected[i].second);
    }
    // The LED row stored 1, and the host can read it in this variable without a query.
    EXPECT_EQ(vqscope_host_output_state, 1);
}

TEST_F(SimTest, AutoSetupRestoresTheSimulatorDefaults) {
    int h = open();
    // Both settings are first made nonzero, 1 and 44, because the defaults checked below are 0 and
    // would otherwise prove nothing.
    EXPECT_EQ(vqscopeM_single_output_external_enable(h, 1), 0);
    EXPECT_EQ(vqscopeM_single_operation_register_enable(h, 44), 0);
    EXPECT_EQ(vqscopeM_auto_setup(h), 0);
    // Read from the simulator's own exported state, so no query function can hide a setting that
    // was not restored.
    EXPECT_EQ(vqscopesim_ext_output.enable, 0);
    EXPECT_EQ(vqscopesim_var_status_state.operation_enable, 0);
}

TEST_F(SimTest, IdentificationLedAndRestoreAreStoredAndSurviveAReset) {
    int h = open();
    EXPECT_EQ(vqscopeM_identification_led(h, 3), 0);
    EXPECT_EQ(vqscopeM_system_restore(h, 12), 0);
    EXPECT_EQ(vqscope_host_output_state, 3);
    // The handle returned here is dropped and the queries below go on with the first one. They
    // must still find the values stored before this second open.
    open();
    // Start values that differ from the stored 3 and 12, so the comparison fails if a query leaves
    // its output alone.
    int led = -1;
    uint16_t restore = 0;
    EXPECT_EQ(vqscopeM_identification_led_query(h, &led), 0);
    EXPECT_EQ(vqscopeM_system_restore_query(h, &restore), 0);
    EXPECT_EQ(led, 3);
    EXPECT_EQ(restore, 12);
}

// ---- the error queue ----

TEST_F(HardwareTest, ErrorsReadsTheCountThenThatManyCodes) {
    int h = open(0x12000101);
    // The first reply is the count and the other three are codes. Only the number before the comma
    // is kept from the second code, and the final 0 is stored like any other code rather than
    // ending the loop early.
    replies(h, {"3", "-100", "-222,\"Data out of range\"", "0"});
    int count = -1;
    int codes[4] = {7, 7, 7, 7};
    EXPECT_EQ(vqscopeM_errors(h, &count, codes), 0);
    EXPECT_EQ(sent_with_flags(h), (std::vector<std::string>{"1:SYST:ERR:COUN?", "1:SYST:ERR?", "1:SYST:ERR?",
                                                             "1:SYST:ERR?"}));
    EXPECT_EQ(count, 3);
    EXPECT_EQ(codes[0], -100);
    EXPECT_EQ(codes[1], -222);
    EXPECT_EQ(codes[2], 0);
    // The fourth slot keeps its 7: with a count of 3 nothing is written past the third. The
    // caller's array must hold as many codes as the instrument reports.
    EXPECT_EQ(codes[3], 7);
}

TEST_F(HardwareTest, ErrorsWithAnEmptyQueueAsksNothingMore) {
    int h = open(0x12000101);
    // A negative count is treated like 0: the call succeeds, no code is asked for and the array
    // stays as it was.
    for (const char *count_reply : {"0", "-2"}) {
        SCOPED_TRACE(count_reply);
        clear_log(h);
        reply(h, count_reply);
        int count = 5, codes[1] = {7};
        EXPECT_EQ(vqscopeM_errors(h, &count, codes), 0);
        EXPECT_EQ(sent_with_flags(h), std::vector<std::string>{"1:SYST:ERR:COUN?"});
        EXPECT_EQ(codes[0], 7);
    }
}

TEST_F(HardwareTest, ErrorsStopsAtTheFirstFailure) {
    int h = open(0x12000101);
    // Fails by command text instead of by position, so it hits the count query wherever it comes.
    // The count keeps its 9, and the failed send still appears in the log, which is why one
    // command is found there.
    vqlinkctl_fail_matching(h, "COUN", -68);
    int count = 9, codes[3] = {7, 7, 7};
    EXPECT_EQ(vqscopeM_errors(h, &count, codes), -68);
    EXPECT_EQ(count, 9);
    EXPECT_EQ(sent_with_flags(h).size(), 1u);

    // Lifts the rule set above; with it in place the count query would fail again before any code
    // was read.
    vqlinkctl_fail_matching(h, nullptr, 0);
    clear_log(h);
    replies(h, {"3", "-100"});
    // Operations 1 and 2 send and read the count, 3 and 4 do the same for the first code, so 5 is
    // the next send. The code read before the failure, -100, stays in the array.
    vqlinkctl_fail_nth(h, 5, -69);  // the second code's send
    EXPECT_EQ(vqscopeM_errors(h, &count, codes), -69);
    EXPECT_EQ(sent_with_flags(h).size(), 3u) << "no third code is asked for";
    EXPECT_EQ(codes[0], -100);
    EXPECT_EQ(codes[1], 7);
}

// The loop re-reads the caller's count: an instrument that answers with a code array that
// overlaps the count (the caller passed the count as the first slot) ends the loop there.
TEST_F(HardwareTest, ErrorsReadsTheCountAgainBeforeEachStep) {
    relax_exchange("replies are scripted past the step where the call must stop");
    int h = open(0x12000101);
    // The count is read as 4, then the first code, 1, lands in the same slot. One code has been
    // read and the count is now 1, so the loop ends and -5 stays queued.
    replies(h, {"4", "1", "-5"});
    int slots[4] = {0, 7, 7, 7};
    EXPECT_EQ(vqscopeM_errors(h, &slots[0], &slots[0]), 0);
    EXPECT_EQ(sent_with_flags(h).size(), 2u) << "the first code (1) became the count";
    EXPECT_EQ(slots[0], 1);
    EXPECT_EQ(pending(h), 1u);
}

TEST_F(HardwareTest, ErrorDescriptionGoesStraightToTheIoLibrary) {
    // The stand-in echoes the first value; no handle is involved, so simulated or not is moot.
    EXPECT_EQ(vqscopeM_error_description(7, 9), 7);
    EXPECT_EQ(vqscopeM_error_description(-1073807339, 0), -1073807339);
}

// ---- operation complete ----

TEST_F(HardwareTest, WaitOperationCompletePollsUntilTheFlagIsSet) {
    relax_exchange("queries are left without a reply on purpose, to reach the time-out path; the faults and results are checked, not every command sent");
    int h = open(0x12000101);
    // The call asks again for as long as the answer is 0, so three replies mean three queries, the
    // last one ending the wait.
    replies(h, {"0", "0", "1"});
    EXPECT_EQ(vqscopeM_wait_operation_complete(h), 0);
    EXPECT_EQ(sent_with_flags(h), std::vector<std::string>(3, "1:*OPC?"));

    clear_log(h);
    replies(h, {"0"});
    // Operations 1 and 2 are the first poll, which reads 0, so the third is the next send. Its
    // failure ends the wait at once, and both sends are in the log.
    vqlinkctl_fail_nth(h, 3, -70);  // the second poll's send
    EXPECT_EQ(vqscopeM_wait_operation_complete(h), -70);
    EXPECT_EQ(sent_with_flags(h).size(), 2u);

    clear_log(h);
    replies(h, {"0"});  // then no reply: the I/O library's time-out ends the wait
    EXPECT_EQ(vqscopeM_wait_operation_complete(h), VQLINK_ERR_TIMEOUT);
}

// The simulator answers 0, which on hardware means asking again. Returning after one question is
// what keeps this call from looping without end.
TEST_F(SimTest, WaitOperationCompleteAsksOnceSimulated) {
    int h = open();
    EXPECT_EQ(vqscopeM_wait_operation_complete(h), 0);  // the simulator's flag stays 0
}

// ---- save/recall ----

TEST_F(HardwareTest, SaveRecallRefusesOtherOperations) {
    int h = open(0x12000101);
    // Operation 0 saves and 1 recalls; anything else is refused before the first operation, so the
    // log stays empty.
    EXPECT_EQ(vqscopeM_save_recall_state(h, 2, 1), VQSCOPE_ERROR_OUT_OF_RANGE);
    EXPECT_EQ(vqscopeM_save_recall_state(h, -1, 1), VQSCOPE_ERROR_OUT_OF_RANGE);
    EXPECT_TRUE(ops(h).empty());
}

TEST_F(SimTest, SaveRecallDoesNothingSimulatedWhateverTheOperation) {
    int h = open();
    // The values 2 and -1 that hardware refuses succeed here, so the simulated case is decided
    // before the operation is looked at.
    for (int operation : {0, 1, 2, -1}) EXPECT_EQ(vqscopeM_save_recall_state(h, operation, 1), 0);
}

// ---- selector 2 of the test report and count ----

TEST_F(HardwareTest, SubmoduleTwoExistsOnlyWithMoreThanTwoInputs) {
    int h = open(0x12000201);
    // Both outputs start with a marker, so the expected text and count can only come from the
    // calls below.
    char text[VQSCOPE_TEXT_SIZE] = "S";
    int count = -77;

    // An answer set this way stays in force, unlike a queued reply, so this one line serves the
    // identification query of both calls.
    vqlinkctl_set_answer(h, "*IDN?", "VQAR,VQ5821,PXI");  // two inputs
    EXPECT_EQ(vqscopeM_test_report(h, 2, text), 0);
    // An absent submodule is not an error: the status is 0, the report is this fixed text and the
    // count is 0. A caller has to look at the text to notice it.
    EXPECT_STREQ(text, "Invalid Log Selection");
    EXPECT_EQ(vqscopeM_test_count(h, 2, &count), 0);
    EXPECT_EQ(count, 0);
    // Each call asks for the identification anew instead of remembering the input count. That is
    // why changing the answer below takes effect on the same open handle, and why no test query
    // was sent here.
    EXPECT_EQ(sent_with_flags(h), std::vector<std::string>(2, "1:*IDN?"));

    clear_log(h);
    vqlinkctl_set_answer(h, "*IDN?", "VQAR,VQ5822,PXI");  // four inputs
    // With four inputs the selector is passed on as SUBM2, and each call now sends two commands,
    // the identification first.
    vqlinkctl_set_answer(h, "SYST:TEST:REP? SUBM2", "FAIL 3");
    vqlinkctl_set_answer(h, "SYST:TEST:COUN? SUBM2", "3");
    EXPECT_EQ(vqscopeM_test_report(h, 2, text), 0);
    EXPECT_STREQ(text, "FAIL 3");
    EXPECT_EQ(vqscopeM_test_count(h, 2, &count), 0);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(sent_with_flags(h), (std::vector<std::string>{"1:*IDN?", "1:SYST:TEST:REP? SUBM2", "1:*IDN?",
                                                             "1:SYST:TEST:COUN? SUBM2"}));
}

// Without a readable input count there is no guessing: the count's failure is the result.
TEST_F(HardwareTest, SubmoduleTwoReturnsTheInputCountFailureAndSendsNothingElse) {
    relax_exchange("the faults and results are checked, not every command sent");
    int h = open(0x12000201);
    vqlinkctl_fail_matching(h, "*IDN?", -71);
    char text[VQSCOPE_TEXT_SIZE] = "S";
    int count = -77;
    EXPECT_EQ(vqscopeM_test_report(h, 2, text), -71);
    EXPECT_EQ(vqscopeM_test_count(h, 2, &count), -71);
    // Unlike with too few inputs, where the outputs are filled in, a failed identification leaves
    // both alone.
    EXPECT_STREQ(text, "S");
    EXPECT_EQ(count, -77);
    EXPECT_EQ(sent_with_flags(h), std::vector<std::string>(2, "1:*IDN?"));
    // Other selectors do not need the count.
    clear_log(h);
    // The identification query is still set to fail, so success here shows that selector 1 never
    // sends it.
    reply(h, "5");
    EXPECT_EQ(vqscopeM_test_count(h, 1, &count), 0);
    EXPECT_EQ(count, 5);
}

TEST_F(SimTest, SubmoduleTwoOnSimulatedInstruments) {
    char text[VQSCOPE_TEXT_SIZE] = "S";
    int count = -77;
    int h = open("SIM VQ7311 VXI");  // two inputs: the selector check comes first
    EXPECT_EQ(vqscopeM_test_report(h, 2, text), 0);
    EXPECT_STREQ(text, "Invalid Log Selection");
    EXPECT_EQ(vqscopeM_test_count(h, 2, &count), 0);
    EXPECT_EQ(count, 0);

    h = open("SIM VQ7312 VXI");  // four inputs
    // The call above left 0, which is also the value expected next, so the marker is put back to
    // show that the second instrument writes it too.
    count = -77;
    EXPECT_EQ(vqscopeM_test_report(h, 2, text), 0);
    // The empty report replaces the message from the first instrument, so with four inputs the
    // selector is accepted and the simulator simply has nothing to report.
    EXPECT_STREQ(text, "");
    EXPECT_EQ(vqscopeM_test_count(h, 2, &count), 0);
    EXPECT_EQ(count, 0);
}

}  // namespace
