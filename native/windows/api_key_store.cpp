// CredReadW / CredWriteW / CredDeleteW on the app's one generic credential; the key is kept as
// its UTF-8 bytes, and copies made on the way are wiped. A logon session without a credential
// set (a service or network logon) has no store at all. Each call runs on a thread of its own
// and is given up (NoAnswer) after its bound; the call itself may still finish, unreported.
#include "api_key_store.h"

#include "app/credential_key.h"

#include <windows.h>

#include <wincred.h>

#include <future>
#include <memory>
#include <thread>

namespace tidewisp::windows {
namespace {

constexpr wchar_t kTarget[] = L"com.brookfold.tidewisp/gemini-api-key";
// What marks the app's own credential: one made by hand (cmdkey, Control Panel) has no comment.
constexpr wchar_t kComment[] = L"Tidewisp: Gemini API key";

Unexpected<SecretStoreAnswer> failureOf(DWORD error) {
    return Unexpected{error == ERROR_NO_SUCH_LOGON_SESSION ? SecretStoreAnswer::NoStore
                                                           : SecretStoreAnswer::Failed};
}

template <class Result, class Call> Result withinBound(std::chrono::milliseconds bound, Call call) {
    auto answer = std::make_shared<std::promise<Result>>();
    std::future<Result> future = answer->get_future();
    std::thread([answer, call = std::move(call)]() mutable { answer->set_value(call()); }).detach();
    if (future.wait_for(bound) != std::future_status::ready)
        return Unexpected{SecretStoreAnswer::NoAnswer};
    return future.get();
}

// The credential, passed to `use` while it is read; false when there is none.
template <class Use> Expected<bool, SecretStoreAnswer> withCredential(Use use) {
    PCREDENTIALW credential = nullptr;
    if (!CredReadW(kTarget, CRED_TYPE_GENERIC, 0, &credential)) {
        const DWORD error = GetLastError();
        if (error == ERROR_NOT_FOUND)
            return false;
        return failureOf(error);
    }
    use(*credential);
    if (credential->CredentialBlobSize > 0 && credential->CredentialBlob != nullptr)
        SecureZeroMemory(credential->CredentialBlob, credential->CredentialBlobSize);
    CredFree(credential);
    return true;
}

using Lookup = Expected<std::optional<std::string>, SecretStoreAnswer>;
using Done = Expected<void, SecretStoreAnswer>;

Lookup readNow() {
    std::optional<std::string> key;
    bool readable = true;
    auto found = withCredential([&](const CREDENTIALW& credential) {
        std::string blob;
        if (credential.CredentialBlob != nullptr)
            blob.assign(reinterpret_cast<const char*>(credential.CredentialBlob),
                        credential.CredentialBlobSize);
        key = apiKeyFromCredentialBlob(blob);
        readable = key.has_value();
        SecureZeroMemory(blob.data(), blob.size());
    });
    if (!found)
        return Unexpected{found.error()};
    // A credential that holds no key's form is not used.
    if (*found && !readable)
        return Unexpected{SecretStoreAnswer::Failed};
    return key;
}

Done storeNow(std::string blob) {
    CREDENTIALW credential{};
    credential.Type = CRED_TYPE_GENERIC;
    credential.TargetName = const_cast<wchar_t*>(kTarget);
    credential.Comment = const_cast<wchar_t*>(kComment);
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

Done forgetNow() {
    bool own = false;
    auto found = withCredential([&](const CREDENTIALW& credential) {
        own = credential.Comment != nullptr && std::wstring_view(credential.Comment) == kComment;
    });
    if (!found)
        return Unexpected{found.error()};
    // Nothing stored, or a credential made by hand, which stays.
    if (!*found || !own)
        return {};
    if (CredDeleteW(kTarget, CRED_TYPE_GENERIC, 0))
        return {};
    const DWORD error = GetLastError();
    if (error == ERROR_NOT_FOUND)
        return {};
    return failureOf(error);
}

} // namespace

Lookup readStoredApiKey(std::chrono::milliseconds bound) {
    return withinBound<Lookup>(bound, readNow);
}

Done storeApiKey(const std::string& key) {
    return withinBound<Done>(kSecretStoreTimeout,
                             [blob = key]() mutable { return storeNow(std::move(blob)); });
}

Done forgetStoredApiKey() {
    return withinBound<Done>(kSecretStoreTimeout, forgetNow);
}

} // namespace tidewisp::windows
