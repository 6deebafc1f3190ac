// Starting, forcing and watching acquisitions, and the capture wait.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "support/standin.hpp"

namespace {

using vqtest::HardwareTest;
using vqtest::SimTest;

constexpr uint32_t kModel = 0x12000201;

TEST_F(HardwareTest, FixedActionsGoOutAsRawBytesAndPassTheResultThrough) {
    relax_exchange("the faults and results are checked, not every command sent");
    struct Case {
        const char *name;
        int (*action)(int);
        vqlinkctl_kind kind;
        std::string bytes;
    };
    // The first three end in a newline that is part of the bytes sent, while abort is an operation
    // of its own kind and its text has none.
    const Case cases[] = {
        {"initiate", vqscopeM_initiate, VQLINKCTL_STROUT, "INIT\n"},
        {"soft_trigger", vqscopeM_soft_trigger, VQLINKCTL_STROUT, "*TRG\n"},
        {"soft_trigger_a", vqscopeM_soft_trigger_a, VQLINKCTL_STROUT, "TRIG:IMM\n"},
        {"abort", vqscopeM_abort, VQLINKCTL_ABORT, "ABOR"},
    };
    int h = open(kModel);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        clear_log(h);
        EXPECT_EQ(c.action(h), 0);
        auto log = ops(h);
        ASSERT_EQ(log.size(), 1u);
        EXPECT_EQ(log[0].kind, c.kind);
        EXPECT_EQ(log[0].text, c.bytes);
        if (c.kind == VQLINKCTL_STROUT) {
            EXPECT_EQ(log[0].count, c.bytes.size());
        }

        // The armed fault hits the action's single operation, and its status must come back
        // unchanged rather than as a general error.
        vqlinkctl_fail_nth(h, 1, -1234);
        EXPECT_EQ(c.action(h), -1234);
    }
}

TEST_F(HardwareTest, ArmAndStateQueriesUseTheirCommandsAndReplies) {
    int h = open(kModel);
    // The arm value is passed on as given, negative or not, and appears as "ARM -7" in the list at
    // the end.
    EXPECT_EQ(vqscopeM_soft_arm(h, -7), 0);

    struct Case {
        const char *name;
        int (*query)(int, int *);
        const char *reply;
        int expected;
    };
    const Case cases[] = {
        {"arm_state", vqscopeM_arm_state_query, "3", 3},
        {"initiate", vqscopeM_initiate_query, "1", 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        reply(h, c.reply);
        int out = -99;
        EXPECT_EQ(c.query(h, &out), 0);
        EXPECT_EQ(out, c.expected);
    }
    reply(h, "1.25e-3");
    double stamp = -1;
    EXPECT_EQ(vqscopeM_trigger_timestamp(h, &stamp), 0);
    EXPECT_DOUBLE_EQ(stamp, 1.25e-3);

    // The log is not cleared between the calls, so this compares their order as well as their
    // text.
    EXPECT_EQ(sent_with_flags(h),
              (std::vector<std::string>{"0:ARM -7", "1:ARM?", "1:INIT?", "1:TRIG:TIM?"}));
}

TEST_F(HardwareTest, CaptureIsCompleteOnlyForARunningStateOfZero) {
    relax_exchange("queries are left without a reply on purpose, to reach the time-out path; the faults and results are checked, not every command sent");
    struct Case {
        const char *reply;
        int complete;
    };
    // 2 and -1 count as not complete here, although the capture wait further down stops on 2.
    const Case cases[] = {{"0", 1}, {"1", 0}, {"2", 0}, {"-1", 0}};
    int h = open(kModel);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.reply);
        reply(h, c.reply);
        int complete = -5;
        EXPECT_EQ(vqscopeM_capture_complete_query(h, &complete), 0);
        EXPECT_EQ(complete, c.complete);
    }
    int complete = -5;
    EXPECT_LT(vqscopeM_capture_complete_query(h, &complete), 0) << "no reply: time-out";
    EXPECT_EQ(complete, -5);
}

TEST_F(HardwareTest, TriggerEventIsBitEightOfTheOperationRegister) {
    relax_exchange("the faults and results are checked, not every command sent");
    struct Case {
        const char *reply;
        int flag;
    };
    // Bit eight is worth 256. 255 sets only the bits below it and 512 only the one above, while
    // 769 is 512 + 256 + 1 and -1 has all bits set.
    const Case cases[] = {{"256", 1}, {"255", 0}, {"512", 0}, {"769", 1}, {"-1", 1}};
    int h = open(kModel);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.reply);
        clear_log(h);
        reply(h, c.reply);
        int flag = -5;
        EXPECT_EQ(vqscopeM_trigger_event_query(h, &flag), 0);
        EXPECT_EQ(flag, c.flag);
        EXPECT_EQ(sent_with_flags(h), std::vector<std::string>{"1:STAT:OPER?"});
    }
    // The second operation is the receive, so the query goes out but no register value comes back
    // to decode.
    vqlinkctl_fail_nth(h, 2, -61);
    int flag = -5;
    EXPECT_EQ(vqscopeM_trigger_event_query(h, &flag), -61);
    EXPECT_EQ(flag, -5);
}

// ---- the capture wait ----

// Counts the "INIT?" queries of the log.
size_t polls(const std::vector<std::string> &texts) {
    size_t n = 0;
    // The comparison is made first and adds 1 or 0. The text must carry its flag, so this works on
    // the list from sent_with_flags, not on that from sent.
    for (const auto &t : texts) n += t == "1:INIT?";
    return n;
}

TEST_F(HardwareTest, CaptureWaitWithoutTimeToSpendPollsOnce) {
    relax_exchange("replies are scripted past the step where the call must stop");
    // 0, or a negative limit other than -1, allows no second pass even while running.
    for (int limit : {0, -2, -1000}) {
        SCOPED_TRACE(limit);
        // Each limit gets an address of its own, -2 giving PXI0::2::INSTR, because each pass
        // leaves a reply unread that must not mix with the next pass.
        int h = open(kModel, "PXI0::" + std::to_string(-limit) + "::INSTR");
        replies(h, {"1", "1"});
        EXPECT_EQ(vqscopeM_capture_waveform(h, limit), 0);
        EXPECT_EQ(sent_with_flags(h), (std::vector<std::string>{"0:INIT", "1:INIT?"}));
        // Of the two replies only one was taken, which confirms a single poll; the result is 0
        // though the state was still 1.
        EXPECT_EQ(pending(h), 1u);
    }
}

TEST_F(HardwareTest, CaptureWaitWithoutLimitPollsUntilTheStateIsNotExactlyOne) {
    relax_exchange("replies are scripted past the step where the call must stop");
    int h = open(kModel);
    // The polls read 1, 1 and 2 and stop there, so three are logged and the last "1" stays queued.
    replies(h, {"1", "1", "2", "1"});  // 2 ends the wait as well as 0 would
    EXPECT_EQ(vqscopeM_capture_waveform(h, -1), 0);
    EXPECT_EQ(polls(sent_with_flags(h)), 3u);
    EXPECT_EQ(pending(h), 1u);
    // The start goes out as a formatted command, not as the raw bytes of vqscopeM_initiate.
    auto log = ops(h);
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log[0].kind, VQLINKCTL_SEND);
    EXPECT_EQ(log[0].flag, 0);
    EXPECT_EQ(log[0].text, "INIT");
}

TEST_F(HardwareTest, CaptureWaitReturnsTheFirstFailureAtOnce) {
    relax_exchange("queries are left without a reply on purpose, to reach the time-out path; replies are scripted past the step where the call must stop; the faults and results are checked, not every command sent");
    int h = open(kModel);
    vqlinkctl_fail_nth(h, 1, -70);  // the start
    // When the start fails there is nothing to wait for, so no poll may follow.
    EXPECT_EQ(vqscopeM_capture_waveform(h, -1), -70);
    EXPECT_EQ(polls(sent_with_flags(h)), 0u);

    // Operations: INIT, then a query and a receive per pass; the fourth query fails.
    clear_log(h);
    replies(h, {"1", "1", "1", "0"});
    // INIT is operation 1 and pass k sends its query as operation 2k, so operation 8 is the fourth
    // query. Three replies have been read by then and "0" is left.
    vqlinkctl_fail_nth(h, 8, -71);
    EXPECT_EQ(vqscopeM_capture_waveform(h, -1), -71);
    EXPECT_EQ(pending(h), 1u);

    // A missing reply (time-out of the receive) ends it too, with the stand-in's status.
    int other = open(kModel, "PXI0::6::INSTR");
    // The single reply feeds the first pass and keeps the wait going; the second pass finds none,
    // hence two polls.
    reply(other, "1");
    EXPECT_EQ(vqscopeM_capture_waveform(other, -1), VQLINK_ERR_TIMEOUT);
    EXPECT_EQ(polls(sent_with_flags(other)), 2u);
}

// Unlike a scripted list, this answer never runs out and always says the acquisition is running,
// so that only the time limit can end the wait.
int always_running(void *, int, const char *query, char *reply, size_t size) {
    if (std::strcmp(query, "INIT?") != 0) return 1;
    std::snprintf(reply, size, "1");
    return 0;
}

// Sleeps up to a second by design: the only test that lets the limit run out.
TEST_F(HardwareTest, CaptureWaitEndsOnThePassThatReachesTheLimitAndIsNoError) {
    int h = open(kModel);
    vqlinkctl_set_responder(h, always_running, nullptr);
    EXPECT_EQ(vqscopeM_capture_waveform(h, 1), 0);
    size_t n = polls(sent_with_flags(h));
    EXPECT_GE(n, 2u) << "one whole second cannot have passed on the first pass";
    // 41 polls have 40 pauses between them, and 40 times 50 ms is two seconds. Slower passes only
    // lower the count.
    EXPECT_LE(n, 41u) << "50 ms pauses within less than two whole seconds";
}

TEST_F(SimTest, ActionsAndTheCaptureWaitDoNothingOnASimulatedInstrument) {
    int h = open();
    // 42 is a marker: an action that armed, started or reset the simulated state would show up
    // when the whole structure is compared with its copy.
    vqscopesim_arm_state.armed = 42;
    const auto before = vqscopesim_arm_state;
    for (auto action : {vqscopeM_initiate, vqscopeM_abort, vqscopeM_soft_trigger, vqscopeM_soft_trigger_a})
        EXPECT_EQ(action(h), 0);
    EXPECT_EQ(vqscopeM_capture_waveform(h, -1), 0) << "must not poll forever";
    EXPECT_EQ(std::memcmp(&before, &vqscopesim_arm_state, sizeof before), 0);
}

TEST_F(SimTest, QueriesAnswerFromTheSimulator) {
    int h = open();
    EXPECT_EQ(vqscopeM_soft_arm(h, 7), 0);
    // The presets differ from each expected answer, so a query that returned 0 without writing its
    // output would be caught.
    int armed = -1, running = -1, complete = -1, event = -1;
    double stamp = -1;
    EXPECT_EQ(vqscopeM_arm_state_query(h, &armed), 0);
    EXPECT_EQ(vqscopeM_initiate_query(h, &running), 0);
    EXPECT_EQ(vqscopeM_capture_complete_query(h, &complete), 0);
    EXPECT_EQ(vqscopeM_trigger_event_query(h, &event), 0);
    EXPECT_EQ(vqscopeM_trigger_timestamp(h, &stamp), 0);
    EXPECT_EQ(armed, 7);
    EXPECT_EQ(running, 0);
    // This agrees with the running state of 0 above, by the same rule as on hardware: zero means
    // complete.
    EXPECT_EQ(complete, 1);
    EXPECT_EQ(event, 0);
    EXPECT_EQ(stamp, 0.0);
}

}  // namespace
