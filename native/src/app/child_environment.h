// The environment of a program the app starts for the user (the browser behind the key dialog's
// link): the user's own as the app found it, so none of the app's additions for its web view
// (GStreamer, renderer, GL) and none of the variables it dropped (the API key among them).
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tidewisp {

struct EnvironmentChange {
    std::string name;
    std::optional<std::string> value; // none: unset it
    bool operator==(const EnvironmentChange&) const = default;
};

// How names compare: exactly on Linux, without regard to ASCII case on Windows, where
// "gemini_api_key" names the same variable as "GEMINI_API_KEY".
enum class NameCase { Exact, Ignored };

// What to apply to `current` to start a program: every difference to `original` undone, and
// every `dropped` name unset. Entries are "NAME=value" as the process environment lists them;
// the changes come sorted by name.
std::vector<EnvironmentChange> environmentForPrograms(std::span<const std::string> original,
                                                      std::span<const std::string> current,
                                                      std::span<const std::string> dropped,
                                                      NameCase names = NameCase::Exact);

} // namespace tidewisp
