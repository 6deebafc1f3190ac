// status_trace.cpp - one line per I/O operation of a stand-in instrument, so that a test can
// state a whole exchange (commands, flags, reply formats, raw bytes, time-out switches).
#include <cstdio>
#include <string>

#include "support/standin.hpp"

namespace statustest {

std::string trace(int handle) {
    std::string out;
    size_t n = vqlinkctl_event_count(handle);
    for (size_t i = 0; i < n; ++i) {
        vqlinkctl_event e{};
        if (vqlinkctl_event_at(handle, i, &e) != 0) break;
        std::string text = e.text ? std::string(e.text, e.length) : "";
        std::string line;
        switch (e.kind) {
        case VQLINKCTL_SEND: line = std::to_string(e.flag) + ":" + text; break;
        case VQLINKCTL_RECEIVE: line = std::string("recv ") + (e.format ? e.format : ""); break;
        case VQLINKCTL_STROUT: {
            std::string shown;
            for (char c : text) shown += c == '\n' ? std::string("\\n") : std::string(1, c);
            line = "raw " + shown + "/" + std::to_string(e.count);
            break;
        }
        case VQLINKCTL_BLKIN: {
            char buffer[64];
            std::snprintf(buffer, sizeof buffer, "blkin 0x%08x %u", e.address, e.count);
            line = buffer;
            break;
        }
        case VQLINKCTL_TMO_DISABLE: line = "tmo off"; break;
        case VQLINKCTL_TMO_ENABLE: line = "tmo on"; break;
        case VQLINKCTL_CLEAR: line = "clear"; break;
        default: line = "op" + std::to_string(static_cast<int>(e.kind)); break;
        }
        if (!out.empty()) out += " | ";
        out += line;
    }
    return out;
}

}  // namespace statustest
