// Compares the two environments by name; a malformed entry (no "=") counts as a name with an
// empty value, as getenv would not see it either way.
#include "app/child_environment.h"

#include <algorithm>
#include <map>

namespace tidewisp {
namespace {

std::map<std::string, std::string, std::less<>> byName(std::span<const std::string> entries) {
    std::map<std::string, std::string, std::less<>> variables;
    for (const std::string& entry : entries) {
        const std::size_t equals = entry.find('=');
        if (equals == 0 || equals == std::string::npos) {
            continue;
        }
        variables.emplace(entry.substr(0, equals), entry.substr(equals + 1));
    }
    return variables;
}

} // namespace

std::vector<EnvironmentChange> environmentForPrograms(std::span<const std::string> original,
                                                      std::span<const std::string> current,
                                                      std::span<const std::string> dropped) {
    const auto was = byName(original);
    const auto is = byName(current);
    const auto is_dropped = [&](std::string_view name) {
        return std::find(dropped.begin(), dropped.end(), name) != dropped.end();
    };
    std::map<std::string, std::optional<std::string>> changes;
    for (const auto& [name, value] : is) {
        if (!was.contains(name) || is_dropped(name)) {
            changes[name] = std::nullopt;
        }
    }
    for (const auto& [name, value] : was) {
        if (is_dropped(name)) {
            changes[name] = std::nullopt;
            continue;
        }
        const auto now = is.find(name);
        if (now == is.end() || now->second != value) {
            changes[name] = value;
        }
    }
    std::vector<EnvironmentChange> out;
    for (auto& [name, value] : changes) {
        out.push_back({name, std::move(value)});
    }
    return out;
}

} // namespace tidewisp
