/*
 * Builds a whole log line in a stack buffer and writes it to stderr with one fwrite, and escapes
 * client text into a quoted form fit for such a line.
 */
#include "log.hpp"

#include <cstdarg>
#include <cstdio>
#include <ctime>

namespace vqserver {

void log_line(const char *format, ...) {
    char line[1024];
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm utc{};
    gmtime_r(&now.tv_sec, &utc);
    size_t n = strftime(line, sizeof line, "%Y-%m-%dT%H:%M:%S", &utc);
    // Milliseconds come from whole division: 7,000,000 ns prints as ".007Z".
    n += static_cast<size_t>(std::snprintf(line + n, sizeof line - n, ".%03ldZ vqscope-server: ", now.tv_nsec / 1000000));
    va_list args;
    va_start(args, format);
    const int body = std::vsnprintf(line + n, sizeof line - n - 1, format, args);
    va_end(args);
    if (body > 0) n += static_cast<size_t>(body);
    // vsnprintf returns the length it wanted, so n can pass the end after truncation; at most 1022
    // leaves room for the newline.
    if (n > sizeof line - 2) n = sizeof line - 2;
    line[n++] = '\n';
    std::fwrite(line, 1, n, stderr);
    std::fflush(stderr);
}

std::string quoted(const std::string &text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c >= 0x20 && c < 0x7f && c != '"' && c != '\\') {
            out.push_back(static_cast<char>(c));
        } else {
            // Four characters and the NUL: a newline becomes \x0a.
            char escape[5];
            std::snprintf(escape, sizeof escape, "\\x%02x", c);
            out += escape;
        }
    }
    return out + "\"";
}

}  // namespace vqserver
