// The process environment on Linux: reading it, dropping a variable so that nothing the process
// holds keeps its value, and handing a program started for the user the environment the user
// started the app with.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gio/gio.h>

namespace tidewisp {

// A variable's value; nothing when it is unset.
std::optional<std::string> environmentValue(std::string_view name);

// The environment as it stands, "NAME=value" entries.
std::vector<std::string> processEnvironment();

// Unsets `name` after overwriting its value's bytes where the process started with them.
void dropVariable(const std::string& name);

// Makes `context` start programs with `original` (the environment at start) minus `dropped`.
void useEnvironmentForPrograms(GAppLaunchContext* context, const std::vector<std::string>& original,
                               const std::vector<std::string>& dropped);

} // namespace tidewisp
