// standin.hpp - fixtures for tests: emulated hardware instruments on the stand-in I/O library
// and the simulated instrument.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "support/rows.hpp"
#include "vqlink_control.h"
#include "vqscope.h"
#include "vqscopesim.h"

namespace vqtest {

// One recorded I/O operation, copied out of the stand-in's log.
struct Op {
    vqlinkctl_kind kind;
    int flag;
    std::string format;
    std::string text;
    uint32_t address;
    uint32_t count;
    int result;
};

// The operations one per line, as a failure message shows them.
std::string describe(const std::vector<Op> &ops);

// A fresh stand-in for every test, with helpers to open emulated instruments and read back
// what the driver said to them.
//
// The exchange is strict. A test scripts its replies and checks the commands it expects
// (through ops(), sent() or sent_with_flags(), or a row of rows.hpp); the test fails, with
// the exchange printed, when
//   - a command was sent that the test never checked (checked traffic is everything logged
//     up to the last ops()/sent()/sent_with_flags() call),
//   - a query found no reply (unless the test said so with expect_unanswered()),
//   - a scripted reply is left unread when the test ends.
// The log is audited whenever it is cleared (clear_log(), reset_instruments()) and at the end
// of the test, for every handle open() gave or watch() was told of. A test that sends
// unexpected traffic on purpose says so for its handle with relax_exchange().
class HardwareTest : public ::testing::Test {
protected:
    void SetUp() override { vqlinkctl_reset(); }
    void TearDown() override;

    // Registers an instrument of @p model under @p resource, opens it through the driver
    // (no identity check, no reset) and clears its log. Returns the handle.
    int open(uint32_t model, const std::string &resource = "PXI0::5::INSTR");
    int open(const vqlinkctl_config &config, const std::string &resource);
    // Audits a handle the test opened itself.
    void watch(int handle);

    // Every recorded operation of @p handle; marks them checked.
    std::vector<Op> ops(int handle);
    // The formatted texts of the sends (flag ignored), in order; marks the log checked.
    std::vector<std::string> sent(int handle);
    // The sends as "0:TEXT" / "1:TEXT?" (flag, colon, text), to check the flags too; marks the
    // log checked.
    std::vector<std::string> sent_with_flags(int handle);
    // Queue replies, consumed in order.
    void reply(int handle, const std::string &text) const { vqlinkctl_push_reply(handle, text.c_str()); }
    void replies(int handle, const std::vector<std::string> &texts) const {
        for (const auto &t : texts) reply(handle, t);
    }
    size_t pending(int handle) const { return vqlinkctl_pending_replies(handle); }

    // Audits, then forgets, the log of @p handle.
    void clear_log(int handle);
    // Audits every handle, then removes every instrument (to register others in one test).
    void reset_instruments();
    // The next @p count queries on @p handle are meant to find no reply.
    void expect_unanswered(int handle, size_t count = 1);
    // The test leaves exactly @p count scripted replies unread on purpose (the call must stop
    // before it reads them).
    void expect_unread(int handle, size_t count);
    // Turns the checks off for @p handle for the rest of the test: it is meant to see traffic
    // the test does not script (fault injection over whole call sequences, random replies).
    void relax_exchange(int handle, const char *why);
    // The same for every handle of this test: one that injects faults into whole sequences of
    // calls, or scripts replies past where a call stops, without checking each step.
    void relax_exchange(const char *why) { relaxed_test_ = why; }

    // ---- table rows (rows.hpp) ----
    // Runs @p row on @p handle, its log cleared first, and checks every part of it.
    void run_row(int handle, const Row &row);
    void run_rows(int handle, std::span<const Row> rows);
    void run_rows(int handle, std::initializer_list<Row> rows) { run_rows(handle, std::span<const Row>(rows)); }
    // The first send of each row fails with @p status: the status comes back, nothing further
    // reaches the instrument and every output is left alone.
    void expect_send_failures_passed_on(int handle, std::span<const Row> rows, int status = -1234);
    // Each query row (one query, one reply): a failed send, a failed read, no reply at all and a
    // reply that cannot be read each return their status and leave every output alone; the
    // reply a failed read did not take is read by the next call. @p unreadable: the status of
    // the unreadable reply when the rows share one, else any failure will do.
    void expect_failures_leave_outputs(int handle, std::span<const Row> rows, std::optional<int> unreadable = {});

private:
    struct Watched {
        int handle = 0;
        size_t checked = 0;     // log entries up to here were looked at by the test
        size_t unanswered = 0;  // queries allowed to find no reply
        size_t unread = 0;      // scripted replies meant to be left unread
        std::string relaxed;    // why the checks are off, empty when they are on
    };
    Watched &watched(int handle);
    void audit(Watched &w, bool at_end);
    std::vector<Watched> watched_;
    std::string relaxed_test_;
};

// Opens a simulated instrument by resource string for each test.
class SimTest : public ::testing::Test {
protected:
    int open(const char *resource = "SIM VQ7312 VXI");
};

}  // namespace vqtest
