// A DLL for tests (never shipped) that stands for one planted beside the exe under the name of
// a system DLL (winhttp.dll, bcrypt.dll): when anything loads it, it leaves an empty file named
// after itself in the folder TIDEWISP_PLANTED_DLL_MARKERS names, and does nothing else.
#include <windows.h>

#include <string>

BOOL WINAPI DllMain(HINSTANCE self, DWORD reason, LPVOID) {
    if (reason != DLL_PROCESS_ATTACH)
        return TRUE;
    wchar_t folder[MAX_PATH];
    const DWORD folder_length =
        GetEnvironmentVariableW(L"TIDEWISP_PLANTED_DLL_MARKERS", folder, MAX_PATH);
    wchar_t module[MAX_PATH];
    const DWORD module_length = GetModuleFileNameW(self, module, MAX_PATH);
    if (folder_length == 0 || folder_length >= MAX_PATH || module_length == 0)
        return TRUE;
    const std::wstring path(module, module_length);
    const std::wstring name = path.substr(path.find_last_of(L"\\/") + 1);
    const std::wstring marker = std::wstring(folder, folder_length) + L"\\" + name + L".loaded";
    const HANDLE file = CreateFileW(marker.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE)
        CloseHandle(file);
    return TRUE;
}
