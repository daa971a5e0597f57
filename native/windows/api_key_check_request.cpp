// One WinHTTP session per check; at most 64 KiB of the answer is read, and the core classifies
// it.
#include "api_key_check_request.h"

#include "diagnostics.h"
#include "wide_text.h"

#include <windows.h>

#include <winhttp.h>

#include <memory>

namespace tidewisp::windows {
namespace {

struct InternetHandle {
    HINTERNET handle = nullptr;
    ~InternetHandle() {
        if (handle)
            WinHttpCloseHandle(handle);
    }
};

// "WinHttpConnect failed (WinHTTP error 12029)".
std::string failure(const char* step) {
    return lastErrorText(std::string(step) + " failed", "WinHTTP error");
}

} // namespace

ApiKeyCheckAnswer fetchApiKeyCheckAnswer(const std::string& url, const std::string& key,
                                         bool without_proxy) {
    ApiKeyCheckAnswer answer;
    // The header block is joined by hand below: a line break in the key would add headers.
    if (!apiKeyFitsHeader(key)) {
        answer.transport_error = std::string(kKeyUnfitForHeader);
        return answer;
    }
    const std::wstring wide_url = toWide(url);
    URL_COMPONENTS parts{};
    parts.dwStructSize = sizeof parts;
    parts.dwHostNameLength = static_cast<DWORD>(-1);
    parts.dwUrlPathLength = static_cast<DWORD>(-1);
    if (!WinHttpCrackUrl(wide_url.c_str(), 0, 0, &parts) ||
        (parts.nScheme != INTERNET_SCHEME_HTTP && parts.nScheme != INTERNET_SCHEME_HTTPS)) {
        answer.transport_error = "the service address is not usable";
        return answer;
    }
    const std::wstring host(parts.lpszHostName, parts.dwHostNameLength);
    const std::wstring path(parts.lpszUrlPath, parts.dwUrlPathLength);

    const DWORD access =
        without_proxy ? WINHTTP_ACCESS_TYPE_NO_PROXY : WINHTTP_ACCESS_TYPE_DEFAULT_PROXY;
    InternetHandle session{
        WinHttpOpen(L"tidewisp", access, WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0)};
    if (!session.handle) {
        answer.transport_error = failure("WinHttpOpen");
        return answer;
    }
    const int step_ms = kApiKeyCheckTimeoutSeconds * 1000;
    WinHttpSetTimeouts(session.handle, step_ms, step_ms, step_ms, step_ms);
    InternetHandle connection{WinHttpConnect(session.handle, host.c_str(), parts.nPort, 0)};
    if (!connection.handle) {
        answer.transport_error = failure("WinHttpConnect");
        return answer;
    }
    InternetHandle request{
        WinHttpOpenRequest(connection.handle, L"GET", path.c_str(), nullptr, WINHTTP_NO_REFERER,
                           WINHTTP_DEFAULT_ACCEPT_TYPES,
                           parts.nScheme == INTERNET_SCHEME_HTTPS ? WINHTTP_FLAG_SECURE : 0)};
    if (!request.handle) {
        answer.transport_error = failure("WinHttpOpenRequest");
        return answer;
    }
    DWORD never = WINHTTP_OPTION_REDIRECT_POLICY_NEVER;
    WinHttpSetOption(request.handle, WINHTTP_OPTION_REDIRECT_POLICY, &never, sizeof never);
    std::wstring headers = L"x-goog-api-key: " + toWide(key) + L"\r\nAccept: application/json\r\n";
    const BOOL sent =
        WinHttpSendRequest(request.handle, headers.c_str(), static_cast<DWORD>(headers.size()),
                           WINHTTP_NO_REQUEST_DATA, 0, 0, 0) &&
        WinHttpReceiveResponse(request.handle, nullptr);
    SecureZeroMemory(headers.data(), headers.size() * sizeof(wchar_t));
    if (!sent) {
        answer.transport_error =
            GetLastError() == ERROR_WINHTTP_TIMEOUT
                ? "no answer within " + std::to_string(kApiKeyCheckTimeoutSeconds) + " seconds"
                : failure("the request");
        return answer;
    }

    DWORD status = 0;
    DWORD size = sizeof status;
    if (!WinHttpQueryHeaders(request.handle, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                             WINHTTP_HEADER_NAME_BY_INDEX, &status, &size,
                             WINHTTP_NO_HEADER_INDEX)) {
        answer.transport_error = failure("reading the status");
        return answer;
    }
    answer.status = static_cast<int>(status);
    // Whatever the service sends, the check holds no more than the limit.
    answer.body.resize(kApiKeyCheckAnswerLimit);
    std::size_t filled = 0;
    while (filled < kApiKeyCheckAnswerLimit) {
        DWORD read = 0;
        if (!WinHttpReadData(request.handle, answer.body.data() + filled,
                             static_cast<DWORD>(kApiKeyCheckAnswerLimit - filled), &read) ||
            read == 0)
            break;
        filled += read;
    }
    answer.body.resize(filled);
    return answer;
}

ApiKeyCheckResult sendApiKeyCheck(const std::string& url, const std::string& key,
                                  bool without_proxy) {
    return classifyApiKeyCheck(fetchApiKeyCheckAnswer(url, key, without_proxy));
}

} // namespace tidewisp::windows
