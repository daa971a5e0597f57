// A stand-in WebView2 runtime for tests (never shipped): EmbeddedBrowserWebView.dll in a
// version folder, with the runtime's entry point and the WebView2 interfaces the shell uses,
// in-process, so the shell's real code runs under Wine through its built-in loader. It records
// what the shell asks for, then follows a plan file named by TIDEWISP_WEBVIEW2_STANDIN_PLAN,
// one step per line, each step run from the shell's own message loop:
//   report PATH          where the JSON report goes (written before the final step)
//   bodies FOLDER        where response bodies go, as N.bin for request N
//   environment fail     accept the environment request, then report failure to its handler
//   loading held         complete no navigation by itself: the `loaded` step does
//   typeahead TEXT       type TEXT into the window before the controller is made (see `chars`)
//   secret TEXT          report where the process still holds TEXT when the environment is made
//   request METHOD URL [BODY_BYTES|unreadable] [HEADER:VALUE...]   raise WebResourceRequested
//   navigate URL         raise NavigationStarting
//   newwindow URL        raise NewWindowRequested
//   resize WIDTH HEIGHT  resize the host window's client area
//   framenavigate URL    raise FrameNavigationStarting
//   key VK [ctrl] [shift] [alt]   raise AcceleratorKeyPressed (key down) with those modifiers
//   chars TEXT           post TEXT's characters (WM_CHAR) to the window with the keyboard focus,
//                        as typing does; \r stands for Enter, \b for Backspace
//   hang MS              keep the message loop from running for MS milliseconds
//   processfailed KIND   raise ProcessFailed with COREWEBVIEW2_PROCESS_FAILED_KIND number KIND
//   wait MS              let the message loop run for MS milliseconds (the shell's timers)
//   signal PATH          create the file PATH (tells a test that the window is up)
//   waitfor PATH         let the message loop run until the file PATH exists (60 s at most)
//   minimize             minimise the host window
//   mute                 mute the page's audio, as the user can from the context menu
//   loaded               raise NavigationCompleted (success) for the last navigation
//   contextmenu          raise ContextMenuRequested with the runtime's usual items
//   menuselect LABEL...  pick the item LABEL of the menu the shell made
//   dialog NAME          record the shell's dialogs as they are now, under NAME
//   type TEXT            put TEXT into the key dialog's entry, as pasting would
//   press LABEL...       press the button LABEL (without "&") in the dialog that has it; a
//                        hidden or greyed-out one is not pressed (the timeline says so)
//   await idle           let the message loop run until the key dialog is closed or its Check
//                        button is enabled again (20 s at most)
//   await window TITLE...   ... until a window TITLE of this thread is shown (20 s at most)
//   finish ctrlw         write the report, then press Ctrl+W
//   finish quit [CODE]|close   write the report, then post a quit message (with CODE, 0 if
//                        none) or close the window
// The environment record also holds the process's command line and the browser-switch
// variables as the runtime would read them when the environment is created.
#include "../com_object.h"
#include "../webview2_api.h"
#include "../wide_text.h"

#include <objbase.h>
#include <winternl.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

using namespace tidewisp::windows;
using namespace tidewisp::webview2;

namespace {

// Defines an interface method that the shell does not call here: the override has to exist, or the
// class would stay abstract, and it answers E_NOTIMPL without touching its output pointers. The
// parameter types follow the name as variadic arguments, so a method without parameters is written
// with its name alone, as Revert is. A method the shell starts to call must be taken out of this
// form and written out.
#define STANDIN_UNUSED(name, ...)                                                                  \
    HRESULT STDMETHODCALLTYPE name(__VA_ARGS__) override {                                         \
        return E_NOTIMPL;                                                                          \
    }

std::string jsonText(std::string_view text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            // Six characters for the escape and one for the terminator make seven, so eight bytes
            // are enough for each value below 0x20.
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

// Wide text is turned into UTF-8 first, so the whole report is written in one encoding.
std::string jsonText(std::wstring_view text) {
    return jsonText(toUtf8(text));
}

// What the shell did, as JSON members in the order they happened per section.
struct Record {
    // Each element of these lists is already a finished JSON value (a quoted string or an object),
    // because writeReport only puts commas between them. A raw string pushed here without jsonText
    // would make the whole report unreadable to a JSON parser.
    std::vector<std::string> loader_calls;
    std::string environment;
    std::string window_at_controller;
    std::string window_at_finish;
    std::vector<std::string> bounds;
    std::vector<std::string> filters;
    std::vector<std::string> scripts;
    std::vector<std::string> navigations;
    std::vector<std::string> requests;
    std::vector<std::string> navigation_events;
    std::vector<std::string> new_window_events;
    std::vector<std::string> frame_navigation_events;
    std::vector<std::string> key_events;
    std::vector<std::string> process_failures;
    // Script runs, start-up scripts added and removed, focus moves, completed loads and button
    // presses, in the order they happened.
    std::vector<std::string> timeline;
    std::vector<std::string> dialogs;           // "dialog" steps
    std::vector<std::string> environment_names; // the process's, when the environment is made
    std::vector<std::string> secret_held_by;    // where the plan's secret was found then
    std::vector<std::string> settings;          // "name=value" in the order the shell set them
    // From here on the fields are live state as well as report entries: the controller's and web
    // view's getters answer from the drop, zoom, mute and visibility values. The text "null" means
    // that the shell has not set the value yet.
    std::string allow_external_drop = "null";
    double zoom = 1.0;
    bool muted = false;
    std::string background = "null"; // the controller's default background colour, [A,R,G,B]
    std::string at_first_navigation = "null"; // zoom, mute and background as it started
    bool controller_visible = true;
};

// The settings apply to the whole run and are taken out of the plan file wherever they stand in
// it. The steps keep their file order, each split at white space with its verb as the first word.
struct Plan {
    std::string report_path;
    std::string bodies_folder;
    bool environment_fails = false;
    bool loading_held = false;
    std::string type_ahead; // "typeahead": typed as the window shows, before the controller
    std::string secret;
    std::vector<std::vector<std::string>> steps;
};

// No lock guards the globals below. They rely on the shell's calls, the queued work and the timers
// all running on the one thread that pumps the messages.
Record record;
Plan plan;
std::wstring source; // the top document: the last top-level navigation let through
HWND pump_window = nullptr;
HWND host_window = nullptr;
// Work waiting for the message loop, oldest first. Each entry is matched by one kRunPending
// message, so entries run in the order in which they were queued.
std::deque<std::function<void()>> pending;
// The shell's handlers, one slot for each event: adding a second handler replaces the first, and
// an empty slot makes the raising function report E_UNEXPECTED. The references keep the handlers
// alive between events.
ComRef<ICoreWebView2WebResourceRequestedEventHandler> resource_handler;
ComRef<ICoreWebView2NavigationStartingEventHandler> navigation_handler;
ComRef<ICoreWebView2NewWindowRequestedEventHandler> new_window_handler;
ComRef<ICoreWebView2NavigationStartingEventHandler> frame_navigation_handler;
ComRef<ICoreWebView2AcceleratorKeyPressedEventHandler> key_handler;
ComRef<ICoreWebView2ProcessFailedEventHandler> process_failed_handler;
// Every one added, called in the order they were added, as the runtime does.
std::vector<ComRef<ICoreWebView2NavigationCompletedEventHandler>> completed_handlers;
ComRef<ICoreWebView2Controller> the_controller;
ComRef<ICoreWebView2Environment> the_environment;
ComRef<ICoreWebView2> the_web_view;
int request_count = 0;
bool plan_started = false;

constexpr UINT kRunPending = WM_APP + 7;

// Runs one queued entry for each message. The entry is moved out and popped before it is called,
// because it may queue more work or start a nested message loop that comes back in here; left at
// the front, it would then run a second time.
LRESULT CALLBACK pumpProc(HWND window, UINT message, WPARAM w, LPARAM l) {
    if (message == kRunPending && !pending.empty()) {
        auto next = std::move(pending.front());
        pending.pop_front();
        next();
        return 0;
    }
    return DefWindowProcW(window, message, w, l);
}

// Runs `step` later, from whatever message loop the calling thread pumps.
void later(std::function<void()> step) {
    // The message-only window is made at the first call, on the calling thread, since posted
    // messages are delivered to the thread that created the window. Because delivery goes through
    // a window, any loop that dispatches messages on that thread, a dialog's own loop included,
    // also runs the queued work.
    if (!pump_window) {
        WNDCLASSW pump_class{};
        pump_class.lpfnWndProc = pumpProc;
        pump_class.hInstance = GetModuleHandleW(nullptr);
        pump_class.lpszClassName = L"TidewispWebView2StandinPump";
        RegisterClassW(&pump_class);
        pump_window = CreateWindowExW(0, pump_class.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE,
                                      nullptr, pump_class.hInstance, nullptr);
    }
    // The entry goes into the queue before its message is posted, so that a message never arrives
    // ahead of the work it stands for.
    pending.push_back(std::move(step));
    PostMessageW(pump_window, kRunPending, 0, 0);
}

void loadPlan() {
    // Without the variable, with a path of 1024 units or more, or with a file that cannot be
    // opened, the plan stays empty: no step runs and no report is written. For a value that does
    // not fit, GetEnvironmentVariableW returns the size needed, which the second test catches.
    wchar_t path[1024];
    const DWORD length = GetEnvironmentVariableW(L"TIDEWISP_WEBVIEW2_STANDIN_PLAN", path, 1024);
    if (length == 0 || length >= 1024)
        return;
    FILE* file = _wfopen(path, L"rb");
    if (!file)
        return;
    std::string text;
    char buffer[4096];
    std::size_t read;
    while ((read = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        text.append(buffer, read);
    std::fclose(file);
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        // The file is read in binary, so lines ending in CR LF still carry the CR here; left on,
        // it would become part of a type-ahead text.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::istringstream words(line);
        std::vector<std::string> step;
        for (std::string word; words >> word;)
            step.push_back(word);
        // Blank lines and lines whose first word starts with # are skipped, so a plan can carry
        // remarks.
        if (step.empty() || step[0][0] == '#')
            continue;
        // Settings go into the plan and everything else becomes a step. A setting without its
        // argument also ends up as a step, which runStep passes over. The type-ahead text is cut
        // from the raw line to keep its inner spaces: the word has 9 letters and one separator
        // follows, hence 10, so "typeahead a  b" gives "a  b" with both spaces.
        if (step[0] == "report" && step.size() > 1)
            plan.report_path = step[1];
        else if (step[0] == "bodies" && step.size() > 1)
            plan.bodies_folder = step[1];
        else if (step[0] == "environment" && step.size() > 1)
            plan.environment_fails = step[1] == "fail";
        else if (step[0] == "loading" && step.size() > 1)
            plan.loading_held = step[1] == "held";
        else if (step[0] == "typeahead" && step.size() > 1)
            plan.type_ahead = line.substr(line.find("typeahead") + 10);
        else if (step[0] == "secret" && step.size() > 1)
            plan.secret = step[1];
        else
            plan.steps.push_back(step);
    }
}

// Takes a snapshot of the window as one JSON object. It is called when the controller is requested
// and again when the report is written, so a test can compare the window before the web view
// exists with the window at the end.
std::string describeWindow(HWND window) {
    std::ostringstream out;
    wchar_t title[256] = {};
    GetWindowTextW(window, title, 256);
    RECT client{};
    GetClientRect(window, &client);
    const LONG_PTR style = GetWindowLongPtrW(window, GWL_STYLE);
    const LONG_PTR ex_style = GetWindowLongPtrW(window, GWL_EXSTYLE);
    int icon_width = 0;
    int icon_height = 0;
    // Stays -1 when there is no small icon or its pixels could not be read, which keeps that case
    // apart from an icon read in full with no visible pixel (0).
    int icon_opaque = -1;
    // Asks the window for its own small icon. The handle still belongs to the window and is not
    // destroyed here; without an icon the sizes stay 0.
    if (auto icon = reinterpret_cast<HICON>(SendMessageW(window, WM_GETICON, ICON_SMALL, 0))) {
        ICONINFO info{};
        if (GetIconInfo(icon, &info)) {
            BITMAP bitmap{};
            if (info.hbmColor && GetObjectW(info.hbmColor, sizeof bitmap, &bitmap)) {
                icon_width = bitmap.bmWidth;
                icon_height = bitmap.bmHeight;
                // Pixels with alpha, read back as 32-bit top-down.
                std::vector<std::uint32_t> pixels(
                    static_cast<std::size_t>(icon_width * icon_height));
                BITMAPINFO format{};
                format.bmiHeader.biSize = sizeof format.bmiHeader;
                format.bmiHeader.biWidth = icon_width;
                // A negative height asks GetDIBits for rows from the top down; a positive one
                // would give them from the bottom up.
                format.bmiHeader.biHeight = -icon_height;
                format.bmiHeader.biPlanes = 1;
                format.bmiHeader.biBitCount = 32;
                format.bmiHeader.biCompression = BI_RGB;
                HDC screen = GetDC(nullptr);
                if (GetDIBits(screen, info.hbmColor, 0, static_cast<UINT>(icon_height),
                              pixels.data(), &format, DIB_RGB_COLORS)) {
                    icon_opaque = 0;
                    // Alpha is the top byte of each 32-bit pixel and the comparison adds 1 or 0.
                    // So 0x80FF0000 counts, since its alpha is 0x80, while 0x00FFFFFF does not,
                    // whatever its colour.
                    for (std::uint32_t pixel : pixels)
                        icon_opaque += (pixel >> 24) != 0;
                }
                ReleaseDC(nullptr, screen);
            }
            // GetIconInfo makes new copies of both bitmaps for the caller, so they are deleted
            // here; otherwise each description of the window would leak two GDI objects.
            if (info.hbmColor)
                DeleteObject(info.hbmColor);
            if (info.hbmMask)
                DeleteObject(info.hbmMask);
        }
    }
    std::string class_background = "null";
    LOGBRUSH brush{};
    // A window class may hold a system colour number in this place instead of a brush handle. The
    // colour is reported only when GetObjectW can read a solid brush from it; anything else leaves
    // "null".
    if (auto handle = reinterpret_cast<HGDIOBJ>(GetClassLongPtrW(window, GCLP_HBRBACKGROUND));
        handle && GetObjectW(handle, sizeof brush, &brush) == sizeof brush &&
        brush.lbStyle == BS_SOLID) {
        class_background = "[" + std::to_string(GetRValue(brush.lbColor)) + "," +
                           std::to_string(GetGValue(brush.lbColor)) + "," +
                           std::to_string(GetBValue(brush.lbColor)) + "]";
    }
    // WS_CAPTION is made of two style bits, so it is compared with the full value: testing for any
    // bit would also accept a window with just a border. A client rectangle starts at 0,0, so its
    // right and bottom are the width and height. sameThread matters because the focus and keyboard
    // state used by later steps belong to a thread.
    out << "{\"title\":" << jsonText(std::wstring_view(title))
        << ",\"clientWidth\":" << client.right << ",\"clientHeight\":" << client.bottom
        << ",\"visible\":" << (IsWindowVisible(window) ? "true" : "false")
        << ",\"sizingBorder\":" << ((style & WS_THICKFRAME) ? "true" : "false")
        << ",\"maximizeBox\":" << ((style & WS_MAXIMIZEBOX) ? "true" : "false")
        << ",\"minimizeBox\":" << ((style & WS_MINIMIZEBOX) ? "true" : "false")
        << ",\"caption\":" << ((style & WS_CAPTION) == WS_CAPTION ? "true" : "false")
        << ",\"topmost\":" << ((ex_style & WS_EX_TOPMOST) ? "true" : "false")
        << ",\"toolWindow\":" << ((ex_style & WS_EX_TOOLWINDOW) ? "true" : "false")
        << ",\"smallIcon\":{\"width\":" << icon_width << ",\"height\":" << icon_height
        << ",\"pixelsWithAlpha\":" << icon_opaque << "}"
        << ",\"classIcon\":" << (GetClassLongPtrW(window, GCLP_HICON) ? "true" : "false")
        << ",\"sameThread\":"
        << (GetWindowThreadProcessId(window, nullptr) == GetCurrentThreadId() ? "true" : "false")
        << ",\"classBackground\":" << class_background
        << ",\"minimized\":" << (IsIconic(window) ? "true" : "false")
        << ",\"foreground\":" << (GetForegroundWindow() == window ? "true" : "false") << "}";
    return out.str();
}

// Builds a JSON array from values that are already JSON: the items 1 and 2 give [1,2], and an
// empty list gives [].
std::string joined(const std::vector<std::string>& items) {
    std::string out = "[";
    for (std::size_t i = 0; i < items.size(); ++i)
        out += (i ? "," : "") + items[i];
    return out + "]";
}

void writeReport() {
    // Only the "finish" step calls this, so a plan without that step, or without a "report" line,
    // leaves no report. Whatever happens after the call is missing from the file.
    if (plan.report_path.empty())
        return;
    if (host_window)
        record.window_at_finish = describeWindow(host_window);
    // Empty strings stand for things that never happened, such as an environment that was not
    // requested, and are written as null. The lists appear even when empty, so a reader can rely
    // on each member being there.
    std::ostringstream out;
    out << "{\"loaderCalls\":" << joined(record.loader_calls)
        << ",\"environment\":" << (record.environment.empty() ? "null" : record.environment)
        << ",\"windowAtController\":"
        << (record.window_at_controller.empty() ? "null" : record.window_at_controller)
        << ",\"windowAtFinish\":"
        << (record.window_at_finish.empty() ? "null" : record.window_at_finish)
        << ",\"bounds\":" << joined(record.bounds) << ",\"filters\":" << joined(record.filters)
        << ",\"scripts\":" << joined(record.scripts)
        << ",\"navigations\":" << joined(record.navigations)
        << ",\"requests\":" << joined(record.requests)
        << ",\"navigationEvents\":" << joined(record.navigation_events)
        << ",\"newWindowEvents\":" << joined(record.new_window_events)
        << ",\"frameNavigationEvents\":" << joined(record.frame_navigation_events)
        << ",\"keyEvents\":" << joined(record.key_events)
        << ",\"processFailures\":" << joined(record.process_failures)
        << ",\"timeline\":" << joined(record.timeline) << ",\"dialogs\":" << joined(record.dialogs)
        << ",\"environmentNames\":" << joined(record.environment_names)
        << ",\"secretHeldBy\":" << joined(record.secret_held_by)
        << ",\"settings\":" << joined(record.settings)
        << ",\"allowExternalDrop\":" << record.allow_external_drop << ",\"zoom\":" << record.zoom
        << ",\"muted\":" << (record.muted ? "true" : "false")
        << ",\"defaultBackgroundColor\":" << record.background
        << ",\"atFirstNavigation\":" << record.at_first_navigation << "}\n";
    const std::string text = out.str();
    if (FILE* file = std::fopen(plan.report_path.c_str(), "wb")) {
        std::fwrite(text.data(), 1, text.size(), file);
        std::fclose(file);
    }
}

// ---- request side -------------------------------------------------------------------------

class HeaderIterator final : public ComObject<ICoreWebView2HttpHeadersCollectionIterator> {
public:
    // The iterator owns its copy of the headers, so it does not depend on the request staying
    // alive or unchanged. It starts on the first header rather than before it.
    explicit HeaderIterator(std::vector<std::pair<std::wstring, std::wstring>> headers)
        : headers_(std::move(headers)) {}
    HRESULT STDMETHODCALLTYPE GetCurrentHeader(LPWSTR* name, LPWSTR* value) override {
        // Past the last header there is nothing to copy: the call fails and leaves both output
        // pointers as they were. A caller checks get_HasCurrentHeader or the answer of MoveNext
        // first.
        if (at_ >= headers_.size())
            return E_INVALIDARG;
        *name = coTaskCopy(headers_[at_].first);
        *value = coTaskCopy(headers_[at_].second);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_HasCurrentHeader(BOOL* has_current) override {
        *has_current = at_ < headers_.size();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE MoveNext(BOOL* has_next) override {
        // Stops at one past the end, so extra calls do no harm. With two headers, the first call
        // moves to index 1 and answers TRUE, the second moves to 2 and answers FALSE, and further
        // ones stay there.
        if (at_ < headers_.size())
            ++at_;
        *has_next = at_ < headers_.size();
        return S_OK;
    }

private:
    std::vector<std::pair<std::wstring, std::wstring>> headers_;
    std::size_t at_ = 0;
};

class RequestHeaders final : public ComObject<ICoreWebView2HttpRequestHeaders> {
public:
    std::vector<std::pair<std::wstring, std::wstring>> headers;
    // The shell can read the request's headers only by walking them with GetIterator; lookups by
    // name are not provided.
    STANDIN_UNUSED(GetHeader, LPCWSTR, LPWSTR*)
    STANDIN_UNUSED(GetHeaders, LPCWSTR, ICoreWebView2HttpHeadersCollectionIterator**)
    STANDIN_UNUSED(Contains, LPCWSTR, BOOL*)
    STANDIN_UNUSED(SetHeader, LPCWSTR, LPCWSTR)
    STANDIN_UNUSED(RemoveHeader, LPCWSTR)
    HRESULT STDMETHODCALLTYPE
    GetIterator(ICoreWebView2HttpHeadersCollectionIterator** iterator) override {
        *iterator = new HeaderIterator(headers);
        return S_OK;
    }
};

class Request final : public ComObject<ICoreWebView2WebResourceRequest> {
public:
    // Filled in by raiseRequest before the handler sees the request. The string getters hand out
    // fresh copies that the caller frees, while the object getters add a reference that the caller
    // releases.
    std::wstring uri;
    std::wstring method;
    ComRef<IStream> content;
    ComRef<RequestHeaders> headers = ComRef<RequestHeaders>::adopt(new RequestHeaders);

    HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* value) override {
        *value = coTaskCopy(uri);
        return S_OK;
    }
    STANDIN_UNUSED(put_Uri, LPCWSTR)
    HRESULT STDMETHODCALLTYPE get_Method(LPWSTR* value) override {
        *value = coTaskCopy(method);
        return S_OK;
    }
    STANDIN_UNUSED(put_Method, LPCWSTR)
    HRESULT STDMETHODCALLTYPE get_Content(IStream** value) override {
        *value = content.get();
        // A request without a body has no stream. The call still succeeds and gives null, so the
        // reader has to test the pointer and not just the result.
        if (*value)
            (*value)->AddRef();
        return S_OK;
    }
    STANDIN_UNUSED(put_Content, IStream*)
    HRESULT STDMETHODCALLTYPE get_Headers(ICoreWebView2HttpRequestHeaders** value) override {
        *value = headers.get();
        (*value)->AddRef();
        return S_OK;
    }
};

class Response final : public ComObject<ICoreWebView2WebResourceResponse> {
public:
    // These fields are filled by Environment::CreateWebResourceResponse and read directly by
    // raiseRequest, which casts the interface back to this class. No other implementation of the
    // response interface may therefore be given to put_Response.
    ComRef<IStream> content;
    int status = 0;
    std::wstring reason;
    std::wstring headers;

    HRESULT STDMETHODCALLTYPE get_Content(IStream** value) override {
        *value = content.get();
        if (*value)
            (*value)->AddRef();
        return S_OK;
    }
    STANDIN_UNUSED(put_Content, IStream*)
    STANDIN_UNUSED(get_Headers, IUnknown**)
    HRESULT STDMETHODCALLTYPE get_StatusCode(int* value) override {
        *value = status;
        return S_OK;
    }
    STANDIN_UNUSED(put_StatusCode, int)
    HRESULT STDMETHODCALLTYPE get_ReasonPhrase(LPWSTR* value) override {
        *value = coTaskCopy(reason);
        return S_OK;
    }
    STANDIN_UNUSED(put_ReasonPhrase, LPCWSTR)
};

class ResourceRequestedArgs final : public ComObject<ICoreWebView2WebResourceRequestedEventArgs> {
public:
    ComRef<Request> request = ComRef<Request>::adopt(new Request);
    ComRef<ICoreWebView2WebResourceResponse> response;
    // Counts the calls of put_Response, so the report can tell a request that the shell left alone
    // (0) from one answered once, or more than once.
    int responses_set = 0;

    HRESULT STDMETHODCALLTYPE get_Request(ICoreWebView2WebResourceRequest** value) override {
        *value = request.get();
        (*value)->AddRef();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Response(ICoreWebView2WebResourceResponse** value) override {
        *value = response.get();
        if (*value)
            (*value)->AddRef();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_Response(ICoreWebView2WebResourceResponse* value) override {
        // The response is kept with a reference of its own, since raiseRequest reads it after the
        // handler has returned and let go of its pointer.
        response = ComRef<ICoreWebView2WebResourceResponse>::share(value);
        ++responses_set;
        return S_OK;
    }
    STANDIN_UNUSED(GetDeferral, IUnknown**)
    HRESULT STDMETHODCALLTYPE
    get_ResourceContext(COREWEBVIEW2_WEB_RESOURCE_CONTEXT* value) override {
        *value = COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL;
        return S_OK;
    }
};

class NavigationArgs final : public ComObject<ICoreWebView2NavigationStartingEventArgs> {
public:
    // Serves top-level and frame navigations alike. Cancel starts as FALSE, so a handler that does
    // nothing lets the navigation go ahead; raiseNavigationTo reads the flag once the handler has
    // returned.
    std::wstring uri;
    BOOL cancel = FALSE;
    HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* value) override {
        *value = coTaskCopy(uri);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL* value) override {
        *value = TRUE;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_IsRedirected(BOOL* value) override {
        *value = FALSE;
        return S_OK;
    }
    STANDIN_UNUSED(get_RequestHeaders, ICoreWebView2HttpRequestHeaders**)
    HRESULT STDMETHODCALLTYPE get_Cancel(BOOL* value) override {
        *value = cancel;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_Cancel(BOOL value) override {
        cancel = value;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64* value) override {
        *value = 1;
        return S_OK;
    }
};

class NewWindowArgs final : public ComObject<ICoreWebView2NewWindowRequestedEventArgs> {
public:
    std::wstring uri;
    BOOL handled = FALSE;
    // Only notes whether the shell supplied a window; the window itself is neither kept nor used.
    // Together with the handled flag it shows whether a request was blocked (handled, no window
    // given) or redirected into another web view.
    bool new_window_given = false;
    HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* value) override {
        *value = coTaskCopy(uri);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_NewWindow(ICoreWebView2* value) override {
        new_window_given = value != nullptr;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_NewWindow(ICoreWebView2** value) override {
        *value = nullptr;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_Handled(BOOL value) override {
        handled = value;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Handled(BOOL* value) override {
        *value = handled;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL* value) override {
        *value = TRUE;
        return S_OK;
    }
    STANDIN_UNUSED(GetDeferral, IUnknown**)
    STANDIN_UNUSED(get_WindowFeatures, IUnknown**)
};

// A request body that cannot be read: the shell must give up on the request.
class UnreadableStream final : public IStream {
public:
    // This class implements IStream directly instead of through ComObject, so it answers for the
    // interface and both of its bases itself. As COM requires, a successful answer carries a new
    // reference and a refusal sets the output to null.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IStream) ||
            IsEqualIID(iid, IID_ISequentialStream)) {
            *out = static_cast<IStream*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return InterlockedIncrement(&references_); }
    ULONG STDMETHODCALLTYPE Release() override {
        // The count is kept in a local variable because the object may be gone by the time it is
        // returned; reading the member after the deletion would touch freed memory.
        const ULONG left = InterlockedDecrement(&references_);
        if (left == 0)
            delete this;
        return left;
    }
    // Reports zero bytes together with the failure, so a reader that looks only at the count sees
    // no data either. The count pointer is optional in this interface, hence the test.
    HRESULT STDMETHODCALLTYPE Read(void*, ULONG, ULONG* read) override {
        if (read)
            *read = 0;
        return STG_E_READFAULT;
    }
    STANDIN_UNUSED(Write, const void*, ULONG, ULONG*)
    STANDIN_UNUSED(Seek, LARGE_INTEGER, DWORD, ULARGE_INTEGER*)
    STANDIN_UNUSED(SetSize, ULARGE_INTEGER)
    STANDIN_UNUSED(CopyTo, IStream*, ULARGE_INTEGER, ULARGE_INTEGER*, ULARGE_INTEGER*)
    STANDIN_UNUSED(Commit, DWORD)
    STANDIN_UNUSED(Revert)
    STANDIN_UNUSED(LockRegion, ULARGE_INTEGER, ULARGE_INTEGER, DWORD)
    STANDIN_UNUSED(UnlockRegion, ULARGE_INTEGER, ULARGE_INTEGER, DWORD)
    STANDIN_UNUSED(Stat, STATSTG*, DWORD)
    STANDIN_UNUSED(Clone, IStream**)

private:
    // Starts at one for its creator, which raiseRequest hands to a ComRef by adopting the pointer
    // without adding another reference.
    LONG references_ = 1;
};

// ---- plan steps ---------------------------------------------------------------------------

std::string bodyFileFor(int index) {
    // Without a "bodies" folder the name is empty, which makes raiseRequest skip the file; the
    // length of the body is reported all the same.
    if (plan.bodies_folder.empty())
        return {};
    return plan.bodies_folder + "/" + std::to_string(index) + ".bin";
}

// Builds a request from the words of the step, hands it to the shell's handler and records the
// answer. The words are verb, method, URL, an optional body and then headers. For instance,
// "request POST URL 3 Range:bytes=0-" has a body of 3 bytes and one header, Range, with the value
// "bytes=0-".
void raiseRequest(const std::vector<std::string>& step) {
    // The number is taken before the handler runs and names the body file; the first request gets
    // 0.bin.
    const int index = request_count++;
    auto args = ComRef<ResourceRequestedArgs>::adopt(new ResourceRequestedArgs);
    args->request->method = toWide(step.size() > 1 ? step[1] : "GET");
    args->request->uri = toWide(step.size() > 2 ? step[2] : "");
    std::size_t next = 3;
    // The fourth word decides what follows: "unreadable" or a word starting with a digit describes
    // the body, and the headers then start at index 4. Anything else is already a header, so they
    // start at 3. A header placed there directly must not begin with a digit, or it would be taken
    // for a size.
    if (step.size() > 3 && step[3] == "unreadable") {
        args->request->content = ComRef<IStream>::adopt(new UnreadableStream);
        next = 4;
    } else if (step.size() > 3 && !step[3].empty() &&
               std::isdigit(static_cast<unsigned char>(step[3][0]))) {
        const std::size_t size = std::stoul(step[3]);
        std::vector<std::uint8_t> body(size);
        // Fills the body with a pattern in which a shifted or cut body shows up. Byte 1 is 7, byte
        // 36 is 252 and byte 37 is 259 modulo 256, that is 3. As 7 is odd, all 256 values occur
        // before the pattern repeats.
        for (std::size_t i = 0; i < size; ++i)
            body[i] = static_cast<std::uint8_t>(i * 7);
        ComRef<IStream> stream;
        // With a null handle and TRUE the stream allocates its own memory and frees it with its
        // last reference, so the vector above can go away.
        CreateStreamOnHGlobal(nullptr, TRUE, stream.put());
        ULONG written = 0;
        stream->Write(body.data(), static_cast<ULONG>(body.size()), &written);
        LARGE_INTEGER start{};
        // Writing leaves the stream's position at the end. It has to go back to the start, or the
        // shell would read an empty body.
        stream->Seek(start, STREAM_SEEK_SET, nullptr);
        args->request->content = stream;
        next = 4;
    }
    // Splits each remaining word at its first colon, so "A:b:c" is the header A with the value
    // "b:c". Words without a colon are dropped. Since the step was split at white space, a value
    // cannot contain a space, and none may follow the colon.
    for (; next < step.size(); ++next) {
        const std::size_t colon = step[next].find(':');
        if (colon == std::string::npos)
            continue;
        args->request->headers->headers.emplace_back(toWide(step[next].substr(0, colon)),
                                                     toWide(step[next].substr(colon + 1)));
    }

    // Stays E_UNEXPECTED when the shell has installed no handler. Results are written as signed
    // numbers, so this one appears in the report as -2147418113 and success as 0.
    HRESULT result = E_UNEXPECTED;
    if (resource_handler)
        result = resource_handler->Invoke(the_web_view.get(), args.get());

    std::ostringstream out;
    out << "{\"url\":" << jsonText(args->request->uri)
        << ",\"method\":" << jsonText(args->request->method)
        << ",\"result\":" << static_cast<long>(result)
        << ",\"responsesSet\":" << args->responses_set;
    // When the shell set no response, the members from "status" on are left out, and
    // "responsesSet" is the one to look at.
    if (args->response) {
        auto* response = static_cast<Response*>(args->response.get());
        // Read the body the way the web view does: from the stream's current position.
        std::vector<std::uint8_t> body;
        // Tells a response without any stream from one whose stream is empty; both have a body
        // length of 0.
        bool stream_given = false;
        if (response->content) {
            stream_given = true;
            std::uint8_t piece[65536];
            ULONG read = 0;
            // Reads until a call fails or delivers nothing. Both tests are needed, because a
            // stream may announce its end with a success code and zero bytes. The stream is not
            // rewound first, so a shell that forgot to do so shows up as a short body.
            while (SUCCEEDED(response->content->Read(piece, sizeof piece, &read)) && read > 0) {
                body.insert(body.end(), piece, piece + read);
            }
        }
        const std::string body_file = bodyFileFor(index);
        if (!body_file.empty()) {
            if (FILE* file = std::fopen(body_file.c_str(), "wb")) {
                // The file is created for an empty body too, so a test finds it either way. The
                // write is skipped because an empty vector may have a null data pointer.
                if (!body.empty())
                    std::fwrite(body.data(), 1, body.size(), file);
                std::fclose(file);
            }
        }
        out << ",\"status\":" << response->status << ",\"reason\":" << jsonText(response->reason)
            << ",\"headers\":" << jsonText(response->headers)
            << ",\"stream\":" << (stream_given ? "true" : "false")
            << ",\"bodyLength\":" << body.size() << ",\"bodyFile\":" << jsonText(body_file);
    }
    out << "}";
    record.requests.push_back(out.str());
}

// Top-level and frame navigations go through the same kind of handler and record.
bool raiseNavigationTo(const ComRef<ICoreWebView2NavigationStartingEventHandler>& handler,
                       std::vector<std::string>& events, const std::wstring& uri) {
    // Asks the shell's handler about the address and returns whether it may be loaded. Without a
    // handler nothing can cancel, so the navigation counts as allowed, and the result E_UNEXPECTED
    // in the record shows why.
    auto args = ComRef<NavigationArgs>::adopt(new NavigationArgs);
    args->uri = uri;
    HRESULT result = E_UNEXPECTED;
    if (handler)
        result = handler->Invoke(the_web_view.get(), args.get());
    events.push_back("{\"url\":" + jsonText(uri) +
                     ",\"result\":" + std::to_string(static_cast<long>(result)) +
                     ",\"cancelled\":" + (args->cancel ? "true" : "false") + "}");
    return !args->cancel;
}

template <class Char> bool holds(std::basic_string_view<Char> text, std::string_view secret) {
    // Compares unit by unit, widening each byte of the secret to the text's character type. This
    // matches ASCII secrets in both narrow and wide text; a secret with other characters would not
    // be found in its UTF-16 form. The caller must not pass an empty secret, since an empty
    // pattern matches at the start.
    return std::search(text.begin(), text.end(), secret.begin(), secret.end(),
                       [](Char a, char b) { return a == static_cast<Char>(b); }) != text.end();
}

template <class Char> bool entriesHold(Char** entries, std::string_view secret) {
    // The list ends with a null pointer. The list itself may be null too, as the C run time need
    // not have built both the narrow and the wide table.
    for (; entries && *entries; ++entries) {
        if (holds(std::basic_string_view<Char>(*entries), secret))
            return true;
    }
    return false;
}

// The process's own environment block, from its start to the end of the memory it lies in (so
// what an entry's removal left past the block's new end is read too), and the C run time's
// narrow and wide copies of it. Not the rest of the heap: the app keeps the key in memory.
std::vector<std::string> placesHolding(const std::string& secret) {
    std::vector<std::string> places;
    using QueryFn = NTSTATUS(NTAPI*)(HANDLE, PROCESSINFOCLASS, PVOID, ULONG, PULONG);
    // The function is looked up at run time in ntdll, which is loaded in every Windows process. If
    // the lookup or the query fails, the block stays null and only the run time's copies are
    // searched.
    const auto query = reinterpret_cast<QueryFn>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQueryInformationProcess")));
    PROCESS_BASIC_INFORMATION basic{};
    const wchar_t* block = nullptr;
    if (query &&
        query(GetCurrentProcess(), ProcessBasicInformation, &basic, sizeof basic, nullptr) >= 0 &&
        basic.PebBaseAddress) {
        // On 64-bit Windows the public header's version of the structure is 128 bytes long (16 +
        // 80 reserved, then two 16-byte strings), so the pointer read here lies at offset 128.
        // This depends on the header ending at the command line.
        const auto* parameters =
            reinterpret_cast<const BYTE*>(basic.PebBaseAddress->ProcessParameters);
        // In the structure's published layout the block's address follows the command line.
        block = *reinterpret_cast<const wchar_t* const*>(parameters +
                                                         sizeof(RTL_USER_PROCESS_PARAMETERS));
    }
    // Its memory: the heap block it was put in (Wine), or else the rest of its region.
    std::size_t bytes = 0;
    MEMORY_BASIC_INFORMATION region{};
    // HeapSize may only be asked about a pointer that belongs to the heap, so HeapValidate goes
    // first. Otherwise the size runs from the block to the end of its region: with a base of
    // 0x10000, a size of 0x2000 and the block at 0x10500, 0x1B00 bytes remain.
    if (block && HeapValidate(GetProcessHeap(), 0, block))
        bytes = HeapSize(GetProcessHeap(), 0, block);
    else if (block && VirtualQuery(block, &region, sizeof region))
        bytes = static_cast<std::size_t>(static_cast<const BYTE*>(region.BaseAddress) +
                                         region.RegionSize - reinterpret_cast<const BYTE*>(block));
    // HeapSize signals failure with -1, which must not be used as a length. When no block was
    // found the size is 0, so an empty text is searched and nothing is reported.
    if (bytes != static_cast<std::size_t>(-1) &&
        holds(std::wstring_view(block, bytes / sizeof(wchar_t)), secret))
        places.push_back(jsonText("environment block"));
    if (entriesHold(_environ, secret) || entriesHold(_wenviron, secret))
        places.push_back(jsonText("C run time"));
    return places;
}

bool raiseNavigation(const std::wstring& uri) {
    // Only a navigation that the shell lets through changes the top document, so after a cancelled
    // one get_Source still answers with the previous address. Frame navigations go to
    // raiseNavigationTo directly and leave the source alone.
    const bool allowed = raiseNavigationTo(navigation_handler, record.navigation_events, uri);
    if (allowed)
        source = uri;
    return allowed;
}

void raiseNewWindow(const std::wstring& uri) {
    // Opens nothing and leaves the current document alone; the record shows just how the shell
    // answered.
    auto args = ComRef<NewWindowArgs>::adopt(new NewWindowArgs);
    args->uri = uri;
    HRESULT result = E_UNEXPECTED;
    if (new_window_handler)
        result = new_window_handler->Invoke(the_web_view.get(), args.get());
    record.new_window_events.push_back(
        "{\"url\":" + jsonText(uri) + ",\"result\":" + std::to_string(static_cast<long>(result)) +
        ",\"handled\":" + (args->handled ? "true" : "false") +
        ",\"newWindowGiven\":" + (args->new_window_given ? "true" : "false") + "}");
}

// Declared ahead because runStep calls them, while their bodies come after the web view classes
// further down.
void raiseFrameNavigation(const std::wstring& uri);
void raiseKey(const std::vector<std::string>& step);
void raiseProcessFailed(int kind);

void resizeHost(int width, int height) {
    if (!host_window)
        return;
    // The plan gives the size of the client area, but SetWindowPos wants the outer size.
    // AdjustWindowRectEx grows the rectangle on all sides, so left and top may turn negative and
    // the size has to be taken as a difference: with 8-pixel side borders a width of 800 becomes
    // -8 to 808, that is 816.
    RECT outer{0, 0, width, height};
    AdjustWindowRectEx(&outer, static_cast<DWORD>(GetWindowLongPtrW(host_window, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongPtrW(host_window, GWL_EXSTYLE)));
    SetWindowPos(host_window, nullptr, 0, 0, outer.right - outer.left, outer.bottom - outer.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// ---- the context menu ----------------------------------------------------------------------

class MenuItem final : public ComObject<ICoreWebView2ContextMenuItem> {
public:
    // Used both for the stock items of raiseContextMenu and for the items the shell makes through
    // the environment; the latter get an empty name. Since every item comes from this class,
    // selectMenuItem can cast back to it.
    MenuItem(std::wstring name, std::wstring label, COREWEBVIEW2_CONTEXT_MENU_ITEM_KIND kind)
        : name_(std::move(name)), label_(std::move(label)), kind_(kind) {}
    HRESULT STDMETHODCALLTYPE get_Name(LPWSTR* value) override {
        *value = coTaskCopy(name_);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Label(LPWSTR* value) override {
        *value = coTaskCopy(label_);
        return S_OK;
    }
    STANDIN_UNUSED(get_CommandId, INT32*)
    STANDIN_UNUSED(get_ShortcutKeyDescription, LPWSTR*)
    STANDIN_UNUSED(get_Icon, IStream**)
    HRESULT STDMETHODCALLTYPE get_Kind(COREWEBVIEW2_CONTEXT_MENU_ITEM_KIND* value) override {
        *value = kind_;
        return S_OK;
    }
    STANDIN_UNUSED(put_IsEnabled, BOOL)
    STANDIN_UNUSED(get_IsEnabled, BOOL*)
    STANDIN_UNUSED(put_IsChecked, BOOL)
    STANDIN_UNUSED(get_IsChecked, BOOL*)
    STANDIN_UNUSED(get_Children, ICoreWebView2ContextMenuItemCollection**)
    HRESULT STDMETHODCALLTYPE
    add_CustomItemSelected(ICoreWebView2CustomItemSelectedEventHandler* handler,
                           EventRegistrationToken* token) override {
        selected_ = ComRef<ICoreWebView2CustomItemSelectedEventHandler>::share(handler);
        if (token)
            token->value = 1;
        return S_OK;
    }
    STANDIN_UNUSED(remove_CustomItemSelected, EventRegistrationToken)

    const std::wstring& label() const { return label_; }
    // As the runtime does when the user picks a custom item.
    void select() {
        // The handler gets this item as the sender and null in place of the event data, so it must
        // not use its second argument. An item without a handler, such as a stock one, ignores the
        // selection.
        if (selected_)
            selected_->Invoke(this, nullptr);
    }

private:
    std::wstring name_;
    std::wstring label_;
    COREWEBVIEW2_CONTEXT_MENU_ITEM_KIND kind_;
    ComRef<ICoreWebView2CustomItemSelectedEventHandler> selected_;
};

class MenuItems final : public ComObject<ICoreWebView2ContextMenuItemCollection> {
public:
    // The shell edits this list in place through the methods below while its handler runs; what is
    // left afterwards is the menu as the user would see it.
    std::vector<ComRef<ICoreWebView2ContextMenuItem>> items;
    HRESULT STDMETHODCALLTYPE get_Count(UINT32* value) override {
        *value = static_cast<UINT32>(items.size());
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetValueAtIndex(UINT32 index,
                                              ICoreWebView2ContextMenuItem** value) override {
        if (index >= items.size())
            return E_INVALIDARG;
        *value = items[index].get();
        (*value)->AddRef();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE RemoveValueAtIndex(UINT32 index) override {
        if (index >= items.size())
            return E_INVALIDARG;
        // Later items move down by one, so a caller that removes several by index has to go from
        // the end or stay at the same index after each removal.
        items.erase(items.begin() + index);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE InsertValueAtIndex(UINT32 index,
                                                 ICoreWebView2ContextMenuItem* value) override {
        // An index equal to the count is allowed and appends; a larger one, or a null item, is
        // refused.
        if (index > items.size() || !value)
            return E_INVALIDARG;
        items.insert(items.begin() + index, ComRef<ICoreWebView2ContextMenuItem>::share(value));
        return S_OK;
    }
};

class MenuArgs final : public ComObject<ICoreWebView2ContextMenuRequestedEventArgs> {
public:
    ComRef<MenuItems> items = ComRef<MenuItems>::adopt(new MenuItems);
    HRESULT STDMETHODCALLTYPE
    get_MenuItems(ICoreWebView2ContextMenuItemCollection** value) override {
        *value = items.get();
        (*value)->AddRef();
        return S_OK;
    }
    STANDIN_UNUSED(get_ContextMenuTarget, ICoreWebView2ContextMenuTarget**)
    HRESULT STDMETHODCALLTYPE get_Location(POINT* value) override {
        *value = {10, 10};
        return S_OK;
    }
    STANDIN_UNUSED(put_SelectedCommandId, INT32)
    STANDIN_UNUSED(get_SelectedCommandId, INT32*)
    STANDIN_UNUSED(put_Handled, BOOL)
    STANDIN_UNUSED(get_Handled, BOOL*)
    STANDIN_UNUSED(GetDeferral, IUnknown**)
};

ComRef<ICoreWebView2ContextMenuRequestedEventHandler> menu_handler;
// Holds its own references, so a later "menuselect" can still reach the items after the event's
// arguments have gone. Each "contextmenu" step replaces the list.
std::vector<ComRef<ICoreWebView2ContextMenuItem>> shown_menu; // the last menu, as shown

// The page's menu over the chat field, as the runtime offers it: editing, navigation, saving,
// printing and inspecting. The record lists what the shell left and added, by label.
void raiseContextMenu() {
    auto args = ComRef<MenuArgs>::adopt(new MenuArgs);
    const std::pair<const wchar_t*, const wchar_t*> stock[] = {
        {L"back", L"Back"},   {L"reload", L"Reload"},         {L"", L""},
        {L"copy", L"Copy"},   {L"paste", L"Paste"},           {L"saveAs", L"Save as"},
        {L"print", L"Print"}, {L"inspectElement", L"Inspect"}};
    for (const auto& [name, label] : stock) {
        // An empty name marks the separator, the third entry of the table; all others are
        // commands.
        const auto kind = *name ? COREWEBVIEW2_CONTEXT_MENU_ITEM_KIND_COMMAND
                                : COREWEBVIEW2_CONTEXT_MENU_ITEM_KIND_SEPARATOR;
        args->items->items.push_back(
            ComRef<ICoreWebView2ContextMenuItem>::adopt(new MenuItem(name, label, kind)));
    }
    HRESULT result = E_UNEXPECTED;
    if (menu_handler)
        result = menu_handler->Invoke(the_web_view.get(), args.get());
    // Copied after the handler has returned, so it includes the shell's removals and additions. If
    // the shell has no handler, this is the stock menu unchanged.
    shown_menu = args->items->items;
    std::string labels;
    for (const auto& item : shown_menu) {
        wchar_t* label = nullptr;
        item->get_Label(&label);
        labels += (labels.empty() ? "" : ",") + jsonText(takeCoTaskString(label));
    }
    record.timeline.push_back(
        "{\"event\":\"contextMenu\",\"result\":" + std::to_string(static_cast<long>(result)) +
        ",\"items\":[" + labels + "]}");
}

void selectMenuItem(const std::string& label) {
    // Picks each item with this exact label. A label that is not in the menu does nothing and
    // leaves no trace in the report, so a test has to look at the recorded items or at the effect.
    for (const auto& item : shown_menu) {
        auto* ours = static_cast<MenuItem*>(item.get());
        if (toUtf8(ours->label()) == label)
            ours->select();
    }
}

class NavigationCompletedArgs final : public ComObject<ICoreWebView2NavigationCompletedEventArgs> {
public:
    HRESULT STDMETHODCALLTYPE get_IsSuccess(BOOL* value) override {
        *value = TRUE;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_WebErrorStatus(COREWEBVIEW2_WEB_ERROR_STATUS* value) override {
        *value = COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64* value) override {
        *value = 1;
        return S_OK;
    }
};

void raiseNavigationCompleted() {
    // Recorded before the handlers are called, so scripts and focus moves they cause come after it
    // in the timeline.
    record.timeline.push_back("{\"event\":\"navigationCompleted\"}");
    auto args = ComRef<NavigationCompletedArgs>::adopt(new NavigationCompletedArgs);
    const auto handlers = completed_handlers; // a handler may add another
    for (const auto& handler : handlers)
        handler->Invoke(the_web_view.get(), args.get());
}

// ---- the shell's dialogs ------------------------------------------------------------------

constexpr wchar_t kKeyDialogTitle[] = L"Tidewisp: Gemini API key";

std::wstring windowText(HWND window) {
    // The buffer has one unit more than the text for the terminator that GetWindowTextW writes.
    // The text is then cut to the length actually copied, which drops the terminator again.
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(
        GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return text;
}

// A control's text as the user reads it: without the mnemonic's "&".
std::wstring labelOf(HWND control) {
    std::wstring label;
    // Each "&" is removed, so "&Check" becomes "Check". A doubled one, which Windows shows as a
    // single "&", vanishes as well, so plans must write labels without it.
    for (wchar_t c : windowText(control)) {
        if (c != L'&')
            label += c;
    }
    return label;
}

std::wstring classOf(HWND window) {
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    return name;
}

// The shown dialog windows (#32770) of this thread, with `title` if given.
std::vector<HWND> dialogWindows(std::wstring_view title = {}) {
    struct Search {
        std::wstring_view title;
        std::vector<HWND> found;
    } search{title, {}};
    // The lambda captures nothing, as a Windows callback must, and gets the search through its
    // data parameter. It returns TRUE for each window, since FALSE would end the enumeration after
    // the first match.
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND window, LPARAM data) -> BOOL {
            auto* into = reinterpret_cast<Search*>(data);
            if (IsWindowVisible(window) && classOf(window) == L"#32770" &&
                (into->title.empty() || windowText(window) == into->title))
                into->found.push_back(window);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

HWND keyDialog() {
    const auto found = dialogWindows(kKeyDialogTitle);
    return found.empty() ? nullptr : found.front();
}

std::vector<HWND> controlsOf(HWND dialog) {
    std::vector<HWND> controls;
    // Walks the direct children in Z order. Controls inside another control are not visited.
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        controls.push_back(child);
    return controls;
}

// Edits by what they are, never by what they hold: the entry may hold a key.
std::string nameOf(HWND control) {
    if (classOf(control) == L"Edit")
        return "entry";
    return toUtf8(labelOf(control));
}

std::string rectOf(HWND dialog, HWND control) {
    RECT rect{};
    GetWindowRect(control, &rect);
    // GetWindowRect gives screen coordinates. A null source window means the screen, and the count
    // of 2 converts the rectangle's two corners, so the result is relative to the dialog's client
    // area.
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&rect), 2);
    return "[" + std::to_string(rect.left) + "," + std::to_string(rect.top) + "," +
           std::to_string(rect.right) + "," + std::to_string(rect.bottom) + "]";
}

// Whether a text's words fit its box, wrapped as the static control wraps them, and the box
// lies inside the dialog.
bool textFits(HWND dialog, HWND control) {
    const LONG_PTR style = GetWindowLongPtrW(control, GWL_STYLE);
    RECT box{};
    GetClientRect(control, &box);
    // DrawTextW keeps this width when it wraps and sets the height it needs. A single word wider
    // than the box makes the rectangle wider instead, which is why the width is tested at the end
    // as well as the height.
    RECT needed{0, 0, box.right, 0};
    const std::wstring text = windowText(control);
    HDC context = GetDC(control);
    // The text is measured in the control's own font; the context's default font would give
    // another size. The old font is selected again before the context is released.
    const HGDIOBJ old_font =
        SelectObject(context, reinterpret_cast<HGDIOBJ>(SendMessageW(control, WM_GETFONT, 0, 0)));
    DrawTextW(context, text.c_str(), static_cast<int>(text.size()), &needed,
              DT_CALCRECT | DT_WORDBREAK | ((style & SS_NOPREFIX) ? DT_NOPREFIX : 0) |
                  ((style & SS_EDITCONTROL) ? DT_EDITCONTROL : 0));
    SelectObject(context, old_font);
    ReleaseDC(control, context);
    RECT client{};
    GetClientRect(dialog, &client);
    RECT at{};
    GetWindowRect(control, &at);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&at), 2);
    // For a box 30 pixels high, text that wraps to three lines of 13 needs 39 and does not fit.
    // The last test finds a box that fits its text but hangs below the dialog's bottom edge.
    return needed.bottom <= box.bottom && needed.right <= box.right && at.bottom <= client.bottom;
}

std::string describeDialog(HWND dialog) {
    std::ostringstream out;
    out << "{\"title\":" << jsonText(std::wstring_view(windowText(dialog)))
        << ",\"ownedByWindow\":" << (GetWindow(dialog, GW_OWNER) == host_window ? "true" : "false")
        << ",\"windowEnabled\":" << (IsWindowEnabled(host_window) ? "true" : "false")
        << ",\"default\":";
    // The answer packs two values: the high word says whether there is a default button and the
    // low word holds its identifier. Without the flag the low word means nothing, so the report
    // says null.
    const LRESULT default_id = SendMessageW(dialog, DM_GETDEFID, 0, 0);
    HWND default_button =
        HIWORD(default_id) == DC_HASDEFID ? GetDlgItem(dialog, LOWORD(default_id)) : nullptr;
    out << (default_button ? jsonText(nameOf(default_button)) : "null");
    // GetFocus sees only windows of the calling thread. A focus outside this dialog is reported as
    // null.
    HWND focus = GetFocus();
    out << ",\"focus\":" << (focus && IsChild(dialog, focus) ? jsonText(nameOf(focus)) : "null");
    out << ",\"controls\":[";
    bool first = true;
    for (HWND control : controlsOf(dialog)) {
        const LONG_PTR style = GetWindowLongPtrW(control, GWL_STYLE);
        out << (first ? "" : ",") << "{\"class\":" << jsonText(std::wstring_view(classOf(control)))
            << ",\"name\":" << jsonText(nameOf(control))
            << ",\"visible\":" << (IsWindowVisible(control) ? "true" : "false")
            << ",\"enabled\":" << (IsWindowEnabled(control) ? "true" : "false")
            << ",\"tabStop\":" << ((style & WS_TABSTOP) ? "true" : "false")
            << ",\"rect\":" << rectOf(dialog, control);
        if (classOf(control) == L"Static")
            out << ",\"textFits\":" << (textFits(dialog, control) ? "true" : "false");
        // For the entry the report holds the length and whether the characters are masked, but not
        // the text, so a key typed in a test does not reach the file from here.
        if (classOf(control) == L"Edit")
            out << ",\"length\":" << GetWindowTextLengthW(control) << ",\"masked\":"
                << (SendMessageW(control, EM_GETPASSWORDCHAR, 0, 0) ? "true" : "false");
        out << "}";
        first = false;
    }
    // What Tab visits, from the entry on, as IsDialogMessage goes.
    out << "],\"tabOrder\":[";
    HWND entry = nullptr;
    for (HWND control : controlsOf(dialog)) {
        if (classOf(control) == L"Edit")
            entry = control;
    }
    HWND at = entry;
    // Follows Tab until it is back at the entry. The limit of 20 ends the walk when it never comes
    // back, for example because the entry is hidden or disabled and Tab passes it by. A dialog
    // without an entry gives an empty list.
    for (int i = 0; at && i < 20; ++i) {
        out << (i ? "," : "") << jsonText(nameOf(at));
        at = GetNextDlgTabItem(dialog, at, FALSE);
        if (at == entry)
            break;
    }
    out << "]}";
    return out.str();
}

void recordDialogs(const std::string& name) {
    // Adds an entry even when no dialog is open; its "shown" list is then empty, which lets a test
    // check that a dialog has closed.
    std::string shown;
    for (HWND dialog : dialogWindows())
        shown += (shown.empty() ? "" : ",") + describeDialog(dialog);
    record.dialogs.push_back("{\"name\":" + jsonText(name) + ",\"shown\":[" + shown + "]}");
}

void typeIntoEntry(const std::string& text) {
    HWND dialog = keyDialog();
    // Replaces the entry's whole text rather than adding to it. With the key dialog closed the
    // loop has nothing to visit and the step does nothing.
    for (HWND control : dialog ? controlsOf(dialog) : std::vector<HWND>{}) {
        if (classOf(control) == L"Edit")
            SetWindowTextW(control, toWide(text).c_str());
    }
}

// Presses as a click would: a checkbox changes, the owner hears BN_CLICKED. Only dialogs that
// take input are searched, so a question's Cancel wins over the dialog's under it.
void pressButton(const std::string& label) {
    HWND button = nullptr;
    for (HWND dialog : dialogWindows()) {
        if (!IsWindowEnabled(dialog))
            continue; // under a modal question
        for (HWND control : controlsOf(dialog)) {
            // The search does not stop at a match, so if several buttons have the label, the last
            // one found is pressed.
            if (classOf(control) == L"Button" && toUtf8(labelOf(control)) == label)
                button = control;
        }
    }
    const bool pressed = button && IsWindowVisible(button) && IsWindowEnabled(button);
    // Recorded before the owner is told, because its handler may cause further timeline entries or
    // open a dialog of its own; the press has to come first.
    record.timeline.push_back("{\"event\":\"press\",\"label\":" + jsonText(label) +
                              ",\"pressed\":" + (pressed ? "true" : "false") + "}");
    if (!pressed)
        return;
    // The button type is a number in the low style bits, not a set of flags, so it is masked and
    // compared. A real click makes an automatic checkbox change itself; as only the notification
    // is sent here, the state is changed by hand first, so that the owner reads the new one.
    if ((GetWindowLongPtrW(button, GWL_STYLE) & BS_TYPEMASK) == BS_AUTOCHECKBOX) {
        const bool checked = SendMessageW(button, BM_GETCHECK, 0, 0) == BST_CHECKED;
        SendMessageW(button, BM_SETCHECK, checked ? BST_UNCHECKED : BST_CHECKED, 0);
    }
    SendMessageW(GetParent(button), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(button), BN_CLICKED),
                 reinterpret_cast<LPARAM>(button));
}

bool keyDialogIdle() {
    HWND dialog = keyDialog();
    // No dialog counts as idle, and so does a dialog without a Check button; just a disabled Check
    // button makes "await idle" go on waiting.
    if (!dialog)
        return true;
    for (HWND control : controlsOf(dialog)) {
        if (labelOf(control) == L"Check")
            return IsWindowEnabled(control) != FALSE;
    }
    return true;
}

std::wstring typedText(std::string_view text) {
    std::string out;
    for (std::size_t at = 0; at < text.size(); ++at) {
        // Only a backslash followed by r or b is special, and the second character is consumed
        // with it; any other backslash is typed as it is, including one at the very end. The
        // result is converted to wide text as a whole, so characters of several bytes stay
        // together.
        if (text[at] == '\\' && at + 1 < text.size() &&
            (text[at + 1] == 'r' || text[at + 1] == 'b')) {
            out += text[++at] == 'r' ? '\r' : '\b';
        } else {
            out += text[at];
        }
    }
    return toWide(out);
}

// Typed keys reach the window with the keyboard focus; the record says which that was.
void typeChars(std::string_view text) {
    // The focus is read once and the characters are posted, so they reach the window after this
    // step has returned, even if the focus moves meanwhile. The count is in UTF-16 units, so a
    // character outside the basic plane counts twice, and it is recorded even when nothing had the
    // focus.
    HWND focus = GetFocus();
    const std::wstring typed = typedText(text);
    for (wchar_t unit : typed) {
        if (focus)
            PostMessageW(focus, WM_CHAR, unit, 1);
    }
    const char* to = !focus ? "nothing" : focus == host_window ? "window" : "other";
    record.timeline.push_back("{\"event\":\"typed\",\"to\":\"" + std::string(to) +
                              "\",\"count\":" + std::to_string(typed.size()) + "}");
}

void runStep(std::size_t index);

// One variable is enough for all waiting steps, because the plan stands still during a wait and no
// second one can begin.
std::size_t step_after_wait = 0;
void CALLBACK continueAfterWait(HWND, UINT, UINT_PTR timer, DWORD) {
    // SetTimer repeats until it is stopped, so without this the following step would be started
    // again after each further interval.
    KillTimer(nullptr, timer);
    runStep(step_after_wait);
}

std::string joinedFrom(const std::vector<std::string>& words, std::size_t first) {
    std::string text;
    // Joins the words with single spaces, so {"press", "Try", "again"} from index 1 gives "Try
    // again". Several spaces in a row in the plan become one.
    for (std::size_t i = first; i < words.size(); ++i)
        text += (i > first ? " " : "") + words[i];
    return text;
}

std::wstring awaited; // a window title, or empty: the key dialog's idleness
ULONGLONG await_until = 0;
void CALLBACK checkAwaited(HWND, UINT, UINT_PTR timer, DWORD) {
    // Called every 50 ms while the plan waits. After the time limit the plan goes on just as if
    // the condition had been met, so a following "dialog" step is what shows whether it really
    // was.
    const bool done = awaited.empty() ? keyDialogIdle() : !dialogWindows(awaited).empty();
    if (!done && GetTickCount64() < await_until)
        return;
    KillTimer(nullptr, timer);
    runStep(step_after_wait);
}

std::wstring awaited_file;
ULONGLONG await_deadline = 0;
void CALLBACK checkAwaitedFile(HWND, UINT, UINT_PTR timer, DWORD) {
    // Ends as soon as the path exists, whatever the file contains, or when the time is up; the
    // plan continues in both cases.
    if (GetFileAttributesW(awaited_file.c_str()) == INVALID_FILE_ATTRIBUTES &&
        GetTickCount64() < await_deadline)
        return;
    KillTimer(nullptr, timer);
    runStep(step_after_wait);
}

void runStep(std::size_t index) {
    // After the last step nothing more is queued. Only a "finish" step ends the run, so a plan
    // without one leaves the window open.
    if (index >= plan.steps.size())
        return;
    // The steps do not change once the plan is loaded, so the reference stays valid even while a
    // handler runs its own message loop.
    const std::vector<std::string>& step = plan.steps[index];
    const std::string& verb = step[0];
    if (verb == "request") {
        raiseRequest(step);
    } else if (verb == "navigate" && step.size() > 1) {
        raiseNavigation(toWide(step[1]));
    } else if (verb == "newwindow" && step.size() > 1) {
        raiseNewWindow(toWide(step[1]));
    } else if (verb == "framenavigate" && step.size() > 1) {
        raiseFrameNavigation(toWide(step[1]));
    } else if (verb == "key" && step.size() > 1) {
        raiseKey(step);
    } else if (verb == "chars" && step.size() > 1) {
        typeChars(joinedFrom(step, 1));
    } else if (verb == "hang" && step.size() > 1) {
        Sleep(static_cast<DWORD>(std::stoul(step[1])));
    } else if (verb == "processfailed" && step.size() > 1) {
        raiseProcessFailed(std::stoi(step[1]));
    } else if (verb == "wait" && step.size() > 1) {
        // The waiting verbs return without queuing the next step; the timer does that instead.
        // Falling through to the end of the function would run the next step at once and then
        // again when the timer fires.
        step_after_wait = index + 1;
        SetTimer(nullptr, 0, static_cast<UINT>(std::stoul(step[1])), continueAfterWait);
        return;
    } else if (verb == "contextmenu") {
        raiseContextMenu();
    } else if (verb == "menuselect" && step.size() > 1) {
        selectMenuItem(joinedFrom(step, 1));
    } else if (verb == "loaded") {
        raiseNavigationCompleted();
    } else if (verb == "dialog" && step.size() > 1) {
        recordDialogs(step[1]);
    } else if (verb == "type" && step.size() > 1) {
        typeIntoEntry(step[1]);
    } else if (verb == "press" && step.size() > 1) {
        pressButton(joinedFrom(step, 1));
    } else if (verb == "await" && step.size() > 1) {
        step_after_wait = index + 1;
        // Any word other than "window" leaves the title empty, which checkAwaited takes as waiting
        // for the key dialog to be idle.
        awaited = step[1] == "window" ? toWide(joinedFrom(step, 2)) : std::wstring();
        await_until = GetTickCount64() + 20'000;
        SetTimer(nullptr, 0, 50, checkAwaited);
        return;
    } else if (verb == "resize" && step.size() > 2) {
        resizeHost(std::stoi(step[1]), std::stoi(step[2]));
    } else if (verb == "signal" && step.size() > 1) {
        if (FILE* file = std::fopen(step[1].c_str(), "wb"))
            std::fclose(file);
    } else if (verb == "waitfor" && step.size() > 1) {
        step_after_wait = index + 1;
        awaited_file = toWide(step[1]);
        await_deadline = GetTickCount64() + 60'000;
        SetTimer(nullptr, 0, 50, checkAwaitedFile);
        return;
    } else if (verb == "minimize") {
        ShowWindow(host_window, SW_MINIMIZE);
    } else if (verb == "mute") {
        record.muted = true;
    } else if (verb == "finish") {
        // The report is written first, since the message loop may end with what follows and no
        // further step would run.
        writeReport();
        if (step.size() > 1 && step[1] == "close") {
            PostMessageW(host_window, WM_CLOSE, 0, 0);
        } else if (step.size() > 1 && step[1] == "ctrlw") {
            // 0x57 is the virtual key of W. This record comes too late for the report; what a test
            // sees is the window closing.
            raiseKey({"key", "0x57", "ctrl"});
        } else {
            // Reached for every word other than "close" and "ctrlw", and for none. The exit code
            // is the third word, or 0 without one.
            PostQuitMessage(step.size() > 2 ? std::stoi(step[2]) : 0);
        }
        return;
    }
    // The next step goes through the queue, not a direct call, so the shell's loop handles
    // messages in between. Completions that this step queued come first, as the queue keeps its
    // order. Unknown verbs and verbs lacking an argument also arrive here and are skipped. If a
    // handler runs a modal loop, the plan waits until that loop ends.
    later([index] { runStep(index + 1); });
}

// ---- the web view objects -----------------------------------------------------------------

std::string zoomMuteAndBackground() {
    std::ostringstream out;
    out << "{\"zoom\":" << record.zoom << ",\"muted\":" << (record.muted ? "true" : "false")
        << ",\"background\":" << record.background << "}";
    return out.str();
}

// Answers for the web view's later versions up to the one with the context-menu event.
class WebView final : public ComObject<ICoreWebView2_11> {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        // Each version of the interface derives from the one before it, so the same pointer serves
        // for all the earlier identifiers. They have to be listed because the base class is given
        // only the newest interface; without its entry here, a query for an older version would
        // not be matched by this loop.
        for (const IID& earlier :
             {ICoreWebView2::iid, ICoreWebView2_2::iid, ICoreWebView2_3::iid, ICoreWebView2_4::iid,
              ICoreWebView2_5::iid, ICoreWebView2_6::iid, ICoreWebView2_7::iid,
              ICoreWebView2_8::iid, ICoreWebView2_9::iid, ICoreWebView2_10::iid}) {
            if (out && IsEqualIID(iid, earlier)) {
                *out = static_cast<ICoreWebView2_11*>(this);
                AddRef();
                return S_OK;
            }
        }
        return ComObject<ICoreWebView2_11>::QueryInterface(iid, out);
    }
    HRESULT STDMETHODCALLTYPE get_Settings(ICoreWebView2Settings** value) override;
    // The top-level document's URI: the last navigation the shell let go ahead.
    HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* uri) override {
        if (!uri)
            return E_POINTER;
        *uri = coTaskCopy(source);
        return *uri ? S_OK : E_OUTOFMEMORY;
    }
    HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR uri) override {
        // Taken at the first call only, this shows whether the shell had set zoom, mute and
        // background before any page began to load.
        if (record.navigations.empty())
            record.at_first_navigation = zoomMuteAndBackground();
        record.navigations.push_back(jsonText(std::wstring_view(uri ? uri : L"")));
        // Copied because the caller's pointer need not be valid any more when the queued work
        // runs.
        const std::wstring target = uri ? uri : L"";
        // The events come from the message loop after Navigate has returned, so the shell sees
        // them asynchronously. The start is raised first, and completion follows only if the shell
        // allowed it and loading is not held.
        later([target] {
            const bool going = raiseNavigation(target);
            if (going && !plan.loading_held)
                raiseNavigationCompleted();
            // The plan begins after the first navigation, even a cancelled one. Its first step is
            // queued behind whatever the completion handlers have queued, and later navigations do
            // not start it again.
            if (!plan_started) {
                plan_started = true;
                later([] { runStep(0); });
            }
        });
        return S_OK;
    }
    STANDIN_UNUSED(NavigateToString, LPCWSTR)
    HRESULT STDMETHODCALLTYPE
    add_NavigationStarting(ICoreWebView2NavigationStartingEventHandler* handler,
                           EventRegistrationToken* token) override {
        // The tokens here and in the other add methods are fixed numbers that nothing looks up, as
        // the matching remove methods are not implemented. The shell may pass null if it does not
        // want one.
        navigation_handler = ComRef<ICoreWebView2NavigationStartingEventHandler>::share(handler);
        if (token)
            token->value = 1;
        return S_OK;
    }
    STANDIN_UNUSED(remove_NavigationStarting, EventRegistrationToken)
    STANDIN_UNUSED(add_ContentLoading, IUnknown*, EventRegistrationToken*)
    STANDIN_UNUSED(remove_ContentLoading, EventRegistrationToken)
    STANDIN_UNUSED(add_SourceChanged, IUnknown*, EventRegistrationToken*)
    STANDIN_UNUSED(remove_SourceChanged, EventRegistrationToken)
    STANDIN_UNUSED(add_HistoryChanged, IUnknown*, EventRegistrationToken*)
    STANDIN_UNUSED(remove_HistoryChanged, EventRegistrationToken)
    HRESULT STDMETHODCALLTYPE
    add_NavigationCompleted(ICoreWebView2NavigationCompletedEventHandler* handler,
                            EventRegistrationToken* token) override {
        // Unlike the other events, this one keeps every handler, so each added one is called at
        // every completion.
        completed_handlers.push_back(
            ComRef<ICoreWebView2NavigationCompletedEventHandler>::share(handler));
        if (token)
            token->value = 7;
        return S_OK;
    }
    STANDIN_UNUSED(remove_NavigationCompleted, EventRegistrationToken)
    HRESULT STDMETHODCALLTYPE
    add_FrameNavigationStarting(ICoreWebView2NavigationStartingEventHandler* handler,
                                EventRegistrationToken* token) override {
        frame_navigation_handler =
            ComRef<ICoreWebView2NavigationStartingEventHandler>::share(handler);
        if (token)
            token->value = 4;
        return S_OK;
    }
    STANDIN_UNUSED(remove_FrameNavigationStarting, EventRegistrationToken)
    STANDIN_UNUSED(add_FrameNavigationCompleted, IUnknown*, EventRegistrationToken*)
    STANDIN_UNUSED(remove_FrameNavigationCompleted, EventRegistrationToken)
    STANDIN_UNUSED(add_ScriptDialogOpening, IUnknown*, EventRegistrationToken*)
    STANDIN_UNUSED(remove_ScriptDialogOpening, EventRegistrationToken)
    STANDIN_UNUSED(add_PermissionRequested, IUnknown*, EventRegistrationToken*)
    STANDIN_UNUSED(remove_PermissionRequested, EventRegistrationToken)
    HRESULT STDMETHODCALLTYPE add_ProcessFailed(ICoreWebView2ProcessFailedEventHandler* handler,
                                                EventRegistrationToken* token) override {
        process_failed_handler = ComRef<ICoreWebView2ProcessFailedEventHandler>::share(handler);
        if (token)
            token->value = 5;
        return S_OK;
    }
    STANDIN_UNUSED(remove_ProcessFailed, EventRegistrationToken)
    HRESULT STDMETHODCALLTYPE AddScriptToExecuteOnDocumentCreated(
        LPCWSTR script,
        ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* handler) override {
        record.scripts.push_back(jsonText(std::wstring_view(script ? script : L"")));
        record.timeline.push_back("{\"event\":\"addScript\",\"id\":\"" +
                                  std::to_string(record.scripts.size()) + "\"}");
        if (handler) {
            auto done =
                ComRef<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler>::share(
                    handler);
            // The identifier is the number of scripts added so far, counted from 1. The queued
            // call holds its own copy of the text, since the pointer given to the handler must
            // stay valid while it runs.
            const std::wstring id = std::to_wstring(record.scripts.size());
            later([done, id] { done->Invoke(S_OK, id.c_str()); });
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE RemoveScriptToExecuteOnDocumentCreated(LPCWSTR id) override {
        // Removal is only noted: the script stays in the report's "scripts" list, and the timeline
        // shows which identifier was taken out and when.
        record.timeline.push_back("{\"event\":\"removeScript\",\"id\":" +
                                  jsonText(std::wstring_view(id ? id : L"")) + "}");
        return S_OK;
    }
    // Runs nothing: records the script and answers as for a script whose value is undefined.
    HRESULT STDMETHODCALLTYPE
    ExecuteScript(LPCWSTR script, ICoreWebView2ExecuteScriptCompletedHandler* handler) override {
        record.timeline.push_back("{\"event\":\"executeScript\",\"script\":" +
                                  jsonText(std::wstring_view(script ? script : L"")) + "}");
        if (handler) {
            auto done = ComRef<ICoreWebView2ExecuteScriptCompletedHandler>::share(handler);
            // The answer comes from the message loop after ExecuteScript has returned, so a
            // handler must not expect its result during the call. It is the JSON text null, not a
            // null pointer.
            later([done] { done->Invoke(S_OK, L"null"); });
        }
        return S_OK;
    }
    STANDIN_UNUSED(CapturePreview, int, IStream*, IUnknown*)
    STANDIN_UNUSED(Reload)
    STANDIN_UNUSED(PostWebMessageAsJson, LPCWSTR)
    STANDIN_UNUSED(PostWebMessageAsString, LPCWSTR)
    STANDIN_UNUSED(add_WebMessageReceived, IUnknown*, EventRegistrationToken*)
    STANDIN_UNUSED(remove_WebMessageReceived, EventRegistrationToken)
    STANDIN_UNUSED(CallDevToolsProtocolMethod, LPCWSTR, LPCWSTR, IUnknown*)
    STANDIN_UNUSED(get_BrowserProcessId, UINT32*)
    STANDIN_UNUSED(get_CanGoBack, BOOL*)
    STANDIN_UNUSED(get_CanGoForward, BOOL*)
    STANDIN_UNUSED(GoBack)
    STANDIN_UNUSED(GoForward)
    STANDIN_UNUSED(GetDevToolsProtocolEventReceiver, LPCWSTR, IUnknown**)
    STANDIN_UNUSED(Stop)
    HRESULT STDMETHODCALLTYPE
    add_NewWindowRequested(ICoreWebView2NewWindowRequestedEventHandler* handler,
                           EventRegistrationToken* token) override {
        new_window_handler = ComRef<ICoreWebView2NewWindowRequestedEventHandler>::share(handler);
        if (token)
            token->value = 2;
        return S_OK;
    }
    STANDIN_UNUSED(remove_NewWindowRequested, EventRegistrationToken)
    STANDIN_UNUSED(add_DocumentTitleChanged, IUnknown*, EventRegistrationToken*)
    STANDIN_UNUSED(remove_DocumentTitleChanged, EventRegistrationToken)
    STANDIN_UNUSED(get_DocumentTitle, LPWSTR*)
    STANDIN_UNUSED(AddHostObjectToScript, LPCWSTR, VARIANT*)
    STANDIN_UNUSED(RemoveHostObjectFromScript, LPCWSTR)
    STANDIN_UNUSED(OpenDevToolsWindow)
    STANDIN_UNUSED(add_ContainsFullScreenElementChanged, IUnknown*, EventRegistrationToken*)
    STANDIN_UNUSED(remove_ContainsFullScreenElementChanged, EventRegistrationToken)
    STANDIN_UNUSED(get_ContainsFullScreenElement, BOOL*)
    HRESULT STDMETHODCALLTYPE
    add_WebResourceRequested(ICoreWebView2WebResourceRequestedEventHandler* handler,
                             EventRegistrationToken* token) override {
        resource_handler = ComRef<ICoreWebView2WebResourceRequestedEventHandler>::share(handler);
        if (token)
            token->value = 3;
        return S_OK;
    }
    STANDIN_UNUSED(remove_WebResourceRequested, EventRegistrationToken)
    HRESULT STDMETHODCALLTYPE
    AddWebResourceRequestedFilter(LPCWSTR uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) override {
        // The filter is recorded but not applied: the "request" step calls the handler for any
        // address. Whether the shell's filters cover an address has to be checked in the report.
        record.filters.push_back("{\"uri\":" + jsonText(std::wstring_view(uri ? uri : L"")) +
                                 ",\"context\":" + std::to_string(static_cast<int>(context)) + "}");
        return S_OK;
    }
    STANDIN_UNUSED(RemoveWebResourceRequestedFilter, LPCWSTR, COREWEBVIEW2_WEB_RESOURCE_CONTEXT)
    STANDIN_UNUSED(add_WindowCloseRequested, IUnknown*, EventRegistrationToken*)
    STANDIN_UNUSED(remove_WindowCloseRequested, EventRegistrationToken)
    // ICoreWebView2_2 to _10
    STANDIN_UNUSED(add_WebResourceResponseReceived, IUnknown*, EventRegistrationToken*)
    STANDIN_UNUSED(remove_WebResourceResponseReceived, EventRegistrationToken)
    STANDIN_UNUSED(NavigateWithWebResourceRequest, ICoreWebView2WebResourceRequest*)
    STANDIN_UNUSED(add_DOMContentLoaded, IUnknown*, EventRegistrationToken*)
    STANDIN_UNUSED(remove_DOMContentLoaded, EventRegistrationToken)
    STANDIN_UNUSED(get_CookieManager, IUnknown**)
    STANDIN_UNUSED(get_Environment, ICoreWebView2Environment**)
    STANDIN_UNUSED(TrySuspend, IUnknown*)
    STANDIN_UNUSED(Resume)
    STANDIN_UNUSED(get_IsSuspended, BOOL*)
    STANDIN_UNUSED(SetVirtualHostNameToFolderMapping, LPCWSTR, LPCWSTR,
                   COREWEBVIEW2_HOST_RESOURCE_ACCESS_KIND)
    STANDIN_UNUSED(ClearVirtualHostNameToFolderMapping, LPCWSTR)
    STANDIN_UNUSED(add_FrameCreated, IUnknown*, EventRegistrationToken*)
    STANDIN_UNUSED(remove_FrameCreated, EventRegistrationToken)
    STANDIN_UNUSED(add_DownloadStarting, IUnknown*, EventRegistrationToken*)
    STANDIN_UNUSED(remove_DownloadStarting, EventRegistrationToken)
    STANDIN_UNUSED(add_ClientCertificateRequested, IUnknown*, EventRegistrationToken*)
    STANDIN_UNUSED(remove_ClientCertificateRequested, EventRegistrationToken)
    STANDIN_UNUSED(OpenTaskManagerWindow)
    STANDIN_UNUSED(PrintToPdf, LPCWSTR, IUnknown*, IUnknown*)
    // ICoreWebView2_8
    STANDIN_UNUSED(add_IsMutedChanged, IUnknown*, EventRegistrationToken*)
    STANDIN_UNUSED(remove_IsMutedChanged, EventRegistrationToken)
    HRESULT STDMETHODCALLTYPE get_IsMuted(BOOL* value) override {
        *value = record.muted;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_IsMuted(BOOL value) override {
        // Shares its value with the "mute" step, so the shell reads back a change made by the user
        // as well as its own. No change event is raised in either case.
        record.muted = value != FALSE;
        return S_OK;
    }
    STANDIN_UNUSED(add_IsDocumentPlayingAudioChanged, IUnknown*, EventRegistrationToken*)
    STANDIN_UNUSED(remove_IsDocumentPlayingAudioChanged, EventRegistrationToken)
    STANDIN_UNUSED(get_IsDocumentPlayingAudio, BOOL*)
    STANDIN_UNUSED(add_IsDefaultDownloadDialogOpenChanged, IUnknown*, EventRegistrationToken*)
    STANDIN_UNUSED(remove_IsDefaultDownloadDialogOpenChanged, EventRegistrationToken)
    STANDIN_UNUSED(get_IsDefaultDownloadDialogOpen, BOOL*)
    STANDIN_UNUSED(OpenDefaultDownloadDialog)
    STANDIN_UNUSED(CloseDefaultDownloadDialog)
    STANDIN_UNUSED(get_DefaultDownloadDialogCornerAlignment,
                   COREWEBVIEW2_DEFAULT_DOWNLOAD_DIALOG_CORNER_ALIGNMENT*)
    STANDIN_UNUSED(put_DefaultDownloadDialogCornerAlignment,
                   COREWEBVIEW2_DEFAULT_DOWNLOAD_DIALOG_CORNER_ALIGNMENT)
    STANDIN_UNUSED(get_DefaultDownloadDialogMargin, POINT*)
    STANDIN_UNUSED(put_DefaultDownloadDialogMargin, POINT)
    STANDIN_UNUSED(add_BasicAuthenticationRequested, IUnknown*, EventRegistrationToken*)
    STANDIN_UNUSED(remove_BasicAuthenticationRequested, EventRegistrationToken)
    // ICoreWebView2_11
    STANDIN_UNUSED(CallDevToolsProtocolMethodForSession, LPCWSTR, LPCWSTR, LPCWSTR, IUnknown*)
    HRESULT STDMETHODCALLTYPE
    add_ContextMenuRequested(ICoreWebView2ContextMenuRequestedEventHandler* handler,
                             EventRegistrationToken* token) override {
        menu_handler = ComRef<ICoreWebView2ContextMenuRequestedEventHandler>::share(handler);
        if (token)
            token->value = 8;
        return S_OK;
    }
    STANDIN_UNUSED(remove_ContextMenuRequested, EventRegistrationToken)
};

std::string rectJson(const RECT& rect) {
    return "[" + std::to_string(rect.left) + "," + std::to_string(rect.top) + "," +
           std::to_string(rect.right) + "," + std::to_string(rect.bottom) + "]";
}

// Answers for the controller's later versions too, for the external-drop switch.
class Controller final : public ComObject<ICoreWebView2Controller4> {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (out && (IsEqualIID(iid, ICoreWebView2Controller::iid) ||
                    IsEqualIID(iid, ICoreWebView2Controller2::iid) ||
                    IsEqualIID(iid, ICoreWebView2Controller3::iid))) {
            *out = static_cast<ICoreWebView2Controller4*>(this);
            AddRef();
            return S_OK;
        }
        return ComObject<ICoreWebView2Controller4>::QueryInterface(iid, out);
    }
    HRESULT STDMETHODCALLTYPE get_IsVisible(BOOL* value) override {
        *value = record.controller_visible;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_IsVisible(BOOL value) override {
        record.controller_visible = value != FALSE;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Bounds(RECT* value) override {
        *value = bounds_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_Bounds(RECT value) override {
        bounds_ = value;
        // Every call is recorded, including one that repeats the same rectangle, so a test can
        // follow each resize in order.
        record.bounds.push_back(rectJson(value));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_ZoomFactor(double* value) override {
        *value = record.zoom;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_ZoomFactor(double value) override {
        // Kept in the record rather than here because raiseKey reads it before and after a key to
        // show what the shell's zoom shortcuts did.
        record.zoom = value;
        return S_OK;
    }
    STANDIN_UNUSED(add_ZoomFactorChanged, IUnknown*, EventRegistrationToken*)
    STANDIN_UNUSED(remove_ZoomFactorChanged, EventRegistrationToken)
    STANDIN_UNUSED(SetBoundsAndZoomFactor, RECT, double)
    HRESULT STDMETHODCALLTYPE MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON reason) override {
        // Only the request is recorded. The real keyboard focus does not move, so characters typed
        // afterwards still go to the window that had it.
        record.timeline.push_back("{\"event\":\"moveFocus\",\"reason\":" +
                                  std::to_string(static_cast<int>(reason)) + "}");
        return S_OK;
    }
    STANDIN_UNUSED(add_MoveFocusRequested, IUnknown*, EventRegistrationToken*)
    STANDIN_UNUSED(remove_MoveFocusRequested, EventRegistrationToken)
    STANDIN_UNUSED(add_GotFocus, IUnknown*, EventRegistrationToken*)
    STANDIN_UNUSED(remove_GotFocus, EventRegistrationToken)
    STANDIN_UNUSED(add_LostFocus, IUnknown*, EventRegistrationToken*)
    STANDIN_UNUSED(remove_LostFocus, EventRegistrationToken)
    HRESULT STDMETHODCALLTYPE
    add_AcceleratorKeyPressed(ICoreWebView2AcceleratorKeyPressedEventHandler* handler,
                              EventRegistrationToken* token) override {
        key_handler = ComRef<ICoreWebView2AcceleratorKeyPressedEventHandler>::share(handler);
        if (token)
            token->value = 6;
        return S_OK;
    }
    STANDIN_UNUSED(remove_AcceleratorKeyPressed, EventRegistrationToken)
    HRESULT STDMETHODCALLTYPE get_ParentWindow(HWND* value) override {
        *value = host_window;
        return S_OK;
    }
    STANDIN_UNUSED(put_ParentWindow, HWND)
    HRESULT STDMETHODCALLTYPE NotifyParentWindowPositionChanged() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Close() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE get_CoreWebView2(ICoreWebView2** value) override {
        *value = the_web_view.get();
        (*value)->AddRef();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_DefaultBackgroundColor(COREWEBVIEW2_COLOR* value) override {
        *value = background_;
        return S_OK;
    }
    // The runtime takes only opaque colours or full transparency.
    HRESULT STDMETHODCALLTYPE put_DefaultBackgroundColor(COREWEBVIEW2_COLOR value) override {
        // A half-transparent colour, say with alpha 128, is refused, and both the kept colour and
        // the report stay as they were.
        if (value.A != 0 && value.A != 255)
            return E_INVALIDARG;
        background_ = value;
        record.background = "[" + std::to_string(value.A) + "," + std::to_string(value.R) + "," +
                            std::to_string(value.G) + "," + std::to_string(value.B) + "]";
        return S_OK;
    }
    STANDIN_UNUSED(get_RasterizationScale, double*)
    STANDIN_UNUSED(put_RasterizationScale, double)
    STANDIN_UNUSED(get_ShouldDetectMonitorScaleChanges, BOOL*)
    STANDIN_UNUSED(put_ShouldDetectMonitorScaleChanges, BOOL)
    STANDIN_UNUSED(add_RasterizationScaleChanged, IUnknown*, EventRegistrationToken*)
    STANDIN_UNUSED(remove_RasterizationScaleChanged, EventRegistrationToken)
    STANDIN_UNUSED(get_BoundsMode, COREWEBVIEW2_BOUNDS_MODE*)
    STANDIN_UNUSED(put_BoundsMode, COREWEBVIEW2_BOUNDS_MODE)
    HRESULT STDMETHODCALLTYPE get_AllowExternalDrop(BOOL* value) override {
        *value = record.allow_external_drop != "false";
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_AllowExternalDrop(BOOL value) override {
        record.allow_external_drop = value ? "true" : "false";
        return S_OK;
    }

private:
    RECT bounds_{};
    COREWEBVIEW2_COLOR background_{255, 255, 255, 255}; // the runtime's white
};

// Settings 1 to 3; each change is recorded.
class Settings final : public ComObject<ICoreWebView2Settings3> {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (out && (IsEqualIID(iid, ICoreWebView2Settings::iid) ||
                    IsEqualIID(iid, ICoreWebView2Settings2::iid))) {
            *out = static_cast<ICoreWebView2Settings3*>(this);
            AddRef();
            return S_OK;
        }
        return ComObject<ICoreWebView2Settings3>::QueryInterface(iid, out);
    }
// Writes a getter and a setter for one switch. The getter answers TRUE whatever was set before;
// the setter adds text such as "AreDevToolsEnabled=false" to the record, in the order of the
// calls. Since nothing is stored in the object, each request for the settings can be given a new
// one.
#define STANDIN_SETTING(name)                                                                      \
    HRESULT STDMETHODCALLTYPE get_##name(BOOL* value) override {                                   \
        *value = TRUE;                                                                             \
        return S_OK;                                                                               \
    }                                                                                              \
    HRESULT STDMETHODCALLTYPE put_##name(BOOL value) override {                                    \
        record.settings.push_back(jsonText(std::string(#name "=") + (value ? "true" : "false")));  \
        return S_OK;                                                                               \
    }
    STANDIN_SETTING(IsScriptEnabled)
    STANDIN_SETTING(IsWebMessageEnabled)
    STANDIN_SETTING(AreDefaultScriptDialogsEnabled)
    STANDIN_SETTING(IsStatusBarEnabled)
    STANDIN_SETTING(AreDevToolsEnabled)
    STANDIN_SETTING(AreDefaultContextMenusEnabled)
    STANDIN_SETTING(AreHostObjectsAllowed)
    STANDIN_SETTING(IsZoomControlEnabled)
    STANDIN_SETTING(IsBuiltInErrorPageEnabled)
    STANDIN_UNUSED(get_UserAgent, LPWSTR*)
    STANDIN_UNUSED(put_UserAgent, LPCWSTR)
    STANDIN_SETTING(AreBrowserAcceleratorKeysEnabled)
#undef STANDIN_SETTING
};

// Defined outside the class because it creates a Settings object, whose type is declared after
// WebView. The caller receives the new object's first reference and has to release it.
HRESULT STDMETHODCALLTYPE WebView::get_Settings(ICoreWebView2Settings** value) {
    *value = new Settings;
    return S_OK;
}

class KeyArgs final : public ComObject<ICoreWebView2AcceleratorKeyPressedEventArgs> {
public:
    // The key is filled in by raiseKey, which reads the handled flag after the call. The event
    // kind is fixed to key down, so a handler's branch for other kinds is not exercised.
    UINT virtual_key = 0;
    BOOL handled = FALSE;
    HRESULT STDMETHODCALLTYPE get_KeyEventKind(COREWEBVIEW2_KEY_EVENT_KIND* value) override {
        *value = COREWEBVIEW2_KEY_EVENT_KIND_KEY_DOWN;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_VirtualKey(UINT* value) override {
        *value = virtual_key;
        return S_OK;
    }
    STANDIN_UNUSED(get_KeyEventLParam, INT*)
    STANDIN_UNUSED(get_PhysicalKeyStatus, COREWEBVIEW2_PHYSICAL_KEY_STATUS*)
    HRESULT STDMETHODCALLTYPE get_Handled(BOOL* value) override {
        *value = handled;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_Handled(BOOL value) override {
        handled = value;
        return S_OK;
    }
};

class ProcessFailedArgs final : public ComObject<ICoreWebView2ProcessFailedEventArgs> {
public:
    int kind = 0;
    HRESULT STDMETHODCALLTYPE
    get_ProcessFailedKind(COREWEBVIEW2_PROCESS_FAILED_KIND* value) override {
        *value = static_cast<COREWEBVIEW2_PROCESS_FAILED_KIND>(kind);
        return S_OK;
    }
};

void raiseFrameNavigation(const std::wstring& uri) {
    raiseNavigationTo(frame_navigation_handler, record.frame_navigation_events, uri);
}

// The modifiers go into the thread's keyboard state, where the shell reads them.
void raiseKey(const std::vector<std::string>& step) {
    // Builds the state of all 256 keys from nothing, so only the named modifiers count as held.
    // The high bit, 0x80, marks a key as down. Any word other than "ctrl" and "shift" is taken as
    // Alt.
    BYTE state[256] = {};
    std::string modifiers;
    for (std::size_t i = 2; i < step.size(); ++i) {
        const int key = step[i] == "ctrl" ? VK_CONTROL : step[i] == "shift" ? VK_SHIFT : VK_MENU;
        state[key] = 0x80;
        modifiers += (modifiers.empty() ? "" : "+") + step[i];
    }
    SetKeyboardState(state);
    auto args = ComRef<KeyArgs>::adopt(new KeyArgs);
    // Base 0 lets the plan write the key in either form: 0x57 and 87 both mean W.
    args->virtual_key = static_cast<UINT>(std::stoul(step[1], nullptr, 0));
    const double zoom_before = record.zoom;
    HRESULT result = E_UNEXPECTED;
    if (key_handler)
        result = key_handler->Invoke(the_controller.get(), args.get());
    // Everything is released again after the call; otherwise later keys and typed characters would
    // still find Ctrl or Shift held down.
    BYTE released[256] = {};
    SetKeyboardState(released);
    std::ostringstream out;
    out << "{\"key\":" << jsonText(step[1]) << ",\"modifiers\":" << jsonText(modifiers)
        << ",\"result\":" << static_cast<long>(result)
        << ",\"handled\":" << (args->handled ? "true" : "false")
        << ",\"zoomBefore\":" << zoom_before << ",\"zoomAfter\":" << record.zoom << "}";
    record.key_events.push_back(out.str());
}

void raiseProcessFailed(int kind) {
    auto args = ComRef<ProcessFailedArgs>::adopt(new ProcessFailedArgs);
    // The number from the plan is passed on unchecked, so a test can also raise a kind that the
    // shell does not know.
    args->kind = kind;
    HRESULT result = E_UNEXPECTED;
    if (process_failed_handler)
        result = process_failed_handler->Invoke(the_web_view.get(), args.get());
    record.process_failures.push_back(
        "{\"kind\":" + std::to_string(kind) +
        ",\"result\":" + std::to_string(static_cast<long>(result)) +
        ",\"navigationsBefore\":" + std::to_string(record.navigations.size()) + "}");
}

// Answers for the environment's later versions up to the one that makes menu items.
class Environment final : public ComObject<ICoreWebView2Environment9> {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        // As with the web view, the older versions are bases of the newest, and the one pointer
        // answers for each of them.
        for (const IID& earlier :
             {ICoreWebView2Environment::iid, ICoreWebView2Environment2::iid,
              ICoreWebView2Environment3::iid, ICoreWebView2Environment4::iid,
              ICoreWebView2Environment5::iid, ICoreWebView2Environment6::iid,
              ICoreWebView2Environment7::iid, ICoreWebView2Environment8::iid}) {
            if (out && IsEqualIID(iid, earlier)) {
                *out = static_cast<ICoreWebView2Environment9*>(this);
                AddRef();
                return S_OK;
            }
        }
        return ComObject<ICoreWebView2Environment9>::QueryInterface(iid, out);
    }
    HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(
        HWND parent, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) override {
        host_window = parent;
        // The window is described before the web view exists, as the user sees it while the
        // browser is still starting.
        record.window_at_controller = IsWindow(parent) ? describeWindow(parent) : "null";
        if (!plan.type_ahead.empty()) {
            // The user is at the window: it has the focus the shell leaves it.
            SetFocus(parent);
            // The characters are posted before the controller's completion is queued below, so the
            // window receives them while the shell has no web view to pass them to.
            typeChars(plan.type_ahead);
        }
        auto done =
            ComRef<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>::share(handler);
        // The web view is made before the handler is called, because the shell may ask the
        // controller for it right away and get_CoreWebView2 relies on it being there. Both are
        // kept in globals, since the steps raise their events with them.
        later([done] {
            the_web_view = ComRef<ICoreWebView2>::adopt(new WebView);
            the_controller = ComRef<ICoreWebView2Controller>::adopt(new Controller);
            done->Invoke(S_OK, the_controller.get());
        });
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE
    CreateWebResourceResponse(IStream* content, int status, LPCWSTR reason, LPCWSTR headers,
                              ICoreWebView2WebResourceResponse** response) override {
        // Null texts become empty and a null stream is kept as null, which the report shows as
        // "stream" false. The new object's first reference goes to the caller.
        auto* made = new Response;
        made->content = ComRef<IStream>::share(content);
        made->status = status;
        made->reason = reason ? reason : L"";
        made->headers = headers ? headers : L"";
        *response = made;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_BrowserVersionString(LPWSTR* value) override {
        *value = coTaskCopy(L"120.0.0.0 stand-in");
        return S_OK;
    }
    STANDIN_UNUSED(add_NewBrowserVersionAvailable, IUnknown*, EventRegistrationToken*)
    STANDIN_UNUSED(remove_NewBrowserVersionAvailable, EventRegistrationToken)
    // ICoreWebView2Environment2 to 8
    STANDIN_UNUSED(CreateWebResourceRequest, LPCWSTR, LPCWSTR, IStream*, LPCWSTR,
                   ICoreWebView2WebResourceRequest**)
    STANDIN_UNUSED(CreateCoreWebView2CompositionController, HWND, IUnknown*)
    STANDIN_UNUSED(CreateCoreWebView2PointerInfo, IUnknown**)
    STANDIN_UNUSED(GetAutomationProviderForWindow, HWND, IUnknown**)
    STANDIN_UNUSED(add_BrowserProcessExited, IUnknown*, EventRegistrationToken*)
    STANDIN_UNUSED(remove_BrowserProcessExited, EventRegistrationToken)
    STANDIN_UNUSED(CreatePrintSettings, IUnknown**)
    STANDIN_UNUSED(get_UserDataFolder, LPWSTR*)
    STANDIN_UNUSED(add_ProcessInfosChanged, IUnknown*, EventRegistrationToken*)
    STANDIN_UNUSED(remove_ProcessInfosChanged, EventRegistrationToken)
    STANDIN_UNUSED(GetProcessInfos, IUnknown**)
    // ICoreWebView2Environment9
    HRESULT STDMETHODCALLTYPE CreateContextMenuItem(LPCWSTR label, IStream*,
                                                    COREWEBVIEW2_CONTEXT_MENU_ITEM_KIND kind,
                                                    ICoreWebView2ContextMenuItem** value) override {
        *value = new MenuItem(L"", label ? label : L"", kind);
        return S_OK;
    }
};

std::string
optionText(ICoreWebView2EnvironmentOptions* options,
           HRESULT (STDMETHODCALLTYPE ICoreWebView2EnvironmentOptions::*getter)(LPWSTR*)) {
    // Takes the getter as a member pointer, so one function reads all the text options. Missing
    // options and a failing getter both give null in the report.
    if (!options)
        return "null";
    wchar_t* value = nullptr;
    if (FAILED((options->*getter)(&value)))
        return "null";
    return jsonText(takeCoTaskString(value));
}

bool loaded = false;
void loadOnce() {
    // The entry point may be called more than once in a process. Loading the plan again would add
    // all its steps a second time.
    if (!loaded) {
        loaded = true;
        loadPlan();
    }
}

} // namespace

namespace {

// A variable of this process's environment as JSON, null when unset.
std::string variableText(const wchar_t* name) {
    wchar_t value[1024];
    const DWORD length = GetEnvironmentVariableW(name, value, 1024);
    // An empty value and one of 1024 units or more are reported as null too, so null does not
    // prove that the variable is missing.
    if (length == 0 || length >= 1024)
        return "null";
    return jsonText(std::wstring_view(value, length));
}

// Records the environment request and answers it from the message loop, as the plan says.
HRESULT startEnvironment(PCWSTR user_data_folder, ICoreWebView2EnvironmentOptions* options,
                         ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
    BOOL single_sign_on = FALSE;
    if (options)
        options->get_AllowSingleSignOnUsingOSPrimaryAccount(&single_sign_on);
    // Recorded during the call itself, not in the queued answer, so the report shows the command
    // line and variables as they are at the moment of the request, before the shell can change
    // them back.
    record.environment =
        "{\"userDataFolder\":" +
        (user_data_folder ? jsonText(std::wstring_view(user_data_folder)) : std::string("null")) +
        ",\"language\":" + optionText(options, &ICoreWebView2EnvironmentOptions::get_Language) +
        ",\"additionalBrowserArguments\":" +
        optionText(options, &ICoreWebView2EnvironmentOptions::get_AdditionalBrowserArguments) +
        ",\"targetCompatibleBrowserVersion\":" +
        optionText(options, &ICoreWebView2EnvironmentOptions::get_TargetCompatibleBrowserVersion) +
        ",\"singleSignOn\":" + (single_sign_on ? "true" : "false") +
        ",\"commandLine\":" + jsonText(std::wstring_view(GetCommandLineW())) +
        ",\"additionalBrowserArgumentsVariable\":" +
        variableText(L"WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS") +
        ",\"scriptDebuggerPipeVariable\":" + variableText(L"WEBVIEW2_PIPE_FOR_SCRIPT_DEBUGGER") +
        "}";
    if (!plan.secret.empty())
        record.secret_held_by = placesHolding(plan.secret);
    // What the runtime's processes would inherit: names only, values may be secrets.
    if (wchar_t* block = GetEnvironmentStringsW()) {
        // The block is a run of strings, each with its terminator, and an empty string ends it;
        // adding the length and one moves to the next.
        for (const wchar_t* entry = block; *entry; entry += wcslen(entry) + 1) {
            const std::wstring_view text(entry);
            // Entries that begin with "=" are skipped: Windows keeps the current folder of each
            // drive under such names. For the others the part before the first "=" is the name.
            if (const std::size_t equals = text.find(L'='); equals != 0)
                record.environment_names.push_back(jsonText(text.substr(0, equals)));
        }
        FreeEnvironmentStringsW(block);
    }
    if (!handler)
        return E_POINTER;
    auto done = ComRef<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>::share(handler);
    if (plan.environment_fails) {
        // The call itself succeeds and the failure arrives later, as file-not-found with a null
        // environment, so the shell's completion handler has to deal with it and not just the code
        // that made the call.
        later([done] { done->Invoke(HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), nullptr); });
        return S_OK;
    }
    later([done] {
        // The global keeps the environment alive for the rest of the run, even if the shell
        // releases its own reference.
        the_environment = ComRef<ICoreWebView2Environment>::adopt(new Environment);
        done->Invoke(S_OK, the_environment.get());
    });
    return S_OK;
}

} // namespace

// The runtime's entry point, as Microsoft's loader calls it. Like the runtime, it refuses
// options without a target version; it also asks for a later options interface first and
// goes on when refused, as the loader does. The call records this DLL's own path, so a test
// sees which of several planted runtimes was started.
extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE CreateWebViewEnvironmentWithOptionsInternal(
    BOOL always_true, int runtime_type, PCWSTR user_data_folder, IUnknown* options_object,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
    // Comes first because everything after it depends on the plan, including whether the
    // environment is to fail.
    loadOnce();
    HMODULE self = nullptr;
    // Finds the module by the address of this function, so the result is this DLL whatever its
    // file is called. The second flag leaves the reference count alone, and so nothing has to be
    // released.
    GetModuleHandleExW(
        GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
        reinterpret_cast<LPCWSTR>(&CreateWebViewEnvironmentWithOptionsInternal), &self);
    wchar_t module_path[MAX_PATH] = {};
    GetModuleFileNameW(self, module_path, MAX_PATH);

    // Any interface this build does not know stands for a later options interface.
    constexpr IID kLaterOptions = {
        0x7c1f8f0e, 0x3a1d, 0x4b6e, {0x9a, 0x51, 0x0d, 0x2e, 0x61, 0x7a, 0x44, 0x90}};
    void* later_options = nullptr;
    // COM asks for two things when an interface is unknown: the result E_NOINTERFACE and a null
    // output pointer. Both are checked, so an options object that leaves the pointer set is
    // reported as not refusing. Without an options object the answer is false.
    const bool later_refused =
        options_object &&
        options_object->QueryInterface(kLaterOptions, &later_options) == E_NOINTERFACE &&
        !later_options;
    if (later_options)
        static_cast<IUnknown*>(later_options)->Release();

    ComRef<ICoreWebView2EnvironmentOptions> options;
    if (options_object) {
        options_object->QueryInterface(ICoreWebView2EnvironmentOptions::iid,
                                       reinterpret_cast<void**>(options.put()));
    }
    wchar_t* target = nullptr;
    // A successful call that gives a null string counts as having no target version. The string is
    // needed only for this test and is freed right after it.
    const bool has_target =
        options && SUCCEEDED(options->get_TargetCompatibleBrowserVersion(&target)) && target;
    if (target)
        CoTaskMemFree(target);

    // Recorded before the check below, so a call that is refused for lack of a target version
    // still appears in the report.
    record.loader_calls.push_back(
        "{\"call\":\"CreateWebViewEnvironmentWithOptionsInternal\",\"alwaysTrue\":" +
        std::to_string(always_true) + ",\"runtimeType\":" + std::to_string(runtime_type) +
        ",\"module\":" + jsonText(std::wstring_view(module_path)) +
        ",\"laterOptionsRefused\":" + (later_refused ? "true" : "false") + "}");
    if (!has_target)
        return E_INVALIDARG;
    return startEnvironment(user_data_folder, options.get(), handler);
}
