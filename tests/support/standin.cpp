#include "support/standin.hpp"

#include <algorithm>
#include <cstdio>

namespace vqtest {

namespace {

// Rebuilds the whole log on each call. Null format and text pointers become empty strings, and the
// text is built from its recorded length, so embedded NUL bytes survive.
std::vector<Op> log_of(int handle) {
    std::vector<Op> out;
    size_t n = vqlinkctl_event_count(handle);
    for (size_t i = 0; i < n; ++i) {
        vqlinkctl_event e{};
        if (vqlinkctl_event_at(handle, i, &e) != 0) break;
        out.push_back({e.kind, e.flag, e.format ? e.format : "", e.text ? std::string(e.text, e.length) : "",
                       e.address, e.count, e.result});
    }
    return out;
}

// The switch has no default, so compilers that warn about unhandled enumerators can point out a
// new kind; a value outside the enumeration gives "?".
const char *kind_name(vqlinkctl_kind kind) {
    switch (kind) {
    case VQLINKCTL_SEND: return "send";
    case VQLINKCTL_RECEIVE: return "receive";
    case VQLINKCTL_STROUT: return "strout";
    case VQLINKCTL_BLKIN: return "block in";
    case VQLINKCTL_BLKOUT: return "block out";
    case VQLINKCTL_TMO_DISABLE: return "time-out off";
    case VQLINKCTL_TMO_ENABLE: return "time-out on";
    case VQLINKCTL_CLEAR: return "clear";
    case VQLINKCTL_ABORT: return "abort";
    case VQLINKCTL_REVISION: return "revision";
    case VQLINKCTL_REMOVE: return "remove";
    }
    return "?";
}

// Other receive errors, such as an unparsable reply, do not count here: a reply was there.
bool unanswered(const Op &op) {
    return op.kind == VQLINKCTL_RECEIVE && (op.result == VQLINK_ERR_TIMEOUT || op.result == VQLINK_ERR_NO_QUERY);
}

// Traffic the test must have checked: everything that reaches the instrument.
bool traffic(const Op &op) { return op.kind != VQLINKCTL_RECEIVE; }

}  // namespace

// Texts are cut at 120 characters to keep failure messages readable; sends and receives show their
// text even when it is empty, as "".
std::string describe(const std::vector<Op> &ops) {
    std::string out;
    for (const Op &op : ops) {
        char line[96];
        std::snprintf(line, sizeof line, "  %-12s", kind_name(op.kind));
        out += line;
        if (op.kind == VQLINKCTL_SEND || op.kind == VQLINKCTL_RECEIVE) out += " flag " + std::to_string(op.flag);
        if (op.kind == VQLINKCTL_BLKIN || op.kind == VQLINKCTL_BLKOUT)
            out += " @" + std::to_string(op.address) + " " + std::to_string(op.count) + " bytes";
        if (!op.text.empty() || op.kind == VQLINKCTL_SEND || op.kind == VQLINKCTL_RECEIVE)
            out += " \"" + op.text.substr(0, 120) + (op.text.size() > 120 ? "...\"" : "\"");
        if (op.kind == VQLINKCTL_RECEIVE) out += " (" + op.format + ")";
        out += " -> " + std::to_string(op.result);
        if (unanswered(op)) out += "  <- no reply scripted";
        out += "\n";
    }
    return out.empty() ? "  (nothing)\n" : out;
}

int HardwareTest::open(uint32_t model, const std::string &resource) {
    return open(vqlinkctl_default_config(model), resource);
}

int HardwareTest::open(const vqlinkctl_config &config, const std::string &resource) {
    EXPECT_EQ(vqlinkctl_register(resource.c_str(), &config), 0);
    uint32_t model = 0;
    int handle = 0;
    EXPECT_EQ(vqscopeM_init(resource.c_str(), 0, 0, 2, &model, &handle), 0);
    EXPECT_EQ(model, config.model);
    vqlinkctl_clear_log(handle);
    watch(handle);
    return handle;
}

void HardwareTest::watch(int handle) { watched(handle); }

// Finds or creates the entry, so any helper may name a handle first. The reference is good only
// until another new handle is added, since the vector may then move its entries.
HardwareTest::Watched &HardwareTest::watched(int handle) {
    for (Watched &w : watched_)
        if (w.handle == handle) return w;
    Watched w;
    w.handle = handle;
    watched_.push_back(w);
    return watched_.back();
}

// Marks the log checked up to its present length; operations logged later stay unchecked until the
// next call.
std::vector<Op> HardwareTest::ops(int handle) {
    std::vector<Op> out = log_of(handle);
    Watched &w = watched(handle);
    w.checked = std::max(w.checked, out.size());
    return out;
}

std::vector<std::string> HardwareTest::sent(int handle) {
    std::vector<std::string> out;
    for (const Op &op : ops(handle))
        if (op.kind == VQLINKCTL_SEND) out.push_back(op.text);
    return out;
}

std::vector<std::string> HardwareTest::sent_with_flags(int handle) {
    std::vector<std::string> out;
    for (const Op &op : ops(handle))
        if (op.kind == VQLINKCTL_SEND) out.push_back(std::to_string(op.flag) + ":" + op.text);
    return out;
}

// Allowances add up over calls, whereas expect_unread() replaces the earlier number.
void HardwareTest::expect_unanswered(int handle, size_t count) { watched(handle).unanswered += count; }

void HardwareTest::expect_unread(int handle, size_t count) { watched(handle).unread = count; }

void HardwareTest::relax_exchange(int handle, const char *why) { watched(handle).relaxed = why; }

// Collects all problems of one handle into a single failure. Unread replies are judged only at the
// end, since a reply may be queued before a log clearing and read after it.
void HardwareTest::audit(Watched &w, bool at_end) {
    const std::vector<Op> log = log_of(w.handle);
    if (!w.relaxed.empty() || !relaxed_test_.empty()) return;
    std::string problems;
    for (size_t i = std::min(w.checked, log.size()); i < log.size(); ++i)
        if (traffic(log[i])) {
            problems += "  sent but never checked by the test: " + std::string(kind_name(log[i].kind)) + " \"" +
                        log[i].text + "\"\n";
        }
    // With 3 unanswered queries and 1 allowed, 2 are reported and the allowance drops to 0; with 1
    // unanswered and 3 allowed, 2 remain for the log that follows.
    size_t missing = 0;
    for (const Op &op : log) missing += unanswered(op);
    if (missing > w.unanswered) {
        problems += "  " + std::to_string(missing - w.unanswered) + " quer" + (missing - w.unanswered == 1 ? "y" : "ies") +
                    " found no reply scripted\n";
        w.unanswered = 0;
    } else {
        w.unanswered -= missing;
    }
    if (at_end) {
        size_t left = vqlinkctl_pending_replies(w.handle);
        if (left > w.unread)
            problems += "  " + std::to_string(left - w.unread) + " scripted repl" + (left - w.unread == 1 ? "y" : "ies") +
                        " never read\n";
        else if (left < w.unread)
            problems += "  " + std::to_string(w.unread) + " replies were to be left unread, " + std::to_string(left) +
                        " are\n";
    }
    // The mark is an index into the log, so it restarts at 0 for the emptied one.
    w.checked = 0;
    if (!problems.empty())
        ADD_FAILURE() << "strict exchange on handle " << w.handle << ":\n"
                      << problems << "the exchange" << (at_end ? "" : " before the log was cleared") << ":\n"
                      << describe(log);
}

void HardwareTest::clear_log(int handle) {
    audit(watched(handle), false);
    vqlinkctl_clear_log(handle);
}

void HardwareTest::reset_instruments() {
    for (Watched &w : watched_) audit(w, true);
    watched_.clear();
    vqlinkctl_reset();
}

void HardwareTest::TearDown() {
    for (Watched &w : watched_) audit(w, true);
    watched_.clear();
    vqlinkctl_reset();
}

int SimTest::open(const char *resource) {
    int handle = -1;
    EXPECT_EQ(vqscopeM_initialize(resource, 0, 0, &handle), 1);
    return handle;
}

}  // namespace vqtest
