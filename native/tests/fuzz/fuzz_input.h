// Splits a fuzz input into the text fields a target needs: fields are separated by NUL bytes,
// and a field the input runs out before is missing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace tidewisp::fuzz {

inline std::vector<std::optional<std::string_view>> fields(const std::uint8_t* data,
                                                           std::size_t size, std::size_t count) {
    std::vector<std::optional<std::string_view>> out(count);
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t end = rest.find('\0');
        out[i] = rest.substr(0, end);
        if (end == std::string_view::npos) {
            break;
        }
        rest.remove_prefix(end + 1);
    }
    return out;
}

} // namespace tidewisp::fuzz
