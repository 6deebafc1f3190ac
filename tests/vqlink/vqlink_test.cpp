// The stand-in I/O library is what every hardware-path test runs against: it must format and
// parse like a real one, whatever locale the application set.
#include <clocale>
#include <cstring>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "vqlink_control.h"

namespace {

class StandIn : public ::testing::Test {
protected:
    // A failed ASSERT here makes gtest skip the test body, so no test runs on an unopened handle.
    void SetUp() override {
        vqlinkctl_reset();
        vqlinkctl_config cfg = vqlinkctl_default_config(0x12000101);
        ASSERT_EQ(vqlinkctl_register("PXI0::1::INSTR", &cfg), 0);
        ASSERT_EQ(vqlink_add("PXI0::1::INSTR", 2, &h), 0);
    }
    void TearDown() override { vqlinkctl_reset(); }
    // Reads the newest event; building the string from the recorded length keeps NUL bytes, which
    // the raw byte test relies on.
    std::string last_text() {
        vqlinkctl_event e{};
        size_t n = vqlinkctl_event_count(h);
        EXPECT_GT(n, 0u);
        vqlinkctl_event_at(h, n - 1, &e);
        return std::string(e.text, e.length);
    }
    int h = 0;
};

TEST_F(StandIn, NumbersUseTheCLocaleWhateverTheApplicationSet) {
    const char *previous = std::setlocale(LC_NUMERIC, nullptr);
    // A copy is needed because later setlocale calls may overwrite the string the pointer refers
    // to.
    std::string saved = previous ? previous : "C";
    // The second locale is tried only when the first is not installed.
    bool comma = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") || std::setlocale(LC_NUMERIC, "fr_FR.UTF-8");
    ASSERT_EQ(vqlink_send(h, 0, "VOLT1:RANG:PTP %lg", 0.5), 0);
    EXPECT_EQ(last_text(), "VOLT1:RANG:PTP 0.5");
    vqlinkctl_push_reply(h, "1.25");
    ASSERT_EQ(vqlink_send(h, 1, "VOLT1:RANG:PTP?"), 0);
    double value = 0;
    EXPECT_GE(vqlink_receive(h, 1, "%lg", &value), 0);
    EXPECT_EQ(value, 1.25);
    std::setlocale(LC_NUMERIC, saved.c_str());
    // The skip comes after the checks, so they still run in the unchanged locale before the test
    // is reported as skipped.
    if (!comma) GTEST_SKIP() << "no comma-decimal locale installed; checked in the C locale only";
}

// Both outputs start with distinct values, so an untouched one can be told from a written one: "5"
// read with two fields sets a to 5 and leaves b at 8.
TEST_F(StandIn, ShortRepliesKeepMissingFieldsAndUnreadableRepliesFail) {
    int a = 7, b = 8;
    vqlinkctl_push_reply(h, "5");
    vqlink_send(h, 1, "X?");
    EXPECT_GE(vqlink_receive(h, 1, "%d,%d", &a, &b), 0);
    EXPECT_EQ(a, 5);
    EXPECT_EQ(b, 8);
    vqlinkctl_push_reply(h, "abc");
    vqlink_send(h, 1, "X?");
    EXPECT_EQ(vqlink_receive(h, 1, "%d", &a), VQLINK_ERR_PARSE);
    EXPECT_EQ(a, 5);
    // The time-out shows that the unparsable "abc" was used up by the failed read and is not
    // offered again.
    vqlink_send(h, 1, "X?");
    EXPECT_EQ(vqlink_receive(h, 1, "%d", &a), VQLINK_ERR_TIMEOUT);
}

// All three sources could answer "A?", so the order shows in which text arrives: first the queued
// reply, then the fixed answer once the queue is empty. "B? 3" has neither and reaches the
// responder.
TEST_F(StandIn, AnswersComeFromQueueThenFixedAnswersThenResponder) {
    vqlinkctl_set_answer(h, "A?", "fixed");
    vqlinkctl_set_responder(
        h,
        [](void *, int, const char *query, char *reply, size_t size) {
            std::snprintf(reply, size, "echo-%s", query);
            return 0;
        },
        nullptr);
    // The width 63 in the formats leaves one byte for the terminating NUL.
    char text[64];
    vqlinkctl_push_reply(h, "queued");
    vqlink_send(h, 1, "A?");
    vqlink_receive(h, 1, "%63s", text);
    EXPECT_STREQ(text, "queued");
    vqlink_send(h, 1, "A?");
    vqlink_receive(h, 1, "%63s", text);
    EXPECT_STREQ(text, "fixed");
    vqlink_send(h, 1, "B? %d", 3);
    // The scan set takes printable ASCII including the space, where %s would stop after "echo-B?".
    vqlink_receive(h, 1, "%63[ -~]", text);
    EXPECT_STREQ(text, "echo-B? 3");
}

// Operations count from 1, and the numbered fault strikes once: the second send fails and the
// third succeeds.
TEST_F(StandIn, FaultsHitTheNthOperationOrMatchingTexts) {
    vqlinkctl_fail_nth(h, 2, -42);
    EXPECT_EQ(vqlink_send(h, 0, "ONE"), 0);
    EXPECT_EQ(vqlink_send(h, 0, "TWO"), -42);
    EXPECT_EQ(vqlink_send(h, 0, "THREE"), 0);
    vqlinkctl_fail_matching(h, "TRIG", -43);
    EXPECT_EQ(vqlink_send(h, 0, "TRIG:SOUR %s", "EXT"), -43);
    EXPECT_EQ(vqlink_strout(h, "TRIG\n", 5), -43);
    EXPECT_EQ(vqlink_send(h, 0, "INIT"), 0);
    // Three sends before the matching fault and three calls after it make six, so failed
    // operations are counted too.
    EXPECT_EQ(vqlinkctl_operation_count(h), 6u);
}

TEST_F(StandIn, RawBytesBlocksAndTimeouts) {
    // The embedded NUL would cut the data short if its length were taken from a C string.
    const char raw[] = {'A', '\0', 'B', '\n'};
    EXPECT_EQ(vqlink_strout(h, raw, 4), 0);
    EXPECT_EQ(last_text(), std::string(raw, 4));
    const unsigned char data[6] = {1, 2, 3, 4, 5, 6};
    uint32_t base = vqlink_block_buffer_addr(h);
    EXPECT_EQ(vqlink_blkout(h, base, 6, data), 0);
    // Starts zeroed, so the comparison can succeed only if the read delivered the bytes.
    unsigned char back[6] = {};
    EXPECT_EQ(vqlink_blkin(h, base, 6, back), 0);
    EXPECT_EQ(std::memcmp(back, data, 6), 0);
    uint32_t size = 0;
    vqlinkctl_memory(h, &size);
    // Starting 2 bytes before the end, a 6-byte read would run 4 bytes over.
    EXPECT_LT(vqlink_blkin(h, size - 2, 6, back), 0) << "past the end of the memory";

    int32_t saved = 0;
    EXPECT_EQ(vqlink_tmo_disable(h, &saved), 0);
    EXPECT_EQ(vqlinkctl_timeout_disabled(h), 1);
    EXPECT_EQ(vqlink_tmo_enable(h, saved), 0);
    EXPECT_EQ(vqlinkctl_timeout_disabled(h), 0);
    EXPECT_EQ(vqlinkctl_timeout(h), saved);
}

// Two threads send on separate handles at once; a lost or misplaced event would change one of the
// counts.
TEST_F(StandIn, HandlesAreIndependentAcrossThreads) {
    vqlinkctl_config cfg = vqlinkctl_default_config(0x12000201);
    ASSERT_EQ(vqlinkctl_register("PXI0::2::INSTR", &cfg), 0);
    int other = 0;
    ASSERT_EQ(vqlink_add("PXI0::2::INSTR", 2, &other), 0);
    auto hammer = [](int handle) {
        for (int i = 0; i < 2000; ++i) vqlink_send(handle, 0, "N %d", i);
    };
    std::thread a(hammer, h), b(hammer, other);
    // Both threads must finish before the counts are read.
    a.join();
    b.join();
    EXPECT_EQ(vqlinkctl_event_count(h), 2000u);
    EXPECT_EQ(vqlinkctl_event_count(other), 2000u);
}

}  // namespace
