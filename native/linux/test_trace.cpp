// Appends a line to the end-to-end tests' trace file, if there is one.
#include "test_trace.h"

#include <cstdio>
#include <utility>

namespace tidewisp {
namespace {

std::string trace_file;

} // namespace

void traceTestsTo(std::string file) {
    trace_file = std::move(file);
}

void traceForTests(std::string_view line) {
    if (trace_file.empty()) {
        return;
    }
    if (std::FILE* file = std::fopen(trace_file.c_str(), "a")) {
        std::fwrite(line.data(), 1, line.size(), file);
        std::fputc('\n', file);
        std::fclose(file);
    }
}

} // namespace tidewisp
