#include "support/rows.hpp"

#include <charconv>
#include <cmath>
#include <cstdlib>

#include "support/standin.hpp"

namespace vqtest {

std::string text(double v) {
    char buffer[64];
    // Without a precision argument this gives the shortest text that reads back as the same
    // double, such as 0.1. It adds no terminator, so the end pointer sets the length.
    auto result = std::to_chars(buffer, buffer + sizeof buffer, v);
    return std::string(buffer, result.ptr);
}

namespace {

std::vector<std::string> fields(const std::string &s) {
    std::vector<std::string> out;
    std::string field;
    for (char c : s) {
        if (c == ' ' || c == ',') {
            if (!field.empty()) out.push_back(field);
            field.clear();
        } else {
            field += c;
        }
    }
    if (!field.empty()) out.push_back(field);
    return out;
}

bool number(const std::string &s, double &v) {
    char *end = nullptr;
    v = std::strtod(s.c_str(), &end);
    // The whole field must be consumed: "5" is a number, "5V" is not.
    return !s.empty() && end == s.c_str() + s.size();
}

bool all_untouched(const std::string &out) {
    for (const std::string &f : fields(out))
        if (f != "untouched") return false;
    // Text without any fields also counts as untouched.
    return true;
}

}  // namespace

bool same_outputs(const std::string &actual, const std::string &expected) {
    const auto a = fields(actual), e = fields(expected);
    if (a.size() != e.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        double x, y;
        if (number(a[i], x) && number(e[i], y)) {
            // Equality is exact, with no tolerance, so "1e3" matches "1000". NaN differs from
            // itself, so a pair of them is accepted separately.
            if (!(x == y || (std::isnan(x) && std::isnan(y)))) return false;
        } else if (a[i] != e[i]) {
            return false;
        }
    }
    return true;
}

void HardwareTest::run_row(int handle, const Row &row) {
    SCOPED_TRACE(row.name);
    clear_log(handle);
    replies(handle, row.replies.items());
    if (row.status == VQLINK_ERR_TIMEOUT) expect_unanswered(handle);
    std::string out;
    EXPECT_EQ(row.call(handle, out), row.status);
    const std::vector<Op> log = ops(handle);
    if (row.sent.empty()) {
        EXPECT_TRUE(log.empty()) << "nothing may reach the instrument\n" << describe(log);
    } else {
        EXPECT_EQ(sent_with_flags(handle), row.sent.items()) << describe(log);
    }
    size_t receives = 0;
    for (const Op &op : log) {
        receives += op.kind == VQLINKCTL_RECEIVE;
        EXPECT_TRUE(op.kind == VQLINKCTL_SEND || op.kind == VQLINKCTL_RECEIVE)
            << "a row only sends and reads\n" << describe(log);
    }
    // A read that times out is logged but uses up no reply, hence the extra one: a time-out row
    // without replies expects one read.
    EXPECT_EQ(receives, row.replies.items().size() + (row.status == VQLINK_ERR_TIMEOUT)) << describe(log);
    if (!row.out.empty()) {
        EXPECT_TRUE(same_outputs(out, row.out)) << "outputs " << out << ", expected " << row.out;
    }
    if (row.format != nullptr) {
        std::vector<std::string> formats;
        for (const Op &op : log)
            if (op.kind == VQLINKCTL_RECEIVE) formats.push_back(op.format);
        EXPECT_EQ(formats, std::vector<std::string>{row.format});
    }
    EXPECT_EQ(pending(handle), 0u) << "scripted replies left unread";
}

void HardwareTest::run_rows(int handle, std::span<const Row> rows) {
    for (const Row &row : rows) run_row(handle, row);
}

void HardwareTest::expect_send_failures_passed_on(int handle, std::span<const Row> rows, int status) {
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // The first sent command is used below, so a row that sends nothing cannot be run here.
        ASSERT_FALSE(row.sent.empty());
        clear_log(handle);
        vqlinkctl_fail_nth(handle, 1, status);
        std::string out;
        EXPECT_EQ(row.call(handle, out), status);
        EXPECT_EQ(sent_with_flags(handle), std::vector<std::string>{row.sent.items().front()}) << describe(ops(handle));
        if (!row.out.empty()) {
            EXPECT_TRUE(all_untouched(out)) << out;
        }
        // Disarms the failure so that it does not carry over to later calls.
        vqlinkctl_fail_nth(handle, 0, 0);
    }
}

void HardwareTest::expect_failures_leave_outputs(int handle, std::span<const Row> rows, std::optional<int> unreadable) {
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_EQ(row.sent.items().size(), 1u);
        ASSERT_EQ(row.replies.items().size(), 1u);
        const std::vector<std::string> query = row.sent.items();
        std::string out;

        {
            SCOPED_TRACE("the query's send fails");
            clear_log(handle);
            vqlinkctl_fail_nth(handle, 1, -55);
            EXPECT_EQ(row.call(handle, out), -55);
            EXPECT_EQ(sent_with_flags(handle), query) << "no read after a failed send\n" << describe(ops(handle));
            EXPECT_EQ(ops(handle).size(), 1u) << describe(ops(handle));
            EXPECT_TRUE(all_untouched(out)) << out;
        }
        {
            SCOPED_TRACE("the read of the reply fails");
            clear_log(handle);
            replies(handle, row.replies.items());
            // Operation 1 is the query's send and operation 2 the read, which is why rows here
            // must have one command and one reply.
            vqlinkctl_fail_nth(handle, 2, -56);
            out.clear();
            EXPECT_EQ(row.call(handle, out), -56);
            EXPECT_EQ(sent_with_flags(handle), query);
            EXPECT_TRUE(all_untouched(out)) << out;
            EXPECT_EQ(pending(handle), 1u) << "the reply is still there";
            // Clears the log only; the unread reply stays queued for the next call.
            clear_log(handle);
            out.clear();
            EXPECT_EQ(row.call(handle, out), row.status) << "the next call reads the reply left";
            EXPECT_EQ(sent_with_flags(handle), query);
            if (!row.out.empty()) {
                EXPECT_TRUE(same_outputs(out, row.out)) << out;
            }
        }
        {
            SCOPED_TRACE("no reply comes");
            clear_log(handle);
            expect_unanswered(handle);
            out.clear();
            EXPECT_EQ(row.call(handle, out), VQLINK_ERR_TIMEOUT);
            EXPECT_EQ(sent_with_flags(handle), query);
            EXPECT_TRUE(all_untouched(out)) << out;
        }
        {
            SCOPED_TRACE("the reply is neither a number nor a keyword");
            clear_log(handle);
            reply(handle, "x");
            out.clear();
            int status = row.call(handle, out);
            if (unreadable) {
                EXPECT_EQ(status, *unreadable);
            } else {
                // Without an exact code from the caller, any negative status will do.
                EXPECT_LT(status, 0);
            }
            EXPECT_EQ(sent_with_flags(handle), query);
            EXPECT_TRUE(all_untouched(out)) << out;
            // An unreadable reply is still consumed, so it cannot be taken for the answer to a
            // later query.
            EXPECT_EQ(pending(handle), 0u);
        }
    }
}

}  // namespace vqtest
