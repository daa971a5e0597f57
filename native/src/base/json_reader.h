// Reading one string out of JSON text that comes from outside (a service's answer): nothing in
// the text is trusted, depth is bounded, and whatever is not JSON on the way reads as absent.
#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

namespace tidewisp {

// The string at `path`, a chain of object member names from the top-level value down, with its
// escapes decoded (an unpaired surrogate becomes U+FFFD). None when a member is missing, the
// value there is not a string, or the text breaks off or is not JSON before it is reached. The
// first member of a name counts; the text after the string is not looked at.
std::optional<std::string> jsonStringAt(std::string_view text,
                                        std::initializer_list<std::string_view> path);

} // namespace tidewisp
