// The WebView2 runtime search order, version parsing and folder rules.
#include "windows_only/webview2_runtime_choice.h"

#include <charconv>

namespace tidewisp::webview2_runtime {
namespace {

bool isSeparator(char c) {
    return c == '\\' || c == '/';
}

// A drive root "C:\" becomes "C:", and a path of separators alone becomes empty.
std::string_view withoutTrailingSeparators(std::string_view path) {
    while (!path.empty() && isSeparator(path.back()))
        path.remove_suffix(1);
    return path;
}

// Trimming the folder first leaves exactly one backslash at the joint, whether or not the folder
// ended in one.
std::string joinPath(std::string_view folder, std::string_view below) {
    std::string path(withoutTrailingSeparators(folder));
    path += '\\';
    path += below;
    return path;
}

// An empty value counts as unset, as it does for Windows' own variables.
std::optional<std::string> nonEmpty(const std::optional<std::string>& value) {
    if (value && !value->empty())
        return value;
    return std::nullopt;
}

} // namespace

// The policy wins over the variable, but an empty policy does not hide a variable that is set.
std::optional<std::string> effectiveValue(const SettingValues& values) {
    if (auto policy = nonEmpty(values.policy))
        return policy;
    return nonEmpty(values.variable);
}

// Accepts exactly as many dot-separated numbers as the version type has parts, with nothing before
// or after them.
std::optional<RuntimeVersion> parseRuntimeVersion(std::string_view text) {
    RuntimeVersion version{};
    std::size_t part = 0;
    const char* at = text.data();
    const char* end = text.data() + text.size();
    for (;;) {
        // The end is tested before the character is read. Requiring a digit here rejects signs,
        // spaces and empty parts, as in "1..2".
        if (at == end || *at < '0' || *at > '9')
            return std::nullopt;
        const auto [next, error] = std::from_chars(at, end, version[part]);
        // A number too large for its part is an error, not a wrapped value.
        if (error != std::errc{})
            return std::nullopt;
        at = next;
        if (++part == version.size())
            break;
        if (at == end || *at != '.')
            return std::nullopt;
        ++at;
    }
    if (at != end)
        return std::nullopt;
    return version;
}

std::optional<RuntimeVersion> versionOfFolder(std::string_view folder) {
    folder = withoutTrailingSeparators(folder);
    std::size_t start = folder.size();
    while (start > 0 && !isSeparator(folder[start - 1]))
        --start;
    return parseRuntimeVersion(folder.substr(start));
}

// Only the exact value "1" reverses the order; any other value, or none, starts with Stable.
std::array<Channel, 4> channelSearchOrder(std::optional<std::string_view> preference) {
    if (preference && *preference == "1")
        return {Channel::Canary, Channel::Dev, Channel::Beta, Channel::Stable};
    return {Channel::Stable, Channel::Beta, Channel::Dev, Channel::Canary};
}

// Works on the text alone and does not look at the disk. After trimming, a bare "C:\" is only
// "C:", which the colon test below refuses.
PathForm windowsPathForm(std::string_view path) {
    path = withoutTrailingSeparators(path);
    if (path.empty())
        return PathForm::Refused;
    const auto is_letter = [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    };
    if (path.size() >= 3 && is_letter(path[0]) && path[1] == ':' && isSeparator(path[2]))
        return PathForm::Absolute;
    if (isSeparator(path[0])) {
        // Only "\\server\share" names a place of its own.
        if (path.size() < 2 || !isSeparator(path[1]))
            return PathForm::Refused;
        const std::string_view rest = path.substr(2);
        const std::size_t separator = rest.find_first_of("\\/");
        // For "\\server\share" the rest is "server\share" with its separator at 6, and a name
        // follows, so it is absolute. "\\server" has no separator and is refused.
        const bool server_and_share = separator != std::string_view::npos && separator > 0 &&
                                      separator + 1 < rest.size() &&
                                      !isSeparator(rest[separator + 1]);
        return server_and_share ? PathForm::Absolute : PathForm::Refused;
    }
    // "C:foo" is relative to that drive's current folder, "name:stream" a file's stream.
    if (path.find(':') != std::string_view::npos)
        return PathForm::Refused;
    return PathForm::Relative;
}

// A fixed folder replaces the search: the result is then that one candidate or none, never an
// installed runtime. The policy or variable comes before the argument.
std::vector<RuntimeCandidate> runtimeCandidates(const RuntimeSearch& search) {
    std::optional<std::string> fixed = effectiveValue(search.browser_folder);
    if (!fixed)
        fixed = nonEmpty(search.browser_folder_argument);
    if (fixed) {
        std::string folder;
        switch (windowsPathForm(*fixed)) {
        case PathForm::Absolute:
            folder = withoutTrailingSeparators(*fixed);
            break;
        case PathForm::Relative:
            // Never the current folder, which anyone may have chosen for the app.
            if (windowsPathForm(search.exe_folder) != PathForm::Absolute)
                return {};
            folder = joinPath(search.exe_folder, withoutTrailingSeparators(*fixed));
            break;
        case PathForm::Refused:
            // A refused folder ends the search with an empty list and does not fall back to the
            // installed runtimes.
            return {};
        }
        // Built in its own statement because the next one moves the folder away.
        std::string dll = joinPath(folder, kRuntimeDllBelowFolder);
        return {RuntimeCandidate{RuntimeKind::FixedVersion, std::move(folder), std::move(dll)}};
    }

    std::vector<RuntimeCandidate> candidates;
    // Channel counts before hive: all Stable entries, machine then user, come before any Beta
    // entry in the default order. Within one channel and hive the registered order is kept.
    for (const Channel channel : channelSearchOrder(effectiveValue(search.channel_preference))) {
        for (const Hive hive : {Hive::LocalMachine, Hive::CurrentUser}) {
            for (const RegisteredRuntime& runtime : search.registered) {
                if (runtime.channel != channel || runtime.hive != hive)
                    continue;
                // An entry is skipped when its folder name is no version, when it is below the
                // minimum, or when its path is not absolute.
                const std::optional<RuntimeVersion> version =
                    versionOfFolder(runtime.version_folder);
                if (!version || *version < kMinimumRuntimeVersion ||
                    windowsPathForm(runtime.version_folder) != PathForm::Absolute)
                    continue;
                std::string folder(withoutTrailingSeparators(runtime.version_folder));
                std::string dll = joinPath(folder, kRuntimeDllBelowFolder);
                candidates.push_back({RuntimeKind::Installed, std::move(folder), std::move(dll)});
            }
        }
    }
    return candidates;
}

// The argument counts only when neither policy nor variable has a value. The path is returned as
// given, without a check of its form.
std::optional<std::string> chooseUserDataFolder(const SettingValues& setting,
                                                std::optional<std::string> argument) {
    if (auto chosen = effectiveValue(setting))
        return chosen;
    return nonEmpty(argument);
}

} // namespace tidewisp::webview2_runtime
