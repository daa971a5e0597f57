// One WinHTTP session per check; at most 64 KiB of the answer is read, and the core classifies
// it. WinHTTP's time-outs hold per step (a server that trickles a byte at a time never meets
// them), so the exchange runs on a thread of its own against one deadline: every step gets what
// is left of it, and when it passes the caller has its answer at once; the request is closed
// then, which cancels a step still under way, and the thread ends by itself within a step.
#include "api_key_check_request.h"

#include "diagnostics.h"
#include "wide_text.h"

#include <windows.h>

#include <winhttp.h>

#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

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

ApiKeyCheckAnswer timedOut() {
    ApiKeyCheckAnswer late;
    late.transport_error = apiKeyCheckTimedOut();
    return late;
}

using Clock = std::chrono::steady_clock;

// The request a waiting caller may close when the deadline passes.
struct Exchange {
    std::mutex lock;
    HINTERNET request = nullptr;
    bool given_up = false;
    std::promise<ApiKeyCheckAnswer> answer;
};

// Milliseconds left until `deadline`, at least one (0 would mean no time-out at all).
int millisecondsLeft(Clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 1;
}

ApiKeyCheckAnswer exchangeBefore(const ApiKeyCheckRequest& check, Clock::time_point deadline,
                                 Exchange& shared) {
    ApiKeyCheckAnswer answer;
    // The header block is joined by hand below: a line break in a value would add headers.
    std::wstring headers;
    for (const auto& [name, value] : check.headers) {
        if (!apiKeyFitsHeader(name) || !apiKeyFitsHeader(value)) {
            answer.transport_error = std::string(kKeyUnfitForHeader);
            return answer;
        }
        headers += toWide(name) + L": " + toWide(value) + L"\r\n";
    }
    // The key is in the block: it goes with it whichever way this ends.
    struct Wiped {
        std::wstring& text;
        ~Wiped() { SecureZeroMemory(text.data(), text.size() * sizeof(wchar_t)); }
    } wiped{headers};
    const std::wstring wide_url = toWide(check.url);
    URL_COMPONENTS parts{};
    parts.dwStructSize = sizeof parts;
    parts.dwHostNameLength = static_cast<DWORD>(-1);
    parts.dwUrlPathLength = static_cast<DWORD>(-1);
    if (!WinHttpCrackUrl(wide_url.c_str(), 0, 0, &parts) ||
        (parts.nScheme != INTERNET_SCHEME_HTTP && parts.nScheme != INTERNET_SCHEME_HTTPS)) {
        answer.transport_error = std::string(kServiceAddressUnusable);
        return answer;
    }
    const std::wstring host(parts.lpszHostName, parts.dwHostNameLength);
    const std::wstring path(parts.lpszUrlPath, parts.dwUrlPathLength);

    const DWORD access =
        check.without_proxy ? WINHTTP_ACCESS_TYPE_NO_PROXY : WINHTTP_ACCESS_TYPE_DEFAULT_PROXY;
    InternetHandle session{
        WinHttpOpen(L"tidewisp", access, WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0)};
    if (!session.handle) {
        answer.transport_error = failure("WinHttpOpen");
        return answer;
    }
    const int left = millisecondsLeft(deadline);
    WinHttpSetTimeouts(session.handle, left, left, left, left);
    InternetHandle connection{WinHttpConnect(session.handle, host.c_str(), parts.nPort, 0)};
    if (!connection.handle) {
        answer.transport_error = failure("WinHttpConnect");
        return answer;
    }
    HINTERNET opened =
        WinHttpOpenRequest(connection.handle, L"GET", path.c_str(), nullptr, WINHTTP_NO_REFERER,
                           WINHTTP_DEFAULT_ACCEPT_TYPES,
                           parts.nScheme == INTERNET_SCHEME_HTTPS ? WINHTTP_FLAG_SECURE : 0);
    if (!opened) {
        answer.transport_error = failure("WinHttpOpenRequest");
        return answer;
    }
    {
        std::lock_guard hold(shared.lock);
        if (shared.given_up) {
            WinHttpCloseHandle(opened);
            return answer;
        }
        shared.request = opened;
    }
    // Closed here unless the waiting caller closed it first.
    struct Request {
        Exchange& shared;
        HINTERNET handle;
        ~Request() {
            std::lock_guard hold(shared.lock);
            if (shared.request)
                WinHttpCloseHandle(std::exchange(shared.request, nullptr));
        }
    } request{shared, opened};
    const int send_left = millisecondsLeft(deadline);
    WinHttpSetTimeouts(request.handle, send_left, send_left, send_left, send_left);
    DWORD never = WINHTTP_OPTION_REDIRECT_POLICY_NEVER;
    WinHttpSetOption(request.handle, WINHTTP_OPTION_REDIRECT_POLICY, &never, sizeof never);
    const BOOL sent =
        WinHttpSendRequest(request.handle, headers.c_str(), static_cast<DWORD>(headers.size()),
                           WINHTTP_NO_REQUEST_DATA, 0, 0, 0) &&
        WinHttpReceiveResponse(request.handle, nullptr);
    if (!sent) {
        if (GetLastError() == ERROR_WINHTTP_TIMEOUT)
            return timedOut();
        answer.transport_error = failure("the request");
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
        if (Clock::now() >= deadline)
            return timedOut();
        DWORD read = 0;
        DWORD read_left = static_cast<DWORD>(millisecondsLeft(deadline));
        WinHttpSetOption(request.handle, WINHTTP_OPTION_RECEIVE_TIMEOUT, &read_left,
                         sizeof read_left);
        if (!WinHttpReadData(request.handle, answer.body.data() + filled,
                             static_cast<DWORD>(kApiKeyCheckAnswerLimit - filled), &read)) {
            if (GetLastError() == ERROR_WINHTTP_TIMEOUT)
                return timedOut();
            break;
        }
        if (read == 0)
            break;
        filled += read;
    }
    answer.body.resize(filled);
    return answer;
}

} // namespace

ApiKeyCheckAnswer fetchApiKeyCheckAnswer(const ApiKeyCheckRequest& request) {
    const auto deadline = Clock::now() + std::chrono::seconds(kApiKeyCheckTimeoutSeconds);
    auto shared = std::make_shared<Exchange>();
    std::future<ApiKeyCheckAnswer> answer = shared->answer.get_future();
    std::thread exchange([shared, check = request, deadline]() mutable {
        ApiKeyCheckAnswer result = exchangeBefore(check, deadline, *shared);
        for (auto& header : check.headers)
            SecureZeroMemory(header.second.data(), header.second.size());
        shared->answer.set_value(std::move(result));
    });
    if (answer.wait_until(deadline) == std::future_status::ready) {
        // Answered in time, the thread has nothing left to do: no thread outlives the check
        // (one still running as the process ends can take its unwritten output with it).
        exchange.join();
        return answer.get();
    }
    exchange.detach();
    std::lock_guard hold(shared->lock);
    shared->given_up = true;
    if (shared->request)
        WinHttpCloseHandle(std::exchange(shared->request, nullptr));
    return timedOut();
}

} // namespace tidewisp::windows
