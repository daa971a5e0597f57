// Turns the shell plan into a GTK window hosting the web view, and runs the GTK main loop
// until the window is closed.
#include "shell.h"

#include "api_key.h"
#include "context_menu.h"
#include "exit_signals.h"
#include "keys.h"
#include "media_plugins.h"
#include "page_process.h"
#include "profile_folder.h"
#include "render_node.h"
#include "secret_store.h"
#include "shell_plan.h"
#include "startup_trace.h"
#include "test_trace.h"
#include "ui_display.h"
#include "web_view.h"
#include "window_icons.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include <gtk/gtk.h>
#include <malloc.h>

namespace tidewisp {
namespace {

struct Shell {
    ShellBuilder builder; // holds the invoke key; no page bridge exists to use it
    ShellPlan plan;       // the scheme handler reads plan.protocol for as long as the context lives
    WebKitWebContext* context = nullptr;
    GtkWidget* window = nullptr;
    WebKitWebView* view = nullptr;
    ApiKeyShell key; // the key's flow, its dialog and the key the pages hold
    ContextMenuActions menu_actions;
};

// A locked, hung or absent store must not hold up the start.
constexpr std::chrono::milliseconds kStoreLookupBound{1500};

int logicalPixels(double size) {
    return static_cast<int>(std::lround(size));
}

std::optional<std::string> environmentValue(std::string_view name) {
    const char* value = std::getenv(std::string(name).c_str());
    return value ? std::optional<std::string>(value) : std::nullopt;
}

void applyWindowSpec(GtkWindow* window, const WindowSpec& spec, const RgbaImage& icon) {
    gtk_window_set_title(window, spec.caption.c_str());
    gtk_window_set_default_size(window, logicalPixels(spec.inner_width),
                                logicalPixels(spec.inner_height));
    gtk_window_set_resizable(window, spec.can_resize);
    gtk_window_set_decorated(window, spec.framed);
    gtk_window_set_deletable(window, spec.can_close);
    gtk_window_set_keep_above(window, spec.stay_on_top);
    gtk_window_set_skip_taskbar_hint(window, spec.hide_from_taskbar);
    gtk_window_set_skip_pager_hint(window, spec.hide_from_taskbar);
    gtk_window_set_focus_on_map(window, spec.take_focus);
    gtk_window_set_position(window, spec.center_on_screen ? GTK_WIN_POS_CENTER : GTK_WIN_POS_NONE);

    GdkGeometry geometry{};
    int hints = 0;
    if (spec.min_inner_width && spec.min_inner_height) {
        geometry.min_width = logicalPixels(*spec.min_inner_width);
        geometry.min_height = logicalPixels(*spec.min_inner_height);
        hints |= GDK_HINT_MIN_SIZE;
    }
    if (spec.max_inner_width && spec.max_inner_height) {
        geometry.max_width = logicalPixels(*spec.max_inner_width);
        geometry.max_height = logicalPixels(*spec.max_inner_height);
        hints |= GDK_HINT_MAX_SIZE;
    }
    if (hints != 0) {
        gtk_window_set_geometry_hints(window, nullptr, &geometry,
                                      static_cast<GdkWindowHints>(hints));
    }
    if (spec.pos_x && spec.pos_y) {
        gtk_window_move(window, logicalPixels(*spec.pos_x), logicalPixels(*spec.pos_y));
    }
    if (spec.color_mode) {
        g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme",
                     *spec.color_mode == ColorMode::Dark, nullptr);
    }

    setWindowIcons(window, icon);

    if (spec.start_maximized) {
        gtk_window_maximize(window);
    }
    if (spec.start_fullscreen) {
        gtk_window_fullscreen(window);
    }
}

std::string profileFolder(const char* base, const std::string& name) {
    gchar* path = g_build_filename(base, name.c_str(), nullptr);
    std::string folder(path);
    g_free(path);
    return folder;
}

void closeWindowOnViewClose(WebKitWebView*, gpointer window) {
    gtk_widget_destroy(GTK_WIDGET(window));
}

// Before anything of WebKit starts: it reads the variable once.
void applyRenderer(const RendererChoice& choice) {
    if (choice.disable_dmabuf_value) {
        g_setenv(std::string(kDisableDmabufVariable).c_str(), choice.disable_dmabuf_value->c_str(),
                 TRUE);
    }
    const std::string name(rendererName(choice.renderer));
    traceMilestone("renderer", choice.set_by_user ? name + " user" : name);
}

} // namespace

Expected<int, std::string> runShell(ShellBuilder builder, AppDescriptor descriptor) {
    // Before anything changes it: programs started for the user get it back.
    gchar** environment = g_get_environ();
    std::vector<std::string> original_environment(environment,
                                                  environment + g_strv_length(environment));
    g_strfreev(environment);
    openStartupTrace(startupTraceDescriptor(environmentValue));
    traceMilestone("shell-start");
    const std::string app_id = descriptor.settings.packaging.bundle_id;
    auto plan = planShell(descriptor, {Platform::Linux, environmentValue,
                                       [&] { return lookUpStoredKey(app_id, kStoreLookupBound); },
                                       renderNodeUsable()});
    if (!plan) {
        return Unexpected{plan.error()};
    }
    for (const std::string& notice : plan->notices) {
        std::fprintf(stderr, "%s\n", notice.c_str());
    }
    for (const std::string& variable : plan->dropped_variables) {
        unsetenv(variable.c_str());
    }
    traceTestsTo(plan->test_trace_file);
    applyRenderer(plan->renderer);
    // Decoded answers are large and short-lived (the music alone is 7.7 MB). Mapped on their
    // own, they go back to the system when freed; glibc's moving threshold would keep them in
    // the heap after the first one.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);

    g_set_prgname("tidewisp");
    // Arguments are ignored, so GTK never sees them either.
    if (!openUiDisplay(plan->renderer.renderer == Renderer::DmaBuf)) {
        const char* display = std::getenv("DISPLAY");
        return Unexpected{std::string("cannot open display ") +
                          (display && *display ? display : "(DISPLAY is not set)")};
    }

    auto shell = std::make_unique<Shell>();
    shell->builder = builder;
    shell->plan = std::move(*plan);
    const ShellPlan& app = shell->plan;
    g_set_application_name(app.window.caption.c_str());
    traceMilestone("gtk-ready");

    const std::string data_folder = profileFolder(g_get_user_data_dir(), app.profile_folder_name);
    const std::string cache_folder = profileFolder(g_get_user_cache_dir(), app.profile_folder_name);
    // WebKit aborts the process if its web process cannot set up in these; say so instead.
    for (const std::string& folder : {data_folder, cache_folder}) {
        if (auto usable = ensureWritableFolder(folder); !usable) {
            return Unexpected{usable.error()};
        }
    }
    // The sandbox keeps its sockets in the runtime folder, which the session provides.
    if (auto usable = ensureWritableFolder(g_get_user_runtime_dir(), MissingFolder::Fail);
        !usable) {
        return Unexpected{usable.error()};
    }
    shell->context = createWebContext(
        app.protocol, {data_folder, cache_folder, app.automation, app.service_without_proxy});
    if (app.limit_media_plugins) {
        limitPageMediaPlugins(shell->context, cache_folder);
    }
    shell->view = createWebView(shell->context, {app.origin, app.settings_script, app.automation,
                                                 app.window.agent_override});
    if (app.automation) {
        serveAutomationWith(shell->context, shell->view, app.app_version);
    }

    shell->window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    applyWindowSpec(GTK_WINDOW(shell->window), app.window, app.window_icon);
    gtk_container_add(GTK_CONTAINER(shell->window), GTK_WIDGET(shell->view));
    g_signal_connect(shell->window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    // window.close() from a page, or the end of an automation session.
    g_signal_connect(shell->view, "close", G_CALLBACK(closeWindowOnViewClose), shell->window);

    shell->key.flow = startApiKeyFlow(app.key, app.model, "keyring");
    shell->key.window = GTK_WINDOW(shell->window);
    shell->key.view = shell->view;
    shell->key.app_id = app_id;
    shell->key.origin = app.origin;
    shell->key.settings_base = app.settings_base_url;
    shell->key.service_base = app.service_base;
    shell->key.without_proxy = app.service_without_proxy;
    shell->key.offer_dialog = app.offer_key_dialog;
    shell->key.original_environment = std::move(original_environment);
    shell->key.dropped_variables = app.dropped_variables;
    followApiKey(shell->key);
    shell->menu_actions.open_key_dialog = [key = &shell->key] {
        showApiKeyDialog(*key);
    };
    // Drops never reach the page: the view is no drop target at all.
    gtk_drag_dest_unset(GTK_WIDGET(shell->view));
    installContextMenu(shell->view, &shell->menu_actions);
    installKeys(GTK_WINDOW(shell->window), shell->view);
    closeWindowOnExitSignals(GTK_WINDOW(shell->window));
    reloadAfterPageProcessEnds(shell->view, app.start_url);
    endPageProcessWithView(shell->view);

    webkit_web_view_load_uri(shell->view, app.start_url.c_str());
    if (app.window.start_visible) {
        gtk_widget_show_all(shell->window);
    }
    gtk_widget_grab_focus(GTK_WIDGET(shell->view));

    gtk_main();
    // The process ends right after; the web processes follow their UI process.
    (void)shell.release();
    return 0;
}

} // namespace tidewisp
