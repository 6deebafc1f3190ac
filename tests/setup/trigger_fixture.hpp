// trigger_fixture.hpp - the instrument and the early-stop checks of aggregates shared by the
// trigger tests; their table rows go through the shared row runner.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "support/standin.hpp"

namespace trigtest {

constexpr uint32_t kModel = 0x12010202;  // any hardware model; only the fiducial calls differ
constexpr int kInjected = -77;           // a status no layer produces by itself

constexpr int kSentinel = -12345;        // outputs start here in the hand-written checks

using SetCall = int (*)(int handle);

class TriggerHw : public vqtest::HardwareTest {
protected:
    void SetUp() override {
        HardwareTest::SetUp();
        h = open(kModel);
    }

    // An aggregate of setters, each one send: failing the i-th operation returns that status
    // and nothing after it is sent.
    void expect_stops_at_each_send(SetCall call, const std::vector<std::string> &commands) {
        for (size_t i = 1; i <= commands.size(); ++i) {
            SCOPED_TRACE("failing send " + std::to_string(i));
            clear_log(h);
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
            clear_log(h);
            vqlinkctl_fail_nth(h, n, kInjected);
            EXPECT_EQ(call(h), kInjected);
            size_t asked = (n + 1) / 2;
            EXPECT_EQ(sent(h), std::vector<std::string>(queries.begin(), queries.begin() + asked));
            vqlinkctl_fail_nth(h, 0, 0);
        }
    }

    int h = 0;
};

}  // namespace trigtest
