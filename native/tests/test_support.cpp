// Fixture access and temporary folders for the core tests.
#include "test_support.h"

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <stdlib.h>

namespace tidewisp::testing {

// Reads fixture files as raw bytes from TIDEWISP_FIXTURE_DIR, turns bytes into text, and gives a
// test its own folder on disk for as long as a TemporaryFolder lives.
std::vector<std::uint8_t> fixtureFile(const std::string& relative_path) {
    std::ifstream in(std::filesystem::path(TIDEWISP_FIXTURE_DIR) / relative_path, std::ios::binary);
    if (!in) {
        throw std::runtime_error("missing fixture file " + relative_path);
    }
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string asText(const std::vector<std::uint8_t>& bytes) {
    return {bytes.begin(), bytes.end()};
}

TemporaryFolder::TemporaryFolder() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "tidewisp-test-XXXXXX").string();
    // mkdtemp replaces the X's in place, so pattern holds the real folder name only after this
    // call.
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot create a temporary folder");
    }
    path = pattern;
}

TemporaryFolder::~TemporaryFolder() {
    // Errors are collected here and ignored, because an exception leaving a destructor would end
    // the test program.
    std::error_code ec;
    // A test may have taken permissions away from the folder, and without them its contents could
    // not be removed.
    std::filesystem::permissions(path, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(path, ec);
}

} // namespace tidewisp::testing
