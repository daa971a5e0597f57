// Drives the key's Credential Manager store and its WinHTTP check from the command line, for the
// tests under Wine:
//   tidewisp-key-parts store KEY | lookup | forget | check BASE MODEL KEY | fetch URL KEY
// lookup prints the key (tests use made-up keys) or "none"; check prints the outcome's name and
// the dialog's sentence; fetch prints the status and how many bytes of the body were read.
// Exit code 0 unless a step failed.
#include "key_check_request.h"
#include "secret_store.h"
#include "wide_text.h"

#include <windows.h>

#include <cstdio>
#include <string>

using namespace tidewisp;
using namespace tidewisp::windows;

namespace {

const char* outcomeName(KeyCheckOutcome outcome) {
    switch (outcome) {
    case KeyCheckOutcome::Works:
        return "works";
    case KeyCheckOutcome::KeyRefused:
        return "key-refused";
    case KeyCheckOutcome::ModelUnknown:
        return "model-unknown";
    case KeyCheckOutcome::Unreachable:
        break;
    }
    return "unreachable";
}

int failed(const std::string& error) {
    std::printf("error: %s\n", error.c_str());
    return 1;
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    const std::string command = argc > 1 ? toUtf8(argv[1]) : "";
    if (command == "store" && argc == 3) {
        if (auto error = storeKey(toUtf8(argv[2])))
            return failed(*error);
        std::printf("stored\n");
    } else if (command == "lookup" && argc == 2) {
        const auto key = lookUpStoredKey();
        std::printf("%s\n", key ? key->c_str() : "none");
    } else if (command == "forget" && argc == 2) {
        if (auto error = forgetStoredKey())
            return failed(*error);
        std::printf("forgotten\n");
    } else if (command == "check" && argc == 5) {
        const std::string model = toUtf8(argv[3]);
        const KeyCheckResult result =
            sendKeyCheck(keyCheckUrl(toUtf8(argv[2]), model), toUtf8(argv[4]));
        std::printf("%s\n%s\n", outcomeName(result.outcome),
                    keyCheckSentence(result, model).c_str());
    } else if (command == "fetch" && argc == 4) {
        const KeyCheckAnswer answer = fetchKeyCheckAnswer(toUtf8(argv[2]), toUtf8(argv[3]));
        std::printf("%d\n%zu\n", answer.status.value_or(0), answer.body.size());
    } else {
        std::fprintf(stderr, "usage: tidewisp-key-parts store KEY | lookup | forget | "
                             "check BASE MODEL KEY | fetch URL KEY\n");
        return 2;
    }
    std::fflush(stdout);
    return 0;
}
