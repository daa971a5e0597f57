// Semantic versions (major.minor.patch[-pre-release][+build]): a strict parser and printer.
#pragma once

#include "base/expected.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace tidewisp {

struct SemanticVersion {
    std::uint64_t major = 0;
    std::uint64_t minor = 0;
    std::uint64_t patch = 0;
    std::string pre_release; // dot-separated identifiers, empty when absent
    std::string build;       // dot-separated identifiers, empty when absent
    friend bool operator==(const SemanticVersion&, const SemanticVersion&) = default;
};

// The error text names what is wrong with the input, e.g. "leading zero in minor version".
Expected<SemanticVersion, std::string> parseSemanticVersion(std::string_view text);
std::string toString(const SemanticVersion& version);

} // namespace tidewisp
