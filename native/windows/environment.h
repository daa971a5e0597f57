// The process environment on Windows: reading it as UTF-8, dropping a variable so that nothing
// the process holds keeps its value, and starting a program for the user with the environment
// the user started the app with. Names compare without case, as Windows compares them.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tidewisp::windows {

// A variable's value as UTF-8 (the C run time's getenv would give the ANSI code page); nothing
// when it is unset.
std::optional<std::string> environmentValue(std::string_view name);

// The environment as it stands, "NAME=value" entries in UTF-8.
std::vector<std::string> processEnvironment();

// Unsets `name` after overwriting its value's bytes in the process's environment block and in
// the C run time's copies of it.
void dropVariable(const std::string& name);

// Runs `start` (which starts a program and returns whether it did) with the process environment
// turned back to `original` minus `dropped`, and puts the app's back after it. Only for the
// thread that starts programs, and for a `start` that has its program running when it returns.
bool startWithEnvironmentForPrograms(const std::vector<std::string>& original,
                                     const std::vector<std::string>& dropped,
                                     const std::function<bool()>& start);

} // namespace tidewisp::windows
