// The environment block lives in the process for its whole life and the C run time keeps copies
// of it made at start (narrow, and wide once asked for), which SetEnvironmentVariableW leaves as
// they are: a dropped value is overwritten in all of them before it goes. The block is rewritten
// in place by setting a value of the same length, since removing an entry only moves the rest
// of the block over it and may leave its bytes past the new end.
#include "environment.h"

#include "app/child_environment.h"
#include "wide_text.h"

#include <windows.h>

#include <cstdlib>
#include <cwchar>
#include <cwctype>
#include <type_traits>

namespace tidewisp::windows {
namespace {

// The value of a "NAME=value" entry when NAME is `name` without regard to case, else nullptr.
template <class Char> Char* valueIn(Char* entry, std::wstring_view name) {
    for (wchar_t c : name) {
        const auto at = static_cast<wchar_t>(static_cast<std::make_unsigned_t<Char>>(*entry));
        if (*entry == 0 || towupper(at) != towupper(c))
            return nullptr;
        ++entry;
    }
    return *entry == '=' ? entry + 1 : nullptr;
}

template <class Char> void wipeCopies(Char** entries, std::wstring_view name) {
    for (; entries && *entries; ++entries) {
        if (Char* value = valueIn(*entries, name)) {
            while (*value)
                *value++ = 0;
        }
    }
}

// Every byte of a block from GetEnvironmentStringsW: it is a copy of the process's own.
void freeBlock(wchar_t* block) {
    const wchar_t* end = block;
    while (*end)
        end += wcslen(end) + 1;
    SecureZeroMemory(block, static_cast<std::size_t>(end - block) * sizeof(wchar_t));
    FreeEnvironmentStringsW(block);
}

void apply(const std::vector<EnvironmentChange>& changes) {
    for (const EnvironmentChange& change : changes)
        SetEnvironmentVariableW(toWide(change.name).c_str(),
                                change.value ? toWide(*change.value).c_str() : nullptr);
}

} // namespace

std::optional<std::string> environmentValue(std::string_view name) {
    const std::wstring wide_name = toWide(name);
    const DWORD size = GetEnvironmentVariableW(wide_name.c_str(), nullptr, 0);
    if (size == 0)
        return std::nullopt;
    std::wstring value(size, L'\0');
    value.resize(GetEnvironmentVariableW(wide_name.c_str(), value.data(), size));
    return toUtf8(value);
}

std::vector<std::string> processEnvironment() {
    std::vector<std::string> entries;
    wchar_t* block = GetEnvironmentStringsW();
    if (!block)
        return entries;
    for (const wchar_t* entry = block; *entry; entry += wcslen(entry) + 1)
        entries.push_back(toUtf8(entry));
    freeBlock(block);
    return entries;
}

void dropVariable(const std::string& name) {
    const std::wstring wide_name = toWide(name);
    const DWORD size = GetEnvironmentVariableW(wide_name.c_str(), nullptr, 0);
    if (size > 1)
        SetEnvironmentVariableW(wide_name.c_str(), std::wstring(size - 1, L'0').c_str());
    wipeCopies(_environ, wide_name);
    wipeCopies(_wenviron, wide_name);
    // "NAME=" takes the entry out of the run time's copies, and out of the block.
    _wputenv((wide_name + L"=").c_str());
    SetEnvironmentVariableW(wide_name.c_str(), nullptr);
}

bool startWithEnvironmentForPrograms(const std::vector<std::string>& original,
                                     const std::vector<std::string>& dropped,
                                     const std::function<bool()>& start) {
    const std::vector<std::string> app_environment = processEnvironment();
    apply(environmentForPrograms(original, app_environment, dropped, NameCase::Ignored));
    const auto undo =
        environmentForPrograms(app_environment, processEnvironment(), {}, NameCase::Ignored);
    const bool started = start();
    apply(undo);
    return started;
}

} // namespace tidewisp::windows
