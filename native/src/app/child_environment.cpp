// Compares the two environments by name; a malformed entry (no "=") counts as a name with an
// empty value, as getenv would not see it either way.
#include "app/child_environment.h"

#include <algorithm>
#include <map>

namespace tidewisp {
namespace {

// Works out which variables to set or unset so that a started program sees the original
// environment minus the dropped names. Both lists are first indexed by a comparison key, while
// each variable keeps its own spelling for the output. One pass over the current index then finds
// additions, and one over the original finds changed, missing and dropped variables.
struct Variable {
    std::string name; // as the environment spells it
    std::string value;
};

std::string keyOf(std::string_view name, NameCase names) {
    std::string key(name);
    if (names == NameCase::Ignored) {
        // Only a to z are shifted, so "Path" and "PATH" share a key whatever the locale.
        std::transform(key.begin(), key.end(), key.begin(),
                       [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; });
    }
    return key;
}

std::map<std::string, Variable, std::less<>> byName(std::span<const std::string> entries,
                                                    NameCase names) {
    std::map<std::string, Variable, std::less<>> variables;
    for (const std::string& entry : entries) {
        const std::size_t equals = entry.find('=');
        // Skips entries without a name, such as the "=C:=C:\dir" ones Windows keeps per drive.
        if (equals == 0 || equals == std::string::npos) {
            continue;
        }
        // emplace keeps the first of duplicate names; later ones are ignored.
        variables.emplace(keyOf(entry.substr(0, equals), names),
                          Variable{entry.substr(0, equals), entry.substr(equals + 1)});
    }
    return variables;
}

} // namespace

std::vector<EnvironmentChange> environmentForPrograms(std::span<const std::string> original,
                                                      std::span<const std::string> current,
                                                      std::span<const std::string> dropped,
                                                      NameCase names) {
    const auto was = byName(original, names);
    const auto is = byName(current, names);
    const auto is_dropped = [&](const std::string& key) {
        return std::any_of(dropped.begin(), dropped.end(),
                           [&](const std::string& name) { return keyOf(name, names) == key; });
    };
    // Keyed by spelled name, which sorts the result and merges a dropped variable that both passes
    // meet under one spelling.
    std::map<std::string, std::optional<std::string>> changes;
    for (const auto& [key, variable] : is) {
        if (!was.contains(key) || is_dropped(key)) {
            changes[variable.name] = std::nullopt;
        }
    }
    for (const auto& [key, variable] : was) {
        if (is_dropped(key)) {
            changes[variable.name] = std::nullopt;
            continue;
        }
        const auto now = is.find(key);
        // With PATH=/a originally and PATH=/b, GL=1 now, this restores PATH=/a; the pass above has
        // already unset GL.
        if (now == is.end() || now->second.value != variable.value) {
            changes[variable.name] = variable.value;
        }
    }
    std::vector<EnvironmentChange> out;
    for (auto& [name, value] : changes) {
        out.push_back({name, std::move(value)});
    }
    return out;
}

} // namespace tidewisp
