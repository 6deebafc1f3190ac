// trigger_fixture.hpp - table rows and checks shared by the trigger tests.
#pragma once

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "support/standin.hpp"

namespace trigtest {

constexpr uint32_t kModel = 0x12010202;  // any hardware model; only the fiducial calls differ
constexpr int kInjected = -77;           // a status no layer produces by itself

// One setter call and the single command it must send ("0:TEXT"), or null for "sends nothing".
using SetCall = int (*)(int handle);
struct SetRow {
    const char *name;
    SetCall call;
    const char *command;
};

// One query call (its output widened to double), the query text it must send, the scripted
// reply and the value it must write.
using QueryCall = int (*)(int handle, double *out);
struct QueryRow {
    const char *name;
    QueryCall call;
    const char *query;
    const char *reply;
    double expected;
};

// Adapts a query with an int output to a QueryCall; the output starts at a sentinel.
constexpr int kSentinel = -12345;
template <int (*F)(int, int *)>
int int_output(int handle, double *out) {
    int value = kSentinel;
    int status = F(handle, &value);
    *out = value;
    return status;
}

class TriggerHw : public vqtest::HardwareTest {
protected:
    void SetUp() override {
        HardwareTest::SetUp();
        h = open(kModel);
    }

    void expect_setter(const SetRow &row) {
        SCOPED_TRACE(row.name);
        vqlinkctl_clear_log(h);
        EXPECT_EQ(row.call(h), 0);
        if (row.command) {
            EXPECT_EQ(sent_with_flags(h), std::vector<std::string>{row.command});
        } else {
            EXPECT_TRUE(ops(h).empty());
        }
    }

    void expect_query(const QueryRow &row) {
        SCOPED_TRACE(row.name);
        vqlinkctl_clear_log(h);
        reply(h, row.reply);
        double out = kSentinel;
        EXPECT_EQ(row.call(h, &out), 0);
        EXPECT_EQ(out, row.expected);
        EXPECT_EQ(sent_with_flags(h), std::vector<std::string>{std::string("1:") + row.query});
        EXPECT_EQ(pending(h), 0u);
    }

    // An aggregate of setters, each one send: failing the i-th operation returns that status
    // and nothing after it is sent.
    void expect_stops_at_each_send(SetCall call, const std::vector<std::string> &commands) {
        for (size_t i = 1; i <= commands.size(); ++i) {
            SCOPED_TRACE("failing send " + std::to_string(i));
            vqlinkctl_clear_log(h);
            vqlinkctl_fail_nth(h, i, kInjected);
            EXPECT_EQ(call(h), kInjected);
            EXPECT_EQ(sent(h), std::vector<std::string>(commands.begin(), commands.begin() + i));
            vqlinkctl_fail_nth(h, 0, 0);
        }
    }

    // An aggregate of queries (each a send and a receive), answered by @p exchange: failing
    // either operation of the i-th query returns that status and asks nothing further.
    void expect_stops_at_each_query(SetCall call,
                                    const std::vector<std::pair<std::string, std::string>> &exchange) {
        for (const auto &[query, answer] : exchange) vqlinkctl_set_answer(h, query.c_str(), answer.c_str());
        std::vector<std::string> queries;
        for (const auto &e : exchange) queries.push_back(e.first);
        for (size_t n = 1; n <= 2 * exchange.size(); ++n) {
            SCOPED_TRACE("failing operation " + std::to_string(n));
            vqlinkctl_clear_log(h);
            vqlinkctl_fail_nth(h, n, kInjected);
            EXPECT_EQ(call(h), kInjected);
            size_t asked = (n + 1) / 2;
            EXPECT_EQ(sent(h), std::vector<std::string>(queries.begin(), queries.begin() + asked));
            vqlinkctl_fail_nth(h, 0, 0);
        }
    }

    // Replies that are no whole, exact keyword of a keyword query: each gives -902 and leaves
    // the output as it was.
    struct RefusedReply {
        QueryCall call;
        const char *reply;
    };
    void expect_refused_keywords(std::initializer_list<RefusedReply> rows) {
        for (const RefusedReply &row : rows) {
            SCOPED_TRACE(row.reply);
            reply(h, row.reply);
            double out = kSentinel;
            EXPECT_EQ(row.call(h, &out), -902);
            EXPECT_EQ(out, kSentinel) << "output left as it was";
        }
    }

    // The reply format a query reads with.
    std::string receive_format(const char *answer, SetCall call) {
        vqlinkctl_clear_log(h);
        reply(h, answer);
        EXPECT_GE(call(h), 0);
        for (const vqtest::Op &op : ops(h))
            if (op.kind == VQLINKCTL_RECEIVE) return op.format;
        return "";
    }

    int h = 0;
};

}  // namespace trigtest
