// Drives the key's Credential Manager store and its WinHTTP check from the command line, for the
// tests under Wine:
//   tidewisp-api-key-parts store KEY | lookup | forget | check BASE MODEL KEY | fetch URL KEY
//                      | environment FILE [URL] | by-hand TARGET USER PASSWORD
// lookup prints the key (tests use made-up keys) or "none"; check prints the outcome's name and
// the dialog's sentence, going past the system proxy as the shell does for BASE; fetch prints
// the status and how many bytes of the body were read, through the system proxy; environment
// writes URL and then the process's environment to FILE, one a line (it stands in for a
// browser); by-hand writes a generic credential as `cmdkey /generic:TARGET /user:USER
// /pass:PASSWORD` writes it (the password as UTF-16LE, no comment).
// Exit code 0 unless a step failed.
#include "api_key_check_request.h"
#include "api_key_store.h"
#include "app/service_settings.h"
#include "wide_text.h"

#include <windows.h>

#include <wincred.h>

#include <cstdio>
#include <cwchar>
#include <string>

using namespace tidewisp;
using namespace tidewisp::windows;

namespace {

const char* outcomeName(ApiKeyCheckOutcome outcome) {
    switch (outcome) {
    case ApiKeyCheckOutcome::Works:
        return "works";
    case ApiKeyCheckOutcome::KeyRefused:
        return "key-refused";
    case ApiKeyCheckOutcome::ModelUnknown:
        return "model-unknown";
    case ApiKeyCheckOutcome::Unreachable:
        break;
    }
    return "unreachable";
}

int failed(SecretStoreAnswer answer) {
    std::printf("error: %s\n", answer == SecretStoreAnswer::NoStore ? "no store" : "failed");
    return 1;
}

int writeEnvironment(const wchar_t* path, const wchar_t* url) {
    FILE* file = _wfopen(path, L"wb");
    if (!file)
        return 1;
    std::fprintf(file, "%s\n", toUtf8(url).c_str());
    wchar_t* block = GetEnvironmentStringsW();
    for (const wchar_t* entry = block; *entry; entry += wcslen(entry) + 1)
        std::fprintf(file, "%s\n", toUtf8(entry).c_str());
    FreeEnvironmentStringsW(block);
    std::fclose(file);
    return 0;
}

int writeByHand(wchar_t* target, wchar_t* user, const wchar_t* password) {
    CREDENTIALW credential{};
    credential.Type = CRED_TYPE_GENERIC;
    credential.TargetName = target;
    credential.UserName = user;
    credential.CredentialBlobSize = static_cast<DWORD>(wcslen(password) * sizeof(wchar_t));
    credential.CredentialBlob = reinterpret_cast<LPBYTE>(const_cast<wchar_t*>(password));
    credential.Persist = CRED_PERSIST_ENTERPRISE;
    if (!CredWriteW(&credential, 0))
        return 1;
    std::printf("written\n");
    return 0;
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    const std::string command = argc > 1 ? toUtf8(argv[1]) : "";
    if (command == "store" && argc == 3) {
        if (const auto stored = storeApiKey(toUtf8(argv[2])); !stored)
            return failed(stored.error());
        std::printf("stored\n");
    } else if (command == "lookup" && argc == 2) {
        const auto found = readStoredApiKey();
        if (!found)
            return failed(found.error());
        std::printf("%s\n", *found ? (*found)->c_str() : "none");
    } else if (command == "forget" && argc == 2) {
        if (const auto forgotten = forgetStoredApiKey(); !forgotten)
            return failed(forgotten.error());
        std::printf("forgotten\n");
    } else if (command == "check" && argc == 5) {
        const std::string model = toUtf8(argv[3]);
        const ServiceBase base = chooseServiceBase(toUtf8(argv[2]));
        // As the driver does: a key that cannot be a header value is never sent.
        const auto request = apiKeyCheckRequest(effectiveServiceBase(base), model, toUtf8(argv[4]),
                                                base.on_this_machine);
        const ApiKeyCheckResult result = classifyApiKeyCheck(
            request ? fetchApiKeyCheckAnswer(*request)
                    : ApiKeyCheckAnswer{std::nullopt, "", std::string(kKeyUnfitForHeader)});
        std::printf("%s\n%s\n", outcomeName(result.outcome),
                    apiKeyCheckSentence(result, model).c_str());
    } else if (command == "fetch" && argc == 4) {
        const ApiKeyCheckAnswer answer =
            fetchApiKeyCheckAnswer({toUtf8(argv[2]), {{"x-goog-api-key", toUtf8(argv[3])}}, false});
        std::printf("%d\n%zu\n", answer.status.value_or(0), answer.body.size());
    } else if (command == "environment" && (argc == 3 || argc == 4)) {
        return writeEnvironment(argv[2], argc == 4 ? argv[3] : L"");
    } else if (command == "by-hand" && argc == 5) {
        if (writeByHand(argv[2], argv[3], argv[4]) != 0)
            return 1;
    } else {
        std::fprintf(stderr, "usage: tidewisp-api-key-parts store KEY | lookup | forget | "
                             "check BASE MODEL KEY | fetch URL KEY | environment FILE [URL] | "
                             "by-hand TARGET USER PASSWORD\n");
        return 2;
    }
    std::fflush(stdout);
    return 0;
}
