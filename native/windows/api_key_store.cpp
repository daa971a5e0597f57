// CredReadW / CredWriteW / CredDeleteW on the app's one generic credential; the key is kept as
// its UTF-8 bytes, and copies made on the way are wiped. A logon session without a credential
// set (a service or network logon) has no store at all.
#include "api_key_store.h"

#include <windows.h>

#include <wincred.h>

namespace tidewisp::windows {
namespace {

constexpr wchar_t kTarget[] = L"com.brookfold.tidewisp/gemini-api-key";

Unexpected<SecretStoreAnswer> failureOf(DWORD error) {
    return Unexpected{error == ERROR_NO_SUCH_LOGON_SESSION ? SecretStoreAnswer::NoStore
                                                           : SecretStoreAnswer::Failed};
}

} // namespace

Expected<std::optional<std::string>, SecretStoreAnswer> readStoredApiKey() {
    PCREDENTIALW credential = nullptr;
    if (!CredReadW(kTarget, CRED_TYPE_GENERIC, 0, &credential)) {
        const DWORD error = GetLastError();
        if (error == ERROR_NOT_FOUND)
            return std::optional<std::string>();
        return failureOf(error);
    }
    std::optional<std::string> key;
    if (credential->CredentialBlobSize > 0 && credential->CredentialBlob != nullptr) {
        key.emplace(reinterpret_cast<const char*>(credential->CredentialBlob),
                    credential->CredentialBlobSize);
        SecureZeroMemory(credential->CredentialBlob, credential->CredentialBlobSize);
    }
    CredFree(credential);
    return key;
}

Expected<void, SecretStoreAnswer> storeApiKey(const std::string& key) {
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
    const DWORD error = written ? ERROR_SUCCESS : GetLastError();
    SecureZeroMemory(blob.data(), blob.size());
    if (!written)
        return failureOf(error);
    return {};
}

Expected<void, SecretStoreAnswer> forgetStoredApiKey() {
    if (CredDeleteW(kTarget, CRED_TYPE_GENERIC, 0))
        return {};
    const DWORD error = GetLastError();
    if (error == ERROR_NOT_FOUND)
        return {};
    return failureOf(error);
}

} // namespace tidewisp::windows
