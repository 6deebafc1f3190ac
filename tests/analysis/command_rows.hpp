// command_rows.hpp - tables of setters and queries for the analysis tests: each setter row
// names the command it must send, each query row the query, the reply it gets and the output
// and status that must result; outputs are compared as text, "untouched" when unwritten.
#pragma once

#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "support/standin.hpp"

namespace rows {

inline std::string text(double v) {
    std::ostringstream s;
    s << v;
    return s.str();
}

struct SetterRow {
    const char *name;
    int (*call)(int handle);
    const char *command;
};

struct QueryRow {
    const char *name;
    int (*call)(int handle, std::string &out);  // outputs as text, "untouched" if unwritten
    const char *query;
    const char *reply;
    int status;
    const char *out;
};

// Outputs start at this value; an output still holding it was not written.
constexpr int kUnset = -77;

template <class T>
std::string render(T v) {
    return v == static_cast<T>(kUnset) ? "untouched" : text(static_cast<double>(v));
}

// Reads a query with one output into @p out.
template <class T, class F>
int read1(std::string &out, F query) {
    T v = static_cast<T>(kUnset);
    int status = query(&v);
    out = render(v);
    return status;
}

// Reads a query with two outputs into @p out, separated by a space.
template <class T, class F>
int read2(std::string &out, F query) {
    T a = static_cast<T>(kUnset), b = static_cast<T>(kUnset);
    int status = query(&a, &b);
    out = render(a) + " " + render(b);
    return status;
}

class CommandRows : public vqtest::HardwareTest {
protected:
    using Strings = std::vector<std::string>;

    // Each setter sends its command and passes a failed send's status on.
    void expect_setters(int h, std::span<const SetterRow> setters) {
        for (const SetterRow &row : setters) {
            SCOPED_TRACE(row.name);
            vqlinkctl_clear_log(h);
            EXPECT_EQ(row.call(h), 0);
            EXPECT_EQ(sent_with_flags(h), Strings{std::string("0:") + row.command});
            vqlinkctl_fail_nth(h, 1, -1234);
            EXPECT_EQ(row.call(h), -1234);
        }
    }

    // Each query asks its query, reads exactly one reply and converts it.
    void expect_queries(int h, std::span<const QueryRow> queries) {
        for (const QueryRow &row : queries) {
            SCOPED_TRACE(row.name);
            vqlinkctl_clear_log(h);
            reply(h, row.reply);
            std::string out;
            EXPECT_EQ(row.call(h, out), row.status);
            EXPECT_EQ(sent_with_flags(h), Strings{std::string("1:") + row.query});
            EXPECT_EQ(out, row.out);
            EXPECT_EQ(pending(h), 0u);
        }
    }

    // A failed send and a missing reply are returned and leave every output untouched.
    void expect_failures_leave_outputs(int h, std::span<const QueryRow> queries) {
        for (const QueryRow &row : queries) {
            SCOPED_TRACE(row.name);
            std::string out;
            vqlinkctl_fail_nth(h, 1, -55);
            EXPECT_EQ(row.call(h, out), -55);
            EXPECT_EQ(out.find_first_not_of("untouched "), std::string::npos) << out;
            EXPECT_EQ(row.call(h, out), VQLINK_ERR_TIMEOUT);  // nothing scripted
            EXPECT_EQ(out.find_first_not_of("untouched "), std::string::npos) << out;
        }
    }
};

}  // namespace rows
