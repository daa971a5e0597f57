// One libsoup session for the key check; the answer is read whole and classified by the core.
#include "key_check_request.h"

#include <libsoup/soup.h>

#include <memory>

namespace tidewisp {
namespace {

// One request's state, allocated in sendKeyCheck and freed in answered. giveUp only borrows it.
struct Check {
    SoupMessage* message = nullptr;
    GCancellable* cancellable = nullptr;
    // Source id of the giveUp time-out; 0 once that has fired, so that answered does not remove a
    // source that is already gone.
    guint timer = 0;
    bool timed_out = false;
    std::function<void(KeyCheckResult)> done;
};

SoupSession* checkSession() {
    static SoupSession* session = soup_session_new_with_options("timeout", kKeyCheckTimeoutSeconds,
                                                                "user-agent", "tidewisp", nullptr);
    return session;
}

// Cancelling does not end the check here: the pending send completes with an error, and answered
// then reports and cleans up.
gboolean giveUp(gpointer data) {
    auto* check = static_cast<Check*>(data);
    check->timer = 0;
    check->timed_out = true;
    g_cancellable_cancel(check->cancellable);
    return G_SOURCE_REMOVE;
}

void answered(GObject* session, GAsyncResult* result, gpointer data) {
    std::unique_ptr<Check> check(static_cast<Check*>(data));
    if (check->timer != 0) {
        g_source_remove(check->timer);
    }
    GError* error = nullptr;
    GBytes* body = soup_session_send_and_read_finish(SOUP_SESSION(session), result, &error);
    KeyCheckAnswer answer;
    // Any HTTP answer with a body read lands here, error statuses such as 403 included; a null
    // body means the exchange itself failed.
    if (body != nullptr) {
        answer.status = static_cast<int>(soup_message_get_status(check->message));
        gsize size = 0;
        const auto* bytes = static_cast<const char*>(g_bytes_get_data(body, &size));
        // GLib may give a null pointer for an empty body; "" with size 0 stands in for it.
        answer.body.assign(bytes != nullptr ? bytes : "", size);
        g_bytes_unref(body);
    } else if (check->timed_out) {
        answer.transport_error =
            "no answer within " + std::to_string(kKeyCheckTimeoutSeconds) + " seconds";
    } else {
        answer.transport_error = error != nullptr ? error->message : "unknown failure";
    }
    g_clear_error(&error);
    g_object_unref(check->message);
    g_object_unref(check->cancellable);
    check->done(classifyKeyCheck(answer));
}

} // namespace

// `done` runs once: before this returns when the address cannot be parsed, otherwise later from
// the main loop.
void sendKeyCheck(const std::string& url, const std::string& key,
                  std::function<void(KeyCheckResult)> done) {
    SoupMessage* message = soup_message_new("GET", url.c_str());
    if (message == nullptr) {
        done({KeyCheckOutcome::Unreachable, "the service address is not usable"});
        return;
    }
    // A redirect comes back as the answer; followed, it would take the request and its key header
    // to another address.
    soup_message_add_flags(message, SOUP_MESSAGE_NO_REDIRECT);
    SoupMessageHeaders* headers = soup_message_get_request_headers(message);
    soup_message_headers_replace(headers, "x-goog-api-key", key.c_str());
    soup_message_headers_replace(headers, "Accept", "application/json");

    // The check takes over the message's reference; answered drops it along with the
    // cancellable's.
    auto* check = new Check{message, g_cancellable_new(), 0, false, std::move(done)};
    // The session's own time-out covers each read and write; this bounds the whole exchange.
    check->timer = g_timeout_add_seconds(kKeyCheckTimeoutSeconds, giveUp, check);
    soup_session_send_and_read_async(checkSession(), message, G_PRIORITY_DEFAULT,
                                     check->cancellable, answered, check);
}

} // namespace tidewisp
