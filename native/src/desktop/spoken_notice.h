// What the shell may hand a screen reader when the page asks for a sentence to be spoken: plain
// text of bounded length, or nothing. The page's message is only ever spoken, never acted on.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tidewisp {

// About a minute of speech; a longer reply is read in full from the conversation.
inline constexpr std::size_t kMaxSpokenCharacters = 1000;

// The sentence to speak for `message` (bytes as the page sent them): invalid UTF-8 repaired,
// control characters and runs of white space made one space, trimmed, and cut after
// kMaxSpokenCharacters code points with "…". Nothing when no text is left.
std::optional<std::string> spokenNoticeText(std::string_view message);

} // namespace tidewisp
