// Strict semantic-version parsing: numeric parts without leading zeros, identifiers of
// [0-9A-Za-z-], nothing else accepted.
#include "base/semantic_version.h"

#include <limits>
#include <optional>

namespace tidewisp {
namespace {

using ParseError = Unexpected<std::string>;

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

bool isIdentifierChar(char c) {
    return isDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

bool allDigits(std::string_view text) {
    for (char c : text) {
        if (!isDigit(c)) {
            return false;
        }
    }
    return true;
}

// The checks run from empty to non-digit to leading zero, so the error names the first rule
// broken, and the loop below can subtract '0' without looking again. A lone "0" passes, while "01"
// does not.
Expected<std::uint64_t, std::string> parseNumber(std::string_view text, std::string_view what) {
    if (text.empty()) {
        return ParseError{"empty " + std::string(what) + " version"};
    }
    if (!allDigits(text)) {
        return ParseError{"unexpected character in " + std::string(what) + " version"};
    }
    if (text.size() > 1 && text[0] == '0') {
        return ParseError{"leading zero in " + std::string(what) + " version"};
    }
    std::uint64_t value = 0;
    for (char c : text) {
        const auto digit = static_cast<std::uint64_t>(c - '0');
        // Tested before the multiplication, because unsigned arithmetic would wrap silently. The
        // maximum is 18446744073709551615: with value 1844674407370955161 a next digit 5 still
        // fits, but for 6 the quotient drops to 1844674407370955160 and the number is refused.
        if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) {
            return ParseError{std::string(what) + " version is too large"};
        }
        value = value * 10 + digit;
    }
    return value;
}

// Dot-separated, non-empty identifiers; numeric pre-release identifiers have no leading zero.
std::optional<std::string> identifierListError(std::string_view list, std::string_view what,
                                               bool numeric_without_leading_zero) {
    std::size_t start = 0;
    while (true) {
        const std::size_t dot = list.find('.', start);
        // A trailing dot leaves start equal to the list's size, which substr accepts and answers
        // with an empty part, so "rc." fails like "rc..1" or an empty list.
        const std::string_view part = list.substr(
            start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
        if (part.empty()) {
            return "empty identifier in " + std::string(what);
        }
        for (char c : part) {
            if (!isIdentifierChar(c)) {
                return "unexpected character in " + std::string(what);
            }
        }
        // Only purely numeric parts are held to this: "01" is refused, "0" and "0a" pass. Build
        // metadata is checked with the flag off, so "001" is fine there.
        if (numeric_without_leading_zero && part.size() > 1 && part[0] == '0' && allDigits(part)) {
            return "leading zero in " + std::string(what) + " identifier";
        }
        if (dot == std::string_view::npos) {
            return std::nullopt;
        }
        start = dot + 1;
    }
}

} // namespace

Expected<SemanticVersion, std::string> parseSemanticVersion(std::string_view text) {
    if (text.empty()) {
        return ParseError{"empty version"};
    }
    SemanticVersion version;
    std::string_view core = text;
    // The build part has to come off first, since it may hold dashes itself: in "1.0.0+a-b" the
    // dash search below would otherwise cut inside the metadata. A second '+' lands in build and
    // fails the character check.
    if (const std::size_t plus = core.find('+'); plus != std::string_view::npos) {
        const std::string_view build = core.substr(plus + 1);
        if (auto error = identifierListError(build, "build metadata", false)) {
            return ParseError{*error};
        }
        version.build = std::string(build);
        core = core.substr(0, plus);
    }
    // Only the first dash separates; "1.0.0-a-b" gives the pre-release "a-b".
    if (const std::size_t dash = core.find('-'); dash != std::string_view::npos) {
        const std::string_view pre = core.substr(dash + 1);
        if (auto error = identifierListError(pre, "pre-release", true)) {
            return ParseError{*error};
        }
        version.pre_release = std::string(pre);
        core = core.substr(0, dash);
    }
    const std::size_t first_dot = core.find('.');
    const std::size_t second_dot =
        first_dot == std::string_view::npos ? first_dot : core.find('.', first_dot + 1);
    if (second_dot == std::string_view::npos) {
        return ParseError{"expected major.minor.patch"};
    }
    const auto major = parseNumber(core.substr(0, first_dot), "major");
    const auto minor = parseNumber(core.substr(first_dot + 1, second_dot - first_dot - 1), "minor");
    const auto patch = parseNumber(core.substr(second_dot + 1), "patch");
    // The parts must be checked before they are dereferenced below; with several bad ones, the
    // error of the leftmost is returned.
    for (const auto* part : {&major, &minor, &patch}) {
        if (!part->has_value()) {
            return ParseError{part->error()};
        }
    }
    version.major = *major;
    version.minor = *minor;
    version.patch = *patch;
    return version;
}

// Gives back exactly the text that parseSemanticVersion accepted, because numbers with leading
// zeros never get in. An empty string can stand for an absent suffix, since the parser refuses
// "1.0.0-" and "1.0.0+".
std::string toString(const SemanticVersion& version) {
    std::string text = std::to_string(version.major) + "." + std::to_string(version.minor) + "." +
                       std::to_string(version.patch);
    if (!version.pre_release.empty()) {
        text += "-" + version.pre_release;
    }
    if (!version.build.empty()) {
        text += "+" + version.build;
    }
    return text;
}

} // namespace tidewisp
