// Checks the web view's policies in a real WebKit under a display (run by the Linux smoke
// stage): the settings global reaches application pages, frozen and with exact values, and no
// other origin; a new key reaches the running page through its setter only; the chat field has
// the focus; navigation off the origin and new windows are refused.
#include "app/settings_script.h"
#include "bundle/embedded_bundle.h"
#include "page_scripts.h"
#include "web_view.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtk/gtk.h>

namespace {

using namespace tidewisp;

int failures = 0;

void check(bool ok, const std::string& what) {
    std::printf("%s: %s\n", ok ? "ok" : "FAILED", what.c_str());
    failures += ok ? 0 : 1;
}

// Runs the main loop until `done` is set or the time runs out.
void spinUntil(const bool& done, int seconds) {
    const gint64 deadline = g_get_monotonic_time() + seconds * G_USEC_PER_SEC;
    while (!done && g_get_monotonic_time() < deadline) {
        g_main_context_iteration(nullptr, FALSE);
        g_usleep(1000);
    }
}

void spinFor(int milliseconds) {
    bool never = false;
    const gint64 deadline = g_get_monotonic_time() + milliseconds * 1000;
    while (!never && g_get_monotonic_time() < deadline) {
        g_main_context_iteration(nullptr, FALSE);
        g_usleep(1000);
    }
}

bool waitForLoad(WebKitWebView* view) {
    bool finished = false;
    const gulong handler = g_signal_connect(
        view, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer done) {
            if (event == WEBKIT_LOAD_FINISHED) {
                *static_cast<bool*>(done) = true;
            }
        }),
        &finished);
    spinUntil(finished, 30);
    g_signal_handler_disconnect(view, handler);
    return finished;
}

std::string evaluate(WebKitWebView* view, const std::string& script) {
    struct Result {
        bool done = false;
        std::string text;
    } result;
    webkit_web_view_evaluate_javascript(
        view, script.c_str(), -1, nullptr, nullptr, nullptr,
        [](GObject* source, GAsyncResult* async, gpointer data) {
            auto& out = *static_cast<Result*>(data);
            GError* error = nullptr;
            JSCValue* value =
                webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), async, &error);
            if (value) {
                char* text = jsc_value_to_string(value);
                out.text = text;
                g_free(text);
                g_object_unref(value);
            } else {
                out.text = std::string("error: ") + (error ? error->message : "?");
                g_clear_error(&error);
            }
            out.done = true;
        },
        &result);
    spinUntil(result.done, 10);
    return result.text;
}

// What the view was asked and did, for judging a refused navigation by what happened rather
// than by an address that did not change in time: the navigations put to the policy (an
// emission hook sees them before any handler decides) and the loads that started.
struct NavigationLog {
    std::vector<std::string> asked;
    std::vector<std::string> started;
};

gboolean recordPolicyQuestion(GSignalInvocationHint*, guint count, const GValue* values,
                              gpointer data) {
    if (count >= 3 &&
        g_value_get_enum(&values[2]) == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
        auto* decision = WEBKIT_NAVIGATION_POLICY_DECISION(g_value_get_object(&values[1]));
        WebKitNavigationAction* action =
            webkit_navigation_policy_decision_get_navigation_action(decision);
        static_cast<NavigationLog*>(data)->asked.emplace_back(
            webkit_uri_request_get_uri(webkit_navigation_action_get_request(action)));
    }
    return TRUE;
}

void recordLoadStart(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
    if (event == WEBKIT_LOAD_STARTED) {
        static_cast<NavigationLog*>(data)->started.emplace_back(webkit_web_view_get_uri(view));
    }
}

bool holds(const std::vector<std::string>& list, const std::string& item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

WebKitWebView* hostedView(WebKitWebView* view) {
    GtkWidget* window = gtk_offscreen_window_new();
    gtk_window_set_default_size(GTK_WINDOW(window), 400, 300);
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
    gtk_widget_show_all(window);
    return view;
}

} // namespace

int main() {
    if (!gtk_init_check(nullptr, nullptr)) {
        std::fprintf(stderr, "web view check: no display\n");
        return 2;
    }
    gchar* scratch = g_dir_make_tmp("tidewisp-web-view-check-XXXXXX", nullptr);
    const std::string origin(kLinuxOrigin);
    const AssetProtocol protocol{origin, &embeddedAssetBundle()};
    WebKitWebContext* context = createWebContext(
        protocol, {std::string(scratch) + "/data", std::string(scratch) + "/cache", false});

    const std::string key = "k\"</script>\\\n\xE2\x80\xA8 \xF0\x9F\x90\x9F";
    const std::string base_url = "http://127.0.0.1:9/v1beta";
    const std::string script = settingsScript(key, base_url, "gemini-3.5-flash-lite");
    WebKitWebView* view = hostedView(createWebView(context, {origin, false, std::nullopt}));
    PageScripts page{view, origin};
    setStartUpScript(page, script);

    webkit_web_view_load_uri(view, (origin + "/").c_str());
    check(waitForLoad(view), "home page loads");
    // Code points, so that no escaping on either side can hide a difference.
    const std::string code_points = evaluate(
        view, "Array.from(tidewispSettings.apiKey, c => c.codePointAt(0).toString(16)).join(' ')");
    check(code_points == "6b 22 3c 2f 73 63 72 69 70 74 3e 5c a 2028 20 1f41f",
          "the key arrives exactly (" + code_points + ")");
    check(evaluate(view, "tidewispSettings.apiBaseUrl") == base_url, "the base URL arrives");
    check(evaluate(view, "tidewispSettings.model") == "gemini-3.5-flash-lite", "the model arrives");
    check(evaluate(view, "Object.keys(tidewispSettings).join()") == "apiKey,model,apiBaseUrl",
          "settings hold exactly apiKey, model and apiBaseUrl");
    check(evaluate(view, "String(Object.isFrozen(tidewispSettings))") == "true",
          "settings are frozen");
    check(evaluate(view, "tidewispSettings = 1; delete globalThis.tidewispSettings; "
                         "typeof tidewispSettings") == "object",
          "settings cannot be replaced");
    check(evaluate(view, "document.activeElement.id") == "chatSubmit",
          "the chat field has the focus once the document is built");

    // A new key, as the shell hands it over: exact, at once, and nothing else can change it.
    evaluate(view, apiKeyUpdateScript("n\"</script>\xF0\x9F\x90\x9F") + " 'sent'");
    const std::string handed = evaluate(
        view, "Array.from(tidewispSettings.apiKey, c => c.codePointAt(0).toString(16)).join(' ')");
    check(handed == "6e 22 3c 2f 73 63 72 69 70 74 3e 1f41f",
          "a new key arrives exactly (" + handed + ")");
    check(evaluate(view, "try { tidewispSettings.apiKey = 'x'; } catch (e) {} "
                         "tidewispSetApiKey = null; delete globalThis.tidewispSetApiKey; "
                         "tidewispSetApiKey(7); tidewispSettings.apiKey.length") == "13",
          "the setter stays, takes strings only, and the settings stay read-only");
    evaluate(view, apiKeyUpdateScript("") + " 'sent'");
    check(evaluate(view, "tidewispSettings.apiKey === ''") == "true",
          "an empty key takes the key away");
    check(evaluate(view, "Object.keys(tidewispSettings).join()") == "apiKey,model,apiBaseUrl",
          "the setter is not among the settings");
    check(evaluate(view, "String(window.open('tidewisp://localhost/about'))") == "null",
          "new windows are refused");

    NavigationLog log;
    g_signal_add_emission_hook(g_signal_lookup("decide-policy", WEBKIT_TYPE_WEB_VIEW), 0,
                               recordPolicyQuestion, &log, nullptr);
    g_signal_connect(view, "load-changed", G_CALLBACK(recordLoadStart), &log);
    // WebKit itself stops a page from sending its top frame to a local file or to a port kept
    // for other protocols (9, discard); the others are put to the app's policy, which must
    // refuse them.
    const struct {
        const char* uri;
        bool put_to_policy;
    } aways[] = {{"http://127.0.0.1:9/", false},
                 {"http://127.0.0.1:8089/", true},
                 {"file:///etc/hostname", false},
                 {"about:blank", true},
                 {"data:text/html,x", true}};
    for (const auto& away : aways) {
        log = {};
        evaluate(view, std::string("location.href = '") + away.uri + "'; 'sent'");
        bool asked = false;
        const gint64 deadline = g_get_monotonic_time() + 10 * G_USEC_PER_SEC;
        while (!asked && g_get_monotonic_time() < deadline) {
            g_main_context_iteration(nullptr, FALSE);
            g_usleep(1000);
            asked = holds(log.asked, away.uri);
        }
        check(asked == away.put_to_policy,
              std::string("navigation to ") + away.uri +
                  (away.put_to_policy ? " is put to the policy" : " never reaches the policy"));
        // An accepted navigation starts loading at once; a page process of its own may take a
        // few seconds to come up.
        spinFor(5000);
        check(log.started.empty() && std::string(webkit_web_view_get_uri(view)) == origin + "/",
              std::string("navigation to ") + away.uri + " is refused");
    }
    evaluate(view, "location.href = '/about'; 'sent'");
    waitForLoad(view);
    check(std::string(webkit_web_view_get_uri(view)) == origin + "/about",
          "navigation within the origin goes ahead");

    // The script's scope, on a view without the navigation policy.
    auto* bare = hostedView(
        WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, nullptr)));
    PageScripts bare_page{bare, origin};
    setStartUpScript(bare_page, script);
    webkit_web_view_load_html(bare, "<p>application origin</p>", (origin + "/x").c_str());
    waitForLoad(bare);
    check(evaluate(bare, "typeof tidewispSettings") == "object",
          "settings on an application page of the bare view");
    for (const char* other :
         {"http://127.0.0.1:9/", "http://localhost/", "https://tidewisp.localhost/"}) {
        webkit_web_view_load_html(bare, "<p>other origin</p>", other);
        waitForLoad(bare);
        check(evaluate(bare, "typeof tidewispSettings") == "undefined",
              std::string("no settings on ") + other);
    }

    gchar* remove = g_strdup_printf("rm -rf '%s'", scratch);
    (void)std::system(remove);
    g_free(remove);
    g_free(scratch);
    std::printf("%s\n", failures == 0 ? "web view check passed" : "web view check FAILED");
    return failures == 0 ? 0 : 1;
}
