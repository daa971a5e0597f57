// One libsoup session per check; the answer is read up to the limit and classified by the core.
#include "api_key_check_request.h"

#include <libsoup/soup.h>

#include <memory>

namespace tidewisp {
namespace {

// The state of one exchange, allocated on the heap and handed from callback to callback as a raw
// pointer. It is freed in answered when no stream came, otherwise in bodyRead, after done has run.
struct Check {
    SoupSession* session = nullptr;
    SoupMessage* message = nullptr;
    GCancellable* cancellable = nullptr;
    // Zero means that no timer source is pending.
    guint timer = 0;
    bool timed_out = false;
    std::function<void(ApiKeyCheckAnswer)> done;
    std::string body;

    ~Check() {
        // An exchange that ends early must remove its timer, or giveUp would later run on freed
        // memory.
        if (timer != 0) {
            g_source_remove(timer);
        }
        g_object_unref(message);
        g_object_unref(cancellable);
        g_object_unref(session);
    }

    // Any HTTP status counts as an answer as long as there is no GError. A cancellation made by
    // the timer also arrives as an error, so timed_out is looked at before the error's own text.
    void finish(const GError* error) {
        ApiKeyCheckAnswer answer;
        if (error == nullptr) {
            answer.status = static_cast<int>(soup_message_get_status(message));
            answer.body = std::move(body);
        } else if (timed_out) {
            answer.transport_error = apiKeyCheckTimedOut();
        } else {
            answer.transport_error = error->message;
        }
        done(std::move(answer));
    }
};

gboolean giveUp(gpointer data) {
    auto* check = static_cast<Check*>(data);
    // Returning G_SOURCE_REMOVE ends the source, so the id is cleared to keep the destructor from
    // removing it again.
    check->timer = 0;
    check->timed_out = true;
    // Only cancels: the pending send or read then completes with an error, and that callback
    // reports and frees the check.
    g_cancellable_cancel(check->cancellable);
    return G_SOURCE_REMOVE;
}

// Takes ownership back, so the check is freed on return.
void bodyRead(GObject* stream, GAsyncResult* result, gpointer data) {
    std::unique_ptr<Check> check(static_cast<Check*>(data));
    GError* error = nullptr;
    gsize read = 0;
    g_input_stream_read_all_finish(G_INPUT_STREAM(stream), result, &read, &error);
    // Cuts the buffer to what arrived: 300 bytes read leave a body of 300. After an error the
    // partial text is discarded.
    check->body.resize(error == nullptr ? read : 0);
    // The rest of a larger answer is dropped with the stream.
    g_input_stream_close(G_INPUT_STREAM(stream), nullptr, nullptr);
    g_object_unref(stream);
    check->finish(error);
    g_clear_error(&error);
}

void answered(GObject* session, GAsyncResult* result, gpointer data) {
    auto* check = static_cast<Check*>(data);
    GError* error = nullptr;
    GInputStream* stream = soup_session_send_finish(SOUP_SESSION(session), result, &error);
    // No stream means that sending failed or was cancelled, and no read will follow, so the check
    // ends here.
    if (stream == nullptr) {
        std::unique_ptr<Check> owned(check);
        check->finish(error);
        g_clear_error(&error);
        return;
    }
    // GLib writes straight into this string, so it must not be resized until bodyRead. The read
    // ends when the buffer is full or the answer is over.
    check->body.resize(kApiKeyCheckAnswerLimit);
    g_input_stream_read_all_async(stream, check->body.data(), check->body.size(),
                                  G_PRIORITY_DEFAULT, check->cancellable, bodyRead, check);
}

} // namespace

void fetchApiKeyCheckAnswer(const ApiKeyCheckRequest& request,
                            std::function<void(ApiKeyCheckAnswer)> done) {
    SoupMessage* message = soup_message_new("GET", request.url.c_str());
    // An address that cannot be parsed gives no message. In this case done runs before the
    // function returns, so callers must be ready for that.
    if (message == nullptr) {
        done({std::nullopt, {}, std::string(kServiceAddressUnusable)});
        return;
    }
    soup_message_add_flags(message, SOUP_MESSAGE_NO_REDIRECT);
    SoupMessageHeaders* headers = soup_message_get_request_headers(message);
    for (const auto& [name, value] : request.headers) {
        soup_message_headers_replace(headers, name.c_str(), value.c_str());
    }

    SoupSession* session = soup_session_new_with_options("timeout", kApiKeyCheckTimeoutSeconds,
                                                         "user-agent", "tidewisp", nullptr);
    if (request.without_proxy) {
        // A null resolver makes the session connect directly.
        soup_session_set_proxy_resolver(session, nullptr);
    }
    auto* check = new Check{session, message, g_cancellable_new(), 0, false, std::move(done), {}};
    // The session's own time-out covers each read and write; this bounds the whole exchange.
    check->timer = g_timeout_add_seconds(kApiKeyCheckTimeoutSeconds, giveUp, check);
    soup_session_send_async(session, message, G_PRIORITY_DEFAULT, check->cancellable, answered,
                            check);
}

} // namespace tidewisp
