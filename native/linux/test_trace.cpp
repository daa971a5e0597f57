// Appends a line to the file named by TIDEWISP_TEST_TRACE, if any.
#include "test_trace.h"

#include <cstdio>
#include <cstdlib>

namespace tidewisp {

void traceForTests(std::string_view line) {
    const char* path = std::getenv("TIDEWISP_TEST_TRACE");
    if (path == nullptr || *path == '\0') {
        return;
    }
    if (std::FILE* file = std::fopen(path, "a")) {
        std::fwrite(line.data(), 1, line.size(), file);
        std::fputc('\n', file);
        std::fclose(file);
    }
}

} // namespace tidewisp
