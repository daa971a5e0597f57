// The start-up look-up runs on a private main context with a deadline, so a store that hangs,
// prompts or is absent cannot hold up the start; the dialog's calls run on the GTK loop with a
// timer that answers for a store that keeps silent. D-Bus errors become one of the flow's plain
// answers; their text is never shown.
#include "api_key_store.h"

#include <libsecret/secret.h>

#include <memory>
#include <string_view>

namespace tidewisp {
namespace {

constexpr const char* kServiceAttribute = "generativelanguage";
constexpr const char* kLabel = "Tidewisp: Gemini API key";

// Stored with every item the app saves and matched by Forget: data, never renamed with the code.
constexpr const char* kSchemaName = "com.brookfold.tidewisp.ServiceKey";

// Not matching on the schema name lets a search find a key stored with `secret-tool store`;
// `matching_name` limits a call to items the app stored itself (libsecret records the schema
// name with each item it stores), those of builds before the application attribute included.
constexpr SecretSchema schemaWith(SecretSchemaFlags flags) {
    return {kSchemaName,
            flags,
            {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
             {"application", SECRET_SCHEMA_ATTRIBUTE_STRING},
             {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
            0,
            nullptr,
            nullptr,
            nullptr,
            nullptr,
            nullptr,
            nullptr,
            nullptr};
}

const SecretSchema* apiKeySchema(bool matching_name = false) {
    static const SecretSchema any = schemaWith(SECRET_SCHEMA_DONT_MATCH_NAME);
    static const SecretSchema own = schemaWith(SECRET_SCHEMA_NONE);
    return matching_name ? &own : &any;
}

constexpr SecretSearchFlags kSearchFlags =
    static_cast<SecretSearchFlags>(SECRET_SEARCH_ALL | SECRET_SEARCH_LOAD_SECRETS);

// The app's own item first, else one stored by hand; locked items hold no secret and count as
// none.
std::optional<std::string> pickKey(GList* items, const std::string& app_id) {
    std::optional<std::string> by_hand;
    for (GList* at = items; at != nullptr; at = at->next) {
        if (!SECRET_IS_ITEM(at->data)) {
            continue;
        }
        SecretItem* item = SECRET_ITEM(at->data);
        SecretValue* value = secret_item_get_secret(item);
        if (value == nullptr) {
            continue;
        }
        const gchar* text = secret_value_get_text(value);
        std::optional<std::string> key;
        if (text != nullptr && *text != '\0') {
            key = text;
        }
        secret_value_unref(value);
        if (!key) {
            continue;
        }
        GHashTable* attributes = secret_item_get_attributes(item);
        const auto* application =
            static_cast<const char*>(g_hash_table_lookup(attributes, "application"));
        const auto* schema =
            static_cast<const char*>(g_hash_table_lookup(attributes, "xdg:schema"));
        const bool ours = (application != nullptr && app_id == application) ||
                          (schema != nullptr && std::string_view(schema) == kSchemaName);
        g_hash_table_unref(attributes);
        if (ours) {
            return key;
        }
        if (!by_hand) {
            by_hand = std::move(key);
        }
    }
    return by_hand;
}

SecretStoreFailure failureOf(const GError* error) {
    if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) {
        return SecretStoreAnswer::NoAnswer; // the start's deadline
    }
    if (error->domain == G_DBUS_ERROR && (error->code == G_DBUS_ERROR_SERVICE_UNKNOWN ||
                                          error->code == G_DBUS_ERROR_NAME_HAS_NO_OWNER ||
                                          error->code == G_DBUS_ERROR_SPAWN_SERVICE_NOT_FOUND)) {
        return SecretStoreAnswer::NoStore;
    }
    return SecretStoreAnswer::Failed;
}

// One dialog call: reported once, by its answer or by the timer, whichever comes first; the
// timer cancels it. The answer's callback owns it.
struct Call {
    std::string app_id;
    StoredApiKeyFound found;
    SecretStoreDone done;
    GCancellable* cancellable = g_cancellable_new();
    bool cancel_when_silent = true;
    guint timer = 0;
    bool reported = false;

    ~Call() {
        if (timer != 0) {
            g_source_remove(timer);
        }
        g_object_unref(cancellable);
    }
    // `error` is the call's own (none: it went through); `key` what a search found.
    void report(const GError* error, std::optional<std::string> key = std::nullopt) {
        if (error != nullptr) {
            fail(failureOf(error));
        } else if (!reported) {
            reported = true;
            if (found) {
                found(std::move(key));
            } else {
                done({});
            }
        }
    }
    void fail(SecretStoreFailure failure) {
        if (reported) {
            return;
        }
        reported = true;
        if (found) {
            found(Unexpected{failure});
        } else {
            done(Unexpected{failure});
        }
    }
};

Call* startCall(Call* call) {
    call->timer = g_timeout_add_seconds(
        static_cast<guint>(kSecretStoreTimeout.count()),
        [](gpointer data) {
            auto* silent = static_cast<Call*>(data);
            silent->timer = 0;
            silent->fail(SecretStoreAnswer::NoAnswer);
            // Its answer is not awaited any more; the store may still carry out what it already
            // got, which the flow answers with a removal.
            if (silent->cancel_when_silent) {
                g_cancellable_cancel(silent->cancellable);
            }
            return G_SOURCE_REMOVE;
        },
        call);
    return call;
}

struct StartLookup {
    std::string app_id;
    bool done = false;
    ApiKeyLookup key = std::optional<std::string>();
};

gboolean cancelLookup(gpointer cancellable) {
    g_cancellable_cancel(G_CANCELLABLE(cancellable));
    return G_SOURCE_REMOVE;
}

} // namespace

ApiKeyLookup lookUpStoredApiKey(const std::string& app_id, std::chrono::milliseconds bound) {
    GMainContext* context = g_main_context_new();
    g_main_context_push_thread_default(context);
    GCancellable* cancellable = g_cancellable_new();
    // Owned here unless abandoned below: then a late answer still has somewhere to go.
    auto* lookup = new StartLookup{app_id};
    secret_password_search(
        apiKeySchema(), kSearchFlags, cancellable,
        [](GObject*, GAsyncResult* result, gpointer data) {
            auto* found = static_cast<StartLookup*>(data);
            GError* error = nullptr;
            GList* items = secret_password_search_finish(result, &error);
            if (error != nullptr) {
                found->key = Unexpected{failureOf(error)};
                g_error_free(error);
            } else {
                found->key = pickKey(items, found->app_id);
            }
            g_list_free_full(items, g_object_unref);
            found->done = true;
        },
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

    ApiKeyLookup key = Unexpected{SecretStoreFailure::NoAnswer};
    if (lookup->done) {
        key = std::move(lookup->key);
        delete lookup;
        g_object_unref(cancellable);
        g_main_context_unref(context);
    }
    return key;
}

void lookUpStoredApiKeyAsync(const std::string& app_id, StoredApiKeyFound found) {
    auto* call = startCall(new Call{app_id, std::move(found), {}});
    secret_password_search(
        apiKeySchema(), kSearchFlags, call->cancellable,
        [](GObject*, GAsyncResult* result, gpointer data) {
            std::unique_ptr<Call> call(static_cast<Call*>(data));
            GError* error = nullptr;
            GList* items = secret_password_search_finish(result, &error);
            call->report(error, error == nullptr ? pickKey(items, call->app_id) : std::nullopt);
            g_list_free_full(items, g_object_unref);
            g_clear_error(&error);
        },
        call, "service", kServiceAttribute, nullptr);
}

void storeApiKey(const std::string& app_id, const std::string& key, SecretStoreDone done) {
    auto* call = startCall(new Call{app_id, {}, std::move(done)});
    secret_password_store(
        apiKeySchema(), SECRET_COLLECTION_DEFAULT, kLabel, key.c_str(), call->cancellable,
        [](GObject*, GAsyncResult* result, gpointer data) {
            std::unique_ptr<Call> call(static_cast<Call*>(data));
            GError* error = nullptr;
            secret_password_store_finish(result, &error);
            call->report(error);
            g_clear_error(&error);
        },
        call, "service", kServiceAttribute, "application", app_id.c_str(), nullptr);
}

// The app's own items only, never a key stored by hand: first those with its application
// attribute, then those an earlier build stored without it (known by the schema name). Never
// cancelled: a removal that runs late still takes out a store that landed late before it.
void forgetStoredApiKey(const std::string& app_id, SecretStoreDone done) {
    auto* call = startCall(new Call{app_id, {}, std::move(done)});
    call->cancel_when_silent = false;
    secret_password_clear(
        apiKeySchema(), nullptr,
        [](GObject*, GAsyncResult* result, gpointer data) {
            std::unique_ptr<Call> call(static_cast<Call*>(data));
            GError* error = nullptr;
            secret_password_clear_finish(result, &error); // false with no error: none stored
            if (error != nullptr) {
                call->report(error);
                g_clear_error(&error);
                return;
            }
            secret_password_clear(
                apiKeySchema(true), nullptr,
                [](GObject*, GAsyncResult* result, gpointer data) {
                    std::unique_ptr<Call> call(static_cast<Call*>(data));
                    GError* error = nullptr;
                    secret_password_clear_finish(result, &error);
                    call->report(error);
                    g_clear_error(&error);
                },
                call.release(), "service", kServiceAttribute, nullptr);
        },
        call, "service", kServiceAttribute, "application", app_id.c_str(), nullptr);
}

} // namespace tidewisp
