// The key's look-up runs on a private main context with a deadline, so a store that hangs,
// prompts or is absent cannot hold up the start; saving and forgetting run on the GTK loop.
#include "secret_store.h"

#include <libsecret/secret.h>

#include <memory>

namespace tidewisp {
namespace {

constexpr const char* kServiceAttribute = "generativelanguage";
constexpr const char* kLabel = "Tidewisp: Gemini API key";

// Matching on the attribute alone also finds a key stored with `secret-tool store`.
const SecretSchema* serviceKeySchema() {
    static const SecretSchema schema = {
        "com.brookfold.tidewisp.ServiceKey",
        SECRET_SCHEMA_DONT_MATCH_NAME,
        {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
        0,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr};
    return &schema;
}

struct Lookup {
    bool done = false;
    std::optional<std::string> key;
};

void searched(GObject*, GAsyncResult* result, gpointer data) {
    auto* lookup = static_cast<Lookup*>(data);
    GError* error = nullptr;
    GList* items = secret_password_search_finish(result, &error);
    g_clear_error(&error);
    for (GList* at = items; at != nullptr && !lookup->key; at = at->next) {
        if (!SECRET_IS_ITEM(at->data)) {
            continue;
        }
        // Loaded by the search; a locked item has none and counts as no key.
        SecretValue* value = secret_item_get_secret(SECRET_ITEM(at->data));
        if (value != nullptr) {
            const gchar* text = secret_value_get_text(value);
            if (text != nullptr && *text != '\0') {
                lookup->key = text;
            }
            secret_value_unref(value);
        }
    }
    g_list_free_full(items, g_object_unref);
    lookup->done = true;
}

gboolean cancelLookup(gpointer cancellable) {
    g_cancellable_cancel(G_CANCELLABLE(cancellable));
    return G_SOURCE_REMOVE;
}

struct Pending {
    StoreDone done;
};

void report(GAsyncResult* result, gpointer data, gboolean (*finish)(GAsyncResult*, GError**)) {
    std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
    GError* error = nullptr;
    const gboolean ok = finish(result, &error);
    std::optional<std::string> failure;
    if (!ok && error != nullptr) {
        failure = error->message;
    }
    g_clear_error(&error);
    pending->done(std::move(failure));
}

} // namespace

std::optional<std::string> lookUpStoredKey(std::chrono::milliseconds bound) {
    GMainContext* context = g_main_context_new();
    g_main_context_push_thread_default(context);
    GCancellable* cancellable = g_cancellable_new();
    // Owned here unless abandoned below: then a late answer still has somewhere to go.
    auto* lookup = new Lookup;
    secret_password_search(serviceKeySchema(), SECRET_SEARCH_LOAD_SECRETS, cancellable, searched,
                           lookup, "service", kServiceAttribute, nullptr);
    GSource* deadline = g_timeout_source_new(static_cast<guint>(bound.count()));
    g_source_set_callback(deadline, cancelLookup, cancellable, nullptr);
    g_source_attach(deadline, context);
    // The cancelled search normally reports at once; this only wakes the loop if it does not.
    GSource* give_up = g_timeout_source_new(static_cast<guint>(bound.count()) + 250);
    bool given_up = false;
    g_source_set_callback(
        give_up,
        [](gpointer flag) {
            *static_cast<bool*>(flag) = true;
            return G_SOURCE_REMOVE;
        },
        &given_up, nullptr);
    g_source_attach(give_up, context);

    while (!lookup->done && !given_up) {
        g_main_context_iteration(context, TRUE);
    }
    for (GSource* source : {deadline, give_up}) {
        g_source_destroy(source);
        g_source_unref(source);
    }
    g_main_context_pop_thread_default(context);

    std::optional<std::string> key;
    if (lookup->done) {
        key = std::move(lookup->key);
        delete lookup;
        g_object_unref(cancellable);
        g_main_context_unref(context);
    }
    return key;
}

void storeKey(const std::string& key, StoreDone done) {
    secret_password_store(
        serviceKeySchema(), SECRET_COLLECTION_DEFAULT, kLabel, key.c_str(), nullptr,
        [](GObject*, GAsyncResult* result, gpointer data) {
            report(result, data, secret_password_store_finish);
        },
        new Pending{std::move(done)}, "service", kServiceAttribute, nullptr);
}

void forgetStoredKey(StoreDone done) {
    secret_password_clear(
        serviceKeySchema(), nullptr,
        [](GObject*, GAsyncResult* result, gpointer data) {
            std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
            GError* error = nullptr;
            secret_password_clear_finish(result, &error); // false with no error: nothing stored
            std::optional<std::string> failure;
            if (error != nullptr) {
                failure = error->message;
            }
            g_clear_error(&error);
            pending->done(std::move(failure));
        },
        new Pending{std::move(done)}, "service", kServiceAttribute, nullptr);
}

} // namespace tidewisp
