// log.hpp - the server's log: one line per event on standard error, with the time in UTC.
#pragma once

#include <string>

namespace vqserver {

// printf-style; the line is written in one piece, so lines of several threads never mix.
void log_line(const char *format, ...) __attribute__((format(printf, 1, 2)));

// Client-chosen text for the log: in quotes, with anything but printable ASCII escaped, so a
// resource string cannot forge or break log lines.
std::string quoted(const std::string &text);

}  // namespace vqserver
