// Trace lines on a descriptor the benchmark or a test hands over.
#include "trace.h"

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace tidewisp {
namespace {

int trace_fd = -1;

double wallClockMs() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

} // namespace

void openTrace(std::optional<int> fd) {
    trace_fd = fd && fcntl(*fd, F_SETFD, FD_CLOEXEC) == 0 ? *fd : -1;
}

bool tracing() {
    return trace_fd >= 0;
}

void trace(std::string_view event, std::string_view detail) {
    if (trace_fd < 0) {
        return;
    }
    char time_text[32];
    std::snprintf(time_text, sizeof time_text, " %.3f", wallClockMs());
    std::string line(event);
    line += time_text;
    if (!detail.empty()) {
        line += ' ';
        line += detail;
    }
    line += '\n';
    // One write per line keeps lines whole; a failing trace is dropped, never reported.
    std::size_t written = 0;
    while (written < line.size()) {
        const ssize_t n = write(trace_fd, line.data() + written, line.size() - written);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            trace_fd = -1;
            return;
        }
        written += static_cast<std::size_t>(n);
    }
}

} // namespace tidewisp
