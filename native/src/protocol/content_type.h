// File types by leading bytes: an ordered signature table, first match wins, text types last.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace tidewisp {

// The type of the first signature in the table that the bytes match, or nothing.
std::optional<std::string_view> sniffContentType(std::span<const std::uint8_t> bytes);

// The type for a lookup path's extension (text after the last "."), "text/html" when unknown.
std::string_view contentTypeForExtension(std::string_view lookup_path);

} // namespace tidewisp
