// Fuzz target: whatever the environment, the policies and the registry name, every runtime the
// built-in WebView2 loader would try is an absolute path (a drive's or a share's), so that a
// DLL is never loaded relative to the current drive or folder; and a fixed folder, when one is
// named, is the only candidate.
#include "fuzz_input.h"
#include "windows_only/webview2_runtime_choice.h"

#include <cstdlib>
#include <string>

namespace {

namespace choice = tidewisp::webview2_runtime;

bool isSeparator(char c) {
    return c == '\\' || c == '/';
}

// Judged on its own here, not with the code under test.
bool namesAPlaceOfItsOwn(std::string_view path) {
    const bool drive = path.size() > 3 &&
                       ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z')) &&
                       path[1] == ':' && isSeparator(path[2]);
    if (drive) {
        return true;
    }
    // \\server\share\...: a server name, then a share name.
    if (path.size() < 5 || !isSeparator(path[0]) || !isSeparator(path[1]) || isSeparator(path[2])) {
        return false;
    }
    const std::size_t share = path.find_first_of("\\/", 2);
    return share != std::string_view::npos && share + 1 < path.size() &&
           !isSeparator(path[share + 1]);
}

std::optional<std::string> text(const std::optional<std::string_view>& field) {
    return field ? std::optional<std::string>(*field) : std::nullopt;
}

} // namespace

// Fields: fixed-folder policy, variable, argument; channel preference; the exe's folder; then
// registered version folders, each with a leading byte choosing channel and hive.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    constexpr std::size_t kFixedFields = 5;
    const auto parts = tidewisp::fuzz::fields(data, size, kFixedFields + 8);
    choice::RuntimeSearch search;
    // An empty field stands for an unset one, so that every source can be left out.
    const auto set = [&](std::size_t i) {
        return parts[i] && !parts[i]->empty() ? text(parts[i]) : std::nullopt;
    };
    search.browser_folder.policy = set(0);
    search.browser_folder.variable = set(1);
    search.browser_folder_argument = set(2);
    search.channel_preference.variable = set(3);
    search.exe_folder = std::string(parts[4].value_or(""));
    for (std::size_t i = kFixedFields; i < parts.size(); ++i) {
        if (!parts[i] || parts[i]->empty()) {
            continue;
        }
        const auto pick = static_cast<unsigned char>(parts[i]->front());
        search.registered.push_back(
            {choice::kChannels[pick % 4].channel,
             (pick & 4) ? choice::Hive::CurrentUser : choice::Hive::LocalMachine,
             std::string(parts[i]->substr(1))});
    }

    const auto candidates = choice::runtimeCandidates(search);
    const bool fixed = search.browser_folder.policy || search.browser_folder.variable ||
                       search.browser_folder_argument;
    if (fixed && candidates.size() > 1) {
        std::abort();
    }
    for (const auto& candidate : candidates) {
        if (!namesAPlaceOfItsOwn(candidate.folder) || !namesAPlaceOfItsOwn(candidate.dll_path) ||
            !candidate.dll_path.starts_with(candidate.folder) ||
            !candidate.dll_path.ends_with(choice::kRuntimeDllBelowFolder) ||
            (candidate.kind == choice::RuntimeKind::FixedVersion) != fixed) {
            std::abort();
        }
    }
    return 0;
}
