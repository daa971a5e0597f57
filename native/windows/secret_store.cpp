// CredReadW / CredWriteW / CredDeleteW on the app's one generic credential; the key is kept as
// its UTF-8 bytes, and copies made on the way are wiped.
#include "secret_store.h"

#include <windows.h>

#include <wincred.h>

#include <cstdio>

namespace tidewisp::windows {
namespace {

// Reads, writes and deletes a single credential in the Windows Credential Manager. All three
// functions use the target name below, so a key saved under one name is not found after the name
// changes. An empty optional means "no key" from the lookup but success from the other two, which
// otherwise return an error text.
constexpr wchar_t kTarget[] = L"com.brookfold.tidewisp/gemini-api-key";

std::string lastErrorText(const char* what) {
    char text[96];
    std::snprintf(text, sizeof text, "%s failed (error %lu)", what,
                  static_cast<unsigned long>(GetLastError()));
    return text;
}

} // namespace

std::optional<std::string> lookUpStoredKey() {
    PCREDENTIALW credential = nullptr;
    // Every failure, not just a missing credential, ends here as "no key".
    if (!CredReadW(kTarget, CRED_TYPE_GENERIC, 0, &credential)) {
        return std::nullopt;
    }
    std::optional<std::string> key;
    // The blob has a length but no terminator, so the copy goes by size; an empty blob counts as
    // no key.
    if (credential->CredentialBlobSize > 0 && credential->CredentialBlob != nullptr) {
        key.emplace(reinterpret_cast<const char*>(credential->CredentialBlob),
                    credential->CredentialBlobSize);
        // Wiped after the copy and before CredFree, while the memory is still ours.
        SecureZeroMemory(credential->CredentialBlob, credential->CredentialBlobSize);
    }
    CredFree(credential);
    return key;
}

std::optional<std::string> storeKey(const std::string& key) {
    std::string blob = key;
    CREDENTIALW credential{};
    credential.Type = CRED_TYPE_GENERIC;
    credential.TargetName = const_cast<wchar_t*>(kTarget);
    credential.Comment = const_cast<wchar_t*>(L"Tidewisp: Gemini API key");
    credential.CredentialBlobSize = static_cast<DWORD>(blob.size());
    credential.CredentialBlob = reinterpret_cast<LPBYTE>(blob.data());
    credential.Persist = CRED_PERSIST_LOCAL_MACHINE;
    credential.UserName = const_cast<wchar_t*>(L"Tidewisp");
    const bool written = CredWriteW(&credential, 0);
    // The error code is read before any later call can replace it.
    const std::string error = written ? "" : lastErrorText("CredWriteW");
    SecureZeroMemory(blob.data(), blob.size());
    if (!written) {
        return error;
    }
    return std::nullopt;
}

std::optional<std::string> forgetStoredKey() {
    // Deleting twice succeeds: the second call fails with ERROR_NOT_FOUND, which already is the
    // wanted state.
    if (CredDeleteW(kTarget, CRED_TYPE_GENERIC, 0) || GetLastError() == ERROR_NOT_FOUND) {
        return std::nullopt;
    }
    return lastErrorText("CredDeleteW");
}

} // namespace tidewisp::windows
