// The block the process started with stays readable in /proc/PID/environ for the process's life,
// whatever unsetenv does to the C library's list: a dropped value is overwritten there first.
#include "environment.h"

#include "app/child_environment.h"

#include <cstdlib>
#include <cstring>

#include <unistd.h>

namespace tidewisp {

std::optional<std::string> environmentValue(std::string_view name) {
    const char* value = std::getenv(std::string(name).c_str());
    return value ? std::optional<std::string>(value) : std::nullopt;
}

std::vector<std::string> processEnvironment() {
    gchar** environment = g_get_environ();
    std::vector<std::string> entries(environment, environment + g_strv_length(environment));
    g_strfreev(environment);
    return entries;
}

void dropVariable(const std::string& name) {
    const std::string prefix = name + "=";
    for (char** entry = environ; *entry != nullptr; ++entry) {
        if (std::strncmp(*entry, prefix.c_str(), prefix.size()) == 0) {
            char* value = *entry + prefix.size();
            std::memset(value, 0, std::strlen(value));
        }
    }
    unsetenv(name.c_str());
}

void useEnvironmentForPrograms(GAppLaunchContext* context, const std::vector<std::string>& original,
                               const std::vector<std::string>& dropped) {
    for (const EnvironmentChange& change :
         environmentForPrograms(original, processEnvironment(), dropped)) {
        if (change.value) {
            g_app_launch_context_setenv(context, change.name.c_str(), change.value->c_str());
        } else {
            g_app_launch_context_unsetenv(context, change.name.c_str());
        }
    }
}

} // namespace tidewisp
