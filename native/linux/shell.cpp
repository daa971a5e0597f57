// Turns the shell plan into a GTK window hosting the web view, and runs the GTK main loop
// until the window is closed.
#include "shell.h"

#include "api_key.h"
#include "api_key_store.h"
#include "context_menu.h"
#include "desktop/view_state.h"
#include "environment.h"
#include "exit_signals.h"
#include "linux_only/cache_folder.h"
#include "linux_only/linux_shell_plan.h"
#include "linux_only/profile_folder.h"
#include "media_plugins.h"
#include "page_process.h"
#include "page_scripts.h"
#include "remembered_view.h"
#include "render_node.h"
#include "shortcuts.h"
#include "single_instance.h"
#include "spoken_notice.h"
#include "trace.h"
#include "type_ahead.h"
#include "ui_display.h"
#include "web_view.h"
#include "window.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <gtk/gtk.h>
#include <malloc.h>
#include <unistd.h>

namespace tidewisp {
namespace {

struct Shell {
    ShellBuilder builder; // holds the invoke key; no page bridge exists to use it
    LinuxShellPlan plan;  // the scheme handler reads plan.protocol for as long as the context lives
    WebKitWebContext* context = nullptr;
    GtkWidget* window = nullptr;
    WebKitWebView* view = nullptr;
    PageScripts page;    // the settings script and scripts run in the page
    ApiKeyShell api_key; // the API key's flow, its dialog and the key the pages hold
    ContextMenuActions menu_actions;
};

// A locked, hung or absent store must not hold up the start.
constexpr std::chrono::milliseconds kStoreLookupBound{1500};

std::string profileFolder(const char* base, const std::string& name) {
    gchar* path = g_build_filename(base, name.c_str(), nullptr);
    std::string folder(path);
    g_free(path);
    return folder;
}

struct CacheFolders {
    std::string own;     // the app's: WebKit's network data and caches; no page process reaches it
    std::string sandbox; // inside it: the XDG cache folder of the app and its web processes
};

// Before anything of GLib reads the variable (GLib keeps its first answer): WebKit's sandbox
// offers the page process the XDG cache folder read-write, so that folder becomes one of the
// app's own instead of the user's. Programs started for the user get the user's back.
CacheFolders pointCacheAtSandbox(const std::string& app_id) {
    const std::string user_cache =
        userCacheFolder(environmentValue(kCacheFolderVariable), g_get_home_dir());
    CacheFolders folders{profileFolder(user_cache.c_str(), app_id), {}};
    folders.sandbox = profileFolder(folders.own.c_str(), std::string(kSandboxCacheFolder));
    g_setenv(std::string(kCacheFolderVariable).c_str(), folders.sandbox.c_str(), TRUE);
    return folders;
}

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// Makes the web view's folders, and removes once what an earlier version's page process could
// have planted in the app's cache folder, before GLib, GTK or WebKit make or open anything there
// (the sandbox cache is also GLib's runtime folder where the session names none).
Expected<void, std::string> prepareProfileFolders(const std::string& data_folder,
                                                  const CacheFolders& cache) {
    // WebKit aborts the process if its web process cannot set up in these; say so instead.
    for (const std::string& folder : {data_folder, cache.own}) {
        if (auto usable = ensureWritableFolder(folder); !usable) {
            return Unexpected{usable.error()};
        }
    }
    const FolderHandle data(open(data_folder.c_str(), kFolderFlags));
    const FolderHandle own(open(cache.own.c_str(), kFolderFlags));
    if (!data || !own) {
        return Unexpected{"the web view's folders cannot be opened: " +
                          std::string(std::strerror(errno))};
    }
    if (auto cleared = clearEarlierCache(data.fd(), own.fd()); !cleared) {
        return Unexpected{cache.own + ": " + cleared.error()};
    }
    if (auto usable = ensureWritableFolder(cache.sandbox); !usable) {
        return Unexpected{usable.error()};
    }
    if (cache.sandbox != g_get_user_cache_dir()) {
        return Unexpected{std::string("the XDG cache folder was read before the app set it")};
    }
    return {};
}

// WebKit offers its media keys folder to the page process read-write, then writes its salt
// there from this process: the folder starts afresh at each start (the page uses no media keys).
Expected<void, std::string> resetMediaKeys(const std::string& data_folder) {
    const FolderHandle data(open(data_folder.c_str(), kFolderFlags));
    if (!data || !removeEntry(data.fd(), std::string(kMediaKeysFolder))) {
        return Unexpected{data_folder + "/" + std::string(kMediaKeysFolder) +
                          " cannot be removed: " + std::strerror(errno)};
    }
    return {};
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
    trace("renderer", [&] {
        const std::string name(rendererName(choice.renderer));
        return choice.set_by_user ? name + " user" : name;
    });
}

} // namespace

Expected<int, std::string> runShell(ShellBuilder builder, AppDescriptor descriptor) {
    // Before anything changes it: programs started for the user get it back.
    std::vector<std::string> original_environment = processEnvironment();
    const std::string app_id = descriptor.settings.packaging.bundle_id;
    const CacheFolders cache = pointCacheAtSandbox(app_id);
    openTrace(traceDescriptor(environmentValue));
    trace("shell-start");
    const std::string data_folder = profileFolder(g_get_user_data_dir(), app_id);
    if (auto prepared = prepareProfileFolders(data_folder, cache); !prepared) {
        return Unexpected{prepared.error()};
    }
    auto plan = planLinuxShell(descriptor,
                               {environmentValue,
                                [&] {
                                    // A store that fails counts as one without a key.
                                    auto found = lookUpStoredApiKey(app_id, kStoreLookupBound);
                                    return found ? *found : std::nullopt;
                                }},
                               renderNodeUsable());
    if (!plan) {
        return Unexpected{plan.error()};
    }
    for (const std::string& notice : plan->notices) {
        std::fprintf(stderr, "%s\n", notice.c_str());
    }
    for (const std::string& variable : plan->dropped_variables) {
        dropVariable(variable);
    }
    applyRenderer(plan->renderer);
    // Decoded answers are large and short-lived (the music alone is 7.7 MB). Mapped on their
    // own, they go back to the system when freed; glibc's moving threshold would keep them in
    // the heap after the first one.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);

    // GTK takes the Wayland app id and the X11 window class from these: the desktop entry's
    // id, so that docks and task switchers find the app's name and icon.
    g_set_prgname(plan->application_id.c_str());
    // Arguments are ignored, so GTK never sees them either.
    if (!openUiDisplay(plan->renderer.renderer == Renderer::DmaBuf)) {
        const char* display = std::getenv("DISPLAY");
        return Unexpected{std::string("cannot open display ") +
                          (display && *display ? display : "(DISPLAY is not set)")};
    }
    gdk_set_program_class(plan->application_id.c_str()); // GTK's start capitalised it
    const SingleInstance instance =
        startSingleInstance(plan->application_id, plan->single_instance);
    if (instance.handed_over) {
        return 0;
    }
    if (instance.first_silent) {
        std::fprintf(stderr, "%s\n", std::string(kInstanceNotAnswering).c_str());
        return 1;
    }
    if (!instance.problem.empty()) {
        std::fprintf(stderr, "running on its own, a later start opens a second window: %s\n",
                     instance.problem.c_str());
    }

    auto shell = std::make_unique<Shell>();
    shell->builder = builder;
    shell->plan = std::move(*plan);
    const LinuxShellPlan& app = shell->plan;
    g_set_application_name(app.window.caption.c_str());
    trace("gtk-ready");

    if (auto reset = resetMediaKeys(data_folder); !reset) {
        return Unexpected{reset.error()};
    }
    // The sandbox keeps its sockets in the runtime folder, which the session provides. Without
    // one GLib names the cache folder, which the page process can write: no probe goes there.
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) {
        if (auto usable = ensureWritableFolder(g_get_user_runtime_dir(), MissingFolder::Fail);
            !usable) {
            return Unexpected{usable.error()};
        }
    }
    if (app.limit_media_plugins) {
        limitPageMediaPlugins(data_folder, cache.sandbox);
    }
    shell->context = createWebContext(
        app.protocol, {data_folder, cache.own, app.automation, app.service_without_proxy});
    shell->view =
        createWebView(shell->context, {app.origin, app.automation, app.window.agent_override});
    shell->page = {shell->view, app.origin};
    setStartUpScript(shell->page, app.settings_script);
    if (app.automation) {
        serveAutomationWith(shell->context, shell->view, app.app_version);
    }

    if (app.remember_view_state) {
        rememberViewState(shell->view,
                          profileFolder(data_folder.c_str(), std::string(kViewStateFileName)));
    }

    GtkWidget* notice = createSpokenNotice();
    listenForAnnouncements(shell->view,
                           [notice](const std::string& text) { speakNotice(notice, text); });
    shell->window = createWindow(app, shell->view, notice);
    if (instance.application != nullptr) {
        presentOnLaterStarts(instance.application, GTK_WINDOW(shell->window));
    }
    g_signal_connect(shell->window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    // window.close() from a page, or the end of an automation session.
    g_signal_connect(shell->view, "close", G_CALLBACK(closeWindowOnViewClose), shell->window);

    shell->api_key.window = GTK_WINDOW(shell->window);
    shell->api_key.page = &shell->page;
    shell->api_key.app_id = app_id;
    shell->api_key.original_environment = std::move(original_environment);
    startApiKey(shell->api_key, app);
    listenForKeyOffers(shell->view,
                       [api_key = &shell->api_key] { promptSentWithoutKey(*api_key); });
    shell->menu_actions.open_api_key_dialog = [driver = &shell->api_key.driver] {
        showApiKeyDialog(*driver);
    };
    // Drops never reach the page: the view is no drop target at all.
    gtk_drag_dest_unset(GTK_WIDGET(shell->view));
    installContextMenu(shell->view, &shell->menu_actions);
    installShortcuts(GTK_WINDOW(shell->window), shell->view);
    closeWindowOnExitSignals(GTK_WINDOW(shell->window));
    reloadAfterPageProcessEnds(shell->view, app.start_url);
    endPageProcessWithView(shell->view);

    holdEarlyTyping(shell->view);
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
