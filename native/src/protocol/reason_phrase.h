// The standard reason phrase of an HTTP status code, which the web views take with each answer.
#pragma once

#include <cstdint>
#include <string_view>

namespace tidewisp {

// "OK" for a code that has no standard phrase.
std::string_view reasonPhraseFor(std::uint16_t status);

} // namespace tidewisp
