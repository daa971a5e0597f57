// The part of the WebView2 platform interface that the Windows shell uses: the loader's entry
// points and the COM interfaces behind them, declared from the platform's public
// documentation (interface identifiers and method order; every slot is declared so the
// vtables line up, slots the shell never calls take plain pointer types). Each interface
// carries its identifier as `iid`.
#pragma once

#include <windows.h>

#include <objidl.h>

namespace tidewisp::webview2 {

// An add_ method writes the registration number here and the matching remove_ method takes it back
// by value. The struct is one 64-bit integer, and that size must stay, because it crosses the
// interface as an argument. The number means something only to the object and event that issued
// it.
struct EventRegistrationToken {
    __int64 value;
};

// The fixed int type gives the enum the four bytes that the runtime reads and writes. It can also
// hold numbers without a name here, so get_ResourceContext may return a value that matches no
// enumerator.
enum COREWEBVIEW2_WEB_RESOURCE_CONTEXT : int {
    COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL = 0,
};

// Tells MoveFocus how the focus comes in. PROGRAMMATIC sets it directly, not as a Tab key step
// from one end of the page, and is what the failed-load path in type_ahead.cpp passes.
enum COREWEBVIEW2_MOVE_FOCUS_REASON : int {
    COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC = 0,
};

// These interfaces appear as pointer parameters before they are defined. An incomplete type is
// enough for a pointer, but not for a base: an interface that others derive from must be defined
// in full above them.
struct ICoreWebView2;
struct ICoreWebView2Controller;
struct ICoreWebView2Environment;
struct ICoreWebView2WebResourceResponse;
struct ICoreWebView2Settings;
struct ICoreWebView2ProcessFailedEventHandler;
struct ICoreWebView2AcceleratorKeyPressedEventHandler;

// Here the application supplies the object and the creating side calls it. IUnknown fills vtable
// slots 0 to 2, so these eight methods take slots 3 to 10 in the order written, and moving a line
// would redirect calls without a compile error.
struct ICoreWebView2EnvironmentOptions : IUnknown {
    // QueryInterface compares this value. A wrong digit still compiles, but the query then fails
    // with E_NOINTERFACE. As a static constexpr member it needs no definition in a source file.
    static constexpr IID iid = {
        0x2fde08a8, 0x1e9a, 0x4766, {0x8c, 0x05, 0x95, 0xa9, 0xce, 0xb9, 0xd1, 0xc5}};
    // A string handed out through LPWSTR* is allocated with CoTaskMemAlloc and the receiver frees
    // it with CoTaskMemFree, so an implementation must return a fresh copy and not a pointer to
    // its own buffer. A put_ string is only lent for the call.
    virtual HRESULT STDMETHODCALLTYPE get_AdditionalBrowserArguments(LPWSTR* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_AdditionalBrowserArguments(LPCWSTR value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Language(LPWSTR* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_Language(LPCWSTR value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_TargetCompatibleBrowserVersion(LPWSTR* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_TargetCompatibleBrowserVersion(LPCWSTR value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_AllowSingleSignOnUsingOSPrimaryAccount(BOOL* allow) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_AllowSingleSignOnUsingOSPrimaryAccount(BOOL allow) = 0;
};

// Brings the outcome of an asynchronous creation. Check `error_code` before using `created`, which
// is null on failure. The pointer is lent for the call, so whoever wants to keep the environment
// must add a reference.
struct ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler : IUnknown {
    static constexpr IID iid = {
        0x4e8a3389, 0xc9d8, 0x4bd2, {0xb6, 0xb5, 0x12, 0x4f, 0xee, 0x6c, 0xc1, 0x4d}};
    virtual HRESULT STDMETHODCALLTYPE Invoke(HRESULT error_code,
                                             ICoreWebView2Environment* created) = 0;
};

// Works like the environment's handler, for CreateCoreWebView2Controller. The controller is the
// object to hold on to: the web view is reached through its get_CoreWebView2, and releasing the
// last reference to the controller closes the web view.
struct ICoreWebView2CreateCoreWebView2ControllerCompletedHandler : IUnknown {
    static constexpr IID iid = {
        0x6c4819f3, 0xc9b7, 0x4260, {0x81, 0x27, 0xc9, 0xf5, 0xbd, 0xe7, 0xf6, 0x8c}};
    virtual HRESULT STDMETHODCALLTYPE Invoke(HRESULT error_code,
                                             ICoreWebView2Controller* created) = 0;
};

// Walk it by testing get_HasCurrentHeader, reading GetCurrentHeader and then calling MoveNext.
// With two headers MoveNext reports TRUE, then FALSE, and after that there is no current header;
// an empty collection has none from the start.
struct ICoreWebView2HttpHeadersCollectionIterator : IUnknown {
    static constexpr IID iid = {
        0x0702fc30, 0xf43b, 0x47bb, {0xab, 0x52, 0xa4, 0x2c, 0xb5, 0x52, 0xad, 0x9f}};
    // Both strings are allocated for the caller, so the name has to be freed as well as the value.
    virtual HRESULT STDMETHODCALLTYPE GetCurrentHeader(LPWSTR* name, LPWSTR* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_HasCurrentHeader(BOOL* has_current) = 0;
    virtual HRESULT STDMETHODCALLTYPE MoveNext(BOOL* has_next) = 0;
};

// A header name may occur more than once in a request, which is why there is a single lookup, an
// iterator over one name's headers and an iterator over the whole set.
struct ICoreWebView2HttpRequestHeaders : IUnknown {
    static constexpr IID iid = {
        0xe86cac0e, 0x5523, 0x465c, {0xb5, 0x36, 0x8f, 0xb9, 0xfc, 0x8c, 0x8c, 0x60}};
    virtual HRESULT STDMETHODCALLTYPE GetHeader(LPCWSTR name, LPWSTR* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE
    GetHeaders(LPCWSTR name, ICoreWebView2HttpHeadersCollectionIterator** iterator) = 0;
    // Tells a header that is missing from one that is present with an empty value.
    virtual HRESULT STDMETHODCALLTYPE Contains(LPCWSTR name, BOOL* contains) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetHeader(LPCWSTR name, LPCWSTR value) = 0;
    virtual HRESULT STDMETHODCALLTYPE RemoveHeader(LPCWSTR name) = 0;
    virtual HRESULT STDMETHODCALLTYPE
    GetIterator(ICoreWebView2HttpHeadersCollectionIterator** iterator) = 0;
};

// The event arguments hand this out for an intercepted request. The same type comes from
// ICoreWebView2Environment2::CreateWebResourceRequest, to be filled in and passed to
// NavigateWithWebResourceRequest.
struct ICoreWebView2WebResourceRequest : IUnknown {
    static constexpr IID iid = {
        0x97055cd4, 0x512c, 0x4264, {0x8b, 0x5f, 0xe3, 0xf4, 0x46, 0xce, 0xa6, 0xa5}};
    virtual HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_Uri(LPCWSTR uri) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Method(LPWSTR* method) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_Method(LPCWSTR method) = 0;
    // The body is a stream with a read position, so reading it moves the position for the next
    // reader of the same stream.
    virtual HRESULT STDMETHODCALLTYPE get_Content(IStream** content) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_Content(IStream* content) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Headers(ICoreWebView2HttpRequestHeaders** headers) = 0;
};

// Comes from the environment's CreateWebResourceResponse and goes to the event through
// put_Response. The runtime may read the content stream after the handler has returned, so the
// stream must own its data or otherwise keep it alive.
struct ICoreWebView2WebResourceResponse : IUnknown {
    static constexpr IID iid = {
        0xaafcc94f, 0xfa27, 0x48fd, {0x97, 0xdf, 0x83, 0x0e, 0xf7, 0x5a, 0xae, 0xc9}};
    virtual HRESULT STDMETHODCALLTYPE get_Content(IStream** content) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_Content(IStream* content) = 0;
    // The response header type is not declared here. A pointer has the same size whatever it
    // points to, so IUnknown keeps the slot's shape, but the real interface must be declared
    // before its methods can be called.
    virtual HRESULT STDMETHODCALLTYPE get_Headers(IUnknown** headers) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_StatusCode(int* status_code) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_StatusCode(int status_code) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_ReasonPhrase(LPWSTR* reason_phrase) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_ReasonPhrase(LPCWSTR reason_phrase) = 0;
};

// Describes one intercepted request and takes the answer to it. In web_view.cpp these arguments go
// to answerWebResourceRequest together with the environment, which is needed to build a response.
struct ICoreWebView2WebResourceRequestedEventArgs : IUnknown {
    static constexpr IID iid = {
        0x453e667f, 0x12c7, 0x49d4, {0xbe, 0x6d, 0xdd, 0xbe, 0x79, 0x56, 0xf5, 0x7a}};
    virtual HRESULT STDMETHODCALLTYPE get_Request(ICoreWebView2WebResourceRequest** request) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Response(ICoreWebView2WebResourceResponse** response) = 0;
    // With a response set, the page gets that answer; with none set, the web view goes on to load
    // the address in its usual way.
    virtual HRESULT STDMETHODCALLTYPE put_Response(ICoreWebView2WebResourceResponse* response) = 0;
    // Needed when the answer is not ready before Invoke returns: without a deferral the event is
    // settled at that point, and a response set later has no effect.
    virtual HRESULT STDMETHODCALLTYPE GetDeferral(IUnknown** deferral) = 0;
    // Says what kind of resource is wanted. The filter in setUpWebView covers all kinds, so a
    // handler that cares has to ask here.
    virtual HRESULT STDMETHODCALLTYPE
    get_ResourceContext(COREWEBVIEW2_WEB_RESOURCE_CONTEXT* context) = 0;
};

// Invoke runs on the thread that created the web view, so work done in it holds up that thread's
// message loop.
struct ICoreWebView2WebResourceRequestedEventHandler : IUnknown {
    static constexpr IID iid = {
        0xab00b74c, 0x15f1, 0x4646, {0x80, 0xe8, 0xe7, 0x63, 0x41, 0xd2, 0x5d, 0x71}};
    virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender,
                                             ICoreWebView2WebResourceRequestedEventArgs* args) = 0;
};

// Describes a navigation that has not started loading. There is no GetDeferral in this interface,
// so the decision to cancel has to be made before the handler returns.
struct ICoreWebView2NavigationStartingEventArgs : IUnknown {
    static constexpr IID iid = {
        0x5b495469, 0xe119, 0x438a, {0x9b, 0x18, 0x76, 0x04, 0xf2, 0x5f, 0x2e, 0x49}};
    virtual HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL* is_user_initiated) = 0;
    // TRUE when a server redirect led to this address. A redirect raises the event again with the
    // new address, so a check on the address sees the target of the redirect and not just the
    // first link.
    virtual HRESULT STDMETHODCALLTYPE get_IsRedirected(BOOL* is_redirected) = 0;
    virtual HRESULT STDMETHODCALLTYPE
    get_RequestHeaders(ICoreWebView2HttpRequestHeaders** headers) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Cancel(BOOL* cancel) = 0;
    // TRUE drops the navigation and leaves the current document showing.
    virtual HRESULT STDMETHODCALLTYPE put_Cancel(BOOL cancel) = 0;
    // The completed event reports the same number, which ties the end of a navigation to its
    // start; a redirect keeps the number of the navigation it belongs to.
    virtual HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64* navigation_id) = 0;
};

// Serves both add_NavigationStarting and add_FrameNavigationStarting. The sender is the web view
// in both cases and does not reveal a frame, so setUpWebView registers two handlers that differ in
// their `top_level` flag.
struct ICoreWebView2NavigationStartingEventHandler : IUnknown {
    static constexpr IID iid = {
        0x9adbe429, 0xf36d, 0x432b, {0x9d, 0xdc, 0xf8, 0x88, 0x1f, 0xbd, 0x76, 0xe3}};
    virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender,
                                             ICoreWebView2NavigationStartingEventArgs* args) = 0;
};

// Three outcomes are possible. Left alone, the runtime opens a window of its own; with
// put_NewWindow and then put_Handled the content goes to the given web view; with put_Handled
// alone nothing opens.
struct ICoreWebView2NewWindowRequestedEventArgs : IUnknown {
    static constexpr IID iid = {
        0x34acb11c, 0xfc37, 0x4418, {0x91, 0x32, 0xf9, 0xc2, 0x1d, 0x1e, 0xaf, 0xb9}};
    virtual HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) = 0;
    // Here the setter comes first, unlike in ICoreWebView2Settings: put_NewWindow is slot 4 and
    // get_NewWindow slot 5. Swapping them for symmetry would make a caller reach the wrong method.
    virtual HRESULT STDMETHODCALLTYPE put_NewWindow(ICoreWebView2* new_window) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_NewWindow(ICoreWebView2** new_window) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_Handled(BOOL handled) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Handled(BOOL* handled) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL* is_user_initiated) = 0;
    // Creating another web view is asynchronous, so a handler that wants to supply one needs this
    // to keep the event open until it exists.
    virtual HRESULT STDMETHODCALLTYPE GetDeferral(IUnknown** deferral) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_WindowFeatures(IUnknown** features) = 0;
};

// The handler in web_view.cpp reads neither the address nor whether the user clicked, so script
// calls and links that ask for a new window are refused alike.
struct ICoreWebView2NewWindowRequestedEventHandler : IUnknown {
    static constexpr IID iid = {
        0xd4c185fe, 0xc81c, 0x4989, {0x97, 0xaf, 0x2d, 0x3f, 0xa7, 0xab, 0x56, 0x51}};
    virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender,
                                             ICoreWebView2NewWindowRequestedEventArgs* args) = 0;
};

// Reports that a document script has been registered. The `id` is what
// RemoveScriptToExecuteOnDocumentCreated takes, and it is lent for the call, so copy it if the
// script is to be removed later.
struct ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler : IUnknown {
    static constexpr IID iid = {
        0xb99369f3, 0x9b11, 0x47b5, {0xbc, 0x6f, 0x8e, 0x78, 0x95, 0xfc, 0xea, 0x17}};
    virtual HRESULT STDMETHODCALLTYPE Invoke(HRESULT error_code, LPCWSTR id) = 0;
};

// The result is JSON text and not the bare value: a script that ends in the number 5 gives the
// text 5, a string comes back inside quotation marks, and a script without a value gives the text
// null.
struct ICoreWebView2ExecuteScriptCompletedHandler : IUnknown {
    static constexpr IID iid = {
        0x49511172, 0xcc67, 0x4bca, {0x99, 0x23, 0x13, 0x71, 0x12, 0xf4, 0xc4, 0xcc}};
    virtual HRESULT STDMETHODCALLTYPE Invoke(HRESULT error_code, LPCWSTR result_object_as_json) = 0;
};

// Just one status has a name here. The runtime's other codes still arrive as plain numbers, so a
// switch over this enum needs a default branch.
enum COREWEBVIEW2_WEB_ERROR_STATUS : int {
    COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN = 0,
};

// Describes how a navigation ended. releaseTypingOnFirstLoad uses it to choose between typing the
// held keys into the page and giving the web view the focus.
struct ICoreWebView2NavigationCompletedEventArgs : IUnknown {
    static constexpr IID iid = {
        0x30d68b7d, 0x20d9, 0x4752, {0xa9, 0xca, 0xec, 0x84, 0x48, 0xfb, 0xb5, 0xc1}};
    // FALSE covers cancelled navigations as well as failed ones; get_WebErrorStatus tells them
    // apart.
    virtual HRESULT STDMETHODCALLTYPE get_IsSuccess(BOOL* is_success) = 0;
    virtual HRESULT STDMETHODCALLTYPE
    get_WebErrorStatus(COREWEBVIEW2_WEB_ERROR_STATUS* web_error_status) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64* navigation_id) = 0;
};

// Hears the top document's navigations; frames report through add_FrameNavigationCompleted. The
// event repeats for later navigations, so a handler meant for the first one has to remember that
// it has run, as the one in type_ahead.cpp does with pageTakesKeys.
struct ICoreWebView2NavigationCompletedEventHandler : IUnknown {
    static constexpr IID iid = {
        0xd33a35bf, 0x1c49, 0x4f98, {0x93, 0xab, 0x00, 0x6e, 0x05, 0x33, 0xfe, 0x1c}};
    virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender,
                                             ICoreWebView2NavigationCompletedEventArgs* args) = 0;
};

// The factory for controllers and for the objects that requests are answered with. Its five
// methods take slots 3 to 7, and the numbered versions further down continue from slot 8.
struct ICoreWebView2Environment : IUnknown {
    static constexpr IID iid = {
        0xb96d755e, 0x0319, 0x4e92, {0xa2, 0x96, 0x23, 0x43, 0x6f, 0x46, 0xa1, 0xfc}};
    // A success code says that creation has begun. The controller reaches the handler later,
    // through the message loop, so `parent_window` has to exist until then and the thread has to
    // keep pumping messages.
    virtual HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(
        HWND parent_window, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) = 0;
    // `headers` is one string with a line break between headers, not a list. A null `content`
    // makes a response without a body.
    virtual HRESULT STDMETHODCALLTYPE
    CreateWebResourceResponse(IStream* content, int status_code, LPCWSTR reason_phrase,
                              LPCWSTR headers, ICoreWebView2WebResourceResponse** response) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_BrowserVersionString(LPWSTR* version_info) = 0;
    // Tells that a newer runtime has been installed. The running environment stays on the old one,
    // and the new version comes into use when the environment is created again.
    virtual HRESULT STDMETHODCALLTYPE
    add_NewBrowserVersionAvailable(IUnknown* handler, EventRegistrationToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE
    remove_NewBrowserVersionAvailable(EventRegistrationToken token) = 0;
};

// Ties the web view to its parent window: place, size, zoom, focus and life span. What concerns
// the page itself is in ICoreWebView2.
struct ICoreWebView2Controller : IUnknown {
    static constexpr IID iid = {
        0x4d00c0d1, 0x9434, 0x4eb6, {0x80, 0x78, 0x86, 0x97, 0xa5, 0x60, 0x33, 0x4f}};
    virtual HRESULT STDMETHODCALLTYPE get_IsVisible(BOOL* is_visible) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_IsVisible(BOOL is_visible) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Bounds(RECT* bounds) = 0;
    // The rectangle lies in the parent's client area. The web view does not follow the parent's
    // size by itself, so the shell has to set the bounds again when the window is resized.
    virtual HRESULT STDMETHODCALLTYPE put_Bounds(RECT bounds) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_ZoomFactor(double* zoom_factor) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_ZoomFactor(double zoom_factor) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_ZoomFactorChanged(IUnknown* handler,
                                                            EventRegistrationToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_ZoomFactorChanged(EventRegistrationToken token) = 0;
    // Changes both values in one step, so the page is not laid out once for the new bounds and
    // again for the new zoom.
    virtual HRESULT STDMETHODCALLTYPE SetBoundsAndZoomFactor(RECT bounds, double zoom_factor) = 0;
    // Puts the keyboard focus into the web view. While pageTakesKeys is false the focus belongs in
    // the window, where typed characters are held, so test that first.
    virtual HRESULT STDMETHODCALLTYPE MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON reason) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_MoveFocusRequested(IUnknown* handler,
                                                             EventRegistrationToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_MoveFocusRequested(EventRegistrationToken token) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_GotFocus(IUnknown* handler,
                                                   EventRegistrationToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_GotFocus(EventRegistrationToken token) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_LostFocus(IUnknown* handler,
                                                    EventRegistrationToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_LostFocus(EventRegistrationToken token) = 0;
    // This event names its handler type where its neighbours take IUnknown, so the compiler
    // rejects a wrong handler. The forward declaration near the top is enough, although the
    // handler is defined much further down.
    virtual HRESULT STDMETHODCALLTYPE add_AcceleratorKeyPressed(
        ICoreWebView2AcceleratorKeyPressedEventHandler* handler, EventRegistrationToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE
    remove_AcceleratorKeyPressed(EventRegistrationToken token) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_ParentWindow(HWND* parent_window) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_ParentWindow(HWND parent_window) = 0;
    // A move of the parent leaves the bounds unchanged but shifts the web view on the screen, so
    // the window has to report it, or popups such as drop-down lists can open in the old place.
    virtual HRESULT STDMETHODCALLTYPE NotifyParentWindowPositionChanged() = 0;
    // Ends the web view even if references to it remain; later calls fail and its events stop.
    // Objects that handlers point to, such as `typing` in type_ahead.cpp, must live until this
    // point.
    virtual HRESULT STDMETHODCALLTYPE Close() = 0;
    // Hands out a counted reference that the caller releases. This is slot 25, the last of the
    // first version, so ICoreWebView2Controller2 begins at slot 26.
    virtual HRESULT STDMETHODCALLTYPE get_CoreWebView2(ICoreWebView2** core_web_view) = 0;
};

// The web view's switches; the shell turns off developer tools, the default script dialogs
// and host objects.
struct ICoreWebView2Settings : IUnknown {
    // Getters and setters alternate from slot 3 on, which puts put_AreDevToolsEnabled in slot 12
    // and put_AreHostObjectsAllowed in slot 16. A change made while a page is showing generally
    // applies from the next navigation, so set these before the first one.
    static constexpr IID iid = {
        0xe562e4f0, 0xd7fa, 0x43ac, {0x8d, 0x71, 0xc0, 0x51, 0x50, 0x49, 0x9f, 0x00}};
    virtual HRESULT STDMETHODCALLTYPE get_IsScriptEnabled(BOOL* is_script_enabled) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_IsScriptEnabled(BOOL is_script_enabled) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_IsWebMessageEnabled(BOOL* is_web_message_enabled) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_IsWebMessageEnabled(BOOL is_web_message_enabled) = 0;
    virtual HRESULT STDMETHODCALLTYPE
    get_AreDefaultScriptDialogsEnabled(BOOL* are_default_script_dialogs_enabled) = 0;
    // FALSE suppresses alert, confirm, prompt and the question asked before leaving a page. A
    // ScriptDialogOpening handler can then show something in their place.
    virtual HRESULT STDMETHODCALLTYPE
    put_AreDefaultScriptDialogsEnabled(BOOL are_default_script_dialogs_enabled) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_IsStatusBarEnabled(BOOL* is_status_bar_enabled) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_IsStatusBarEnabled(BOOL is_status_bar_enabled) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_AreDevToolsEnabled(BOOL* are_dev_tools_enabled) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_AreDevToolsEnabled(BOOL are_dev_tools_enabled) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_AreDefaultContextMenusEnabled(BOOL* enabled) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_AreDefaultContextMenusEnabled(BOOL enabled) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_AreHostObjectsAllowed(BOOL* allowed) = 0;
    // FALSE keeps objects registered with AddHostObjectToScript out of reach of the page's
    // scripts.
    virtual HRESULT STDMETHODCALLTYPE put_AreHostObjectsAllowed(BOOL allowed) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_IsZoomControlEnabled(BOOL* enabled) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_IsZoomControlEnabled(BOOL enabled) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_IsBuiltInErrorPageEnabled(BOOL* enabled) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_IsBuiltInErrorPageEnabled(BOOL enabled) = 0;
};

// The page side of the web view: navigation, scripts, messages and events. Its 58 methods take
// slots 3 to 60, and ICoreWebView2_2 goes on from 61, so one line lost here would shift the slots
// after it in this and all the numbered versions.
struct ICoreWebView2 : IUnknown {
    static constexpr IID iid = {
        0x76eceacb, 0x0462, 0x4d94, {0xac, 0x83, 0x42, 0x3a, 0x67, 0x93, 0x77, 0x5e}};
    virtual HRESULT STDMETHODCALLTYPE get_Settings(ICoreWebView2Settings** settings) = 0;
    // The address of the top document that is showing. While NavigationStarting runs it is still
    // the old address, and the guard in web_view.cpp uses it as the page that asked.
    virtual HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* uri) = 0;
    // A success code means that the navigation was accepted; whether the page loaded is told by
    // NavigationCompleted.
    virtual HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR uri) = 0;
    // A document shown this way does not have the application's origin, so rules that compare
    // origins treat it as foreign.
    virtual HRESULT STDMETHODCALLTYPE NavigateToString(LPCWSTR html_content) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_NavigationStarting(
        ICoreWebView2NavigationStartingEventHandler* handler, EventRegistrationToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_NavigationStarting(EventRegistrationToken token) = 0;
    // An IUnknown handler gets no type check: the compiler accepts any COM object here. Declare
    // the event's real handler interface, with its iid, before using such a slot.
    virtual HRESULT STDMETHODCALLTYPE add_ContentLoading(IUnknown* handler,
                                                         EventRegistrationToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_ContentLoading(EventRegistrationToken token) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_SourceChanged(IUnknown* handler,
                                                        EventRegistrationToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_SourceChanged(EventRegistrationToken token) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_HistoryChanged(IUnknown* handler,
                                                         EventRegistrationToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_HistoryChanged(EventRegistrationToken token) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_NavigationCompleted(
        ICoreWebView2NavigationCompletedEventHandler* handler, EventRegistrationToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_NavigationCompleted(EventRegistrationToken token) = 0;
    // Covers navigations inside frames, which add_NavigationStarting does not report. A policy for
    // the whole page therefore needs both registrations.
    virtual HRESULT STDMETHODCALLTYPE add_FrameNavigationStarting(
        ICoreWebView2NavigationStartingEventHandler* handler, EventRegistrationToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE
    remove_FrameNavigationStarting(EventRegistrationToken token) = 0;
    virtual HRESULT STDMETHODCALLTYPE
    add_FrameNavigationCompleted(IUnknown* handler, EventRegistrationToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE
    remove_FrameNavigationCompleted(EventRegistrationToken token) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_ScriptDialogOpening(IUnknown* handler,
                                                              EventRegistrationToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_ScriptDialogOpening(EventRegistrationToken token) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_PermissionRequested(IUnknown* handler,
                                                              EventRegistrationToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_PermissionRequested(EventRegistrationToken token) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_ProcessFailed(
        ICoreWebView2ProcessFailedEventHandler* handler, EventRegistrationToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_ProcessFailed(EventRegistrationToken token) = 0;
    // The script runs in documents created from then on, frames included, before their own
    // scripts; the document already showing does not get it. Registration is complete when the
    // handler is called, so wait for that before navigating if the first page needs the script.
    virtual HRESULT STDMETHODCALLTYPE AddScriptToExecuteOnDocumentCreated(
        LPCWSTR java_script,
        ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* handler) = 0;
    virtual HRESULT STDMETHODCALLTYPE RemoveScriptToExecuteOnDocumentCreated(LPCWSTR id) = 0;
    // Runs in the top document that is present at that moment, and a later navigation discards its
    // effects. This is why held keys are sent after the first load and not before. The handler may
    // be null if the result is of no interest.
    virtual HRESULT STDMETHODCALLTYPE
    ExecuteScript(LPCWSTR java_script, ICoreWebView2ExecuteScriptCompletedHandler* handler) = 0;
    // `image_format` stands in for an enum that is not declared here; an int has the same size, so
    // the argument list keeps its layout.
    virtual HRESULT STDMETHODCALLTYPE CapturePreview(int image_format, IStream* image_stream,
                                                     IUnknown* handler) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reload() = 0;
    virtual HRESULT STDMETHODCALLTYPE PostWebMessageAsJson(LPCWSTR web_message_as_json) = 0;
    virtual HRESULT STDMETHODCALLTYPE PostWebMessageAsString(LPCWSTR web_message_as_string) = 0;
    // Receives what the page posts to the host. Nothing arrives while the IsWebMessageEnabled
    // setting is off.
    virtual HRESULT STDMETHODCALLTYPE add_WebMessageReceived(IUnknown* handler,
                                                             EventRegistrationToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_WebMessageReceived(EventRegistrationToken token) = 0;
    virtual HRESULT STDMETHODCALLTYPE CallDevToolsProtocolMethod(LPCWSTR method_name,
                                                                 LPCWSTR parameters_as_json,
                                                                 IUnknown* handler) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_BrowserProcessId(UINT32* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_CanGoBack(BOOL* can_go_back) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_CanGoForward(BOOL* can_go_forward) = 0;
    virtual HRESULT STDMETHODCALLTYPE GoBack() = 0;
    virtual HRESULT STDMETHODCALLTYPE GoForward() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDevToolsProtocolEventReceiver(LPCWSTR event_name,
                                                                       IUnknown** receiver) = 0;
    virtual HRESULT STDMETHODCALLTYPE Stop() = 0;
    // Raised when a page asks for another window. Without a handler the runtime opens one, so
    // refusing windows takes an active answer from the handler.
    virtual HRESULT STDMETHODCALLTYPE add_NewWindowRequested(
        ICoreWebView2NewWindowRequestedEventHandler* handler, EventRegistrationToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_NewWindowRequested(EventRegistrationToken token) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_DocumentTitleChanged(IUnknown* handler,
                                                               EventRegistrationToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_DocumentTitleChanged(EventRegistrationToken token) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_DocumentTitle(LPWSTR* title) = 0;
    virtual HRESULT STDMETHODCALLTYPE AddHostObjectToScript(LPCWSTR name, VARIANT* object) = 0;
    virtual HRESULT STDMETHODCALLTYPE RemoveHostObjectFromScript(LPCWSTR name) = 0;
    virtual HRESULT STDMETHODCALLTYPE OpenDevToolsWindow() = 0;
    virtual HRESULT STDMETHODCALLTYPE
    add_ContainsFullScreenElementChanged(IUnknown* handler, EventRegistrationToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE
    remove_ContainsFullScreenElementChanged(EventRegistrationToken token) = 0;
    virtual HRESULT STDMETHODCALLTYPE
    get_ContainsFullScreenElement(BOOL* contains_full_screen_element) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_WebResourceRequested(
        ICoreWebView2WebResourceRequestedEventHandler* handler, EventRegistrationToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_WebResourceRequested(EventRegistrationToken token) = 0;
    // Filters add up, and the address may contain wildcards. To remove one, pass the same address
    // and context with which it was added.
    virtual HRESULT STDMETHODCALLTYPE AddWebResourceRequestedFilter(
        LPCWSTR uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT resource_context) = 0;
    virtual HRESULT STDMETHODCALLTYPE RemoveWebResourceRequestedFilter(
        LPCWSTR uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT resource_context) = 0;
    // Raised when a script calls window.close. The web view does not close its host window, so the
    // reaction is up to the application.
    virtual HRESULT STDMETHODCALLTYPE add_WindowCloseRequested(IUnknown* handler,
                                                               EventRegistrationToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_WindowCloseRequested(EventRegistrationToken token) = 0;
};

// Desktop behaviour: settings, later web view and controller versions (mute, context menu,
// external drops), key and process-failure events, and the context-menu objects.

enum COREWEBVIEW2_KEY_EVENT_KIND : int {
    // The values separate press from release, and plain keys from system keys, which are those
    // pressed with Alt held or F10. A shortcut handler that ignores this acts twice, on press and
    // on release.
    COREWEBVIEW2_KEY_EVENT_KIND_KEY_DOWN = 0,
    COREWEBVIEW2_KEY_EVENT_KIND_KEY_UP = 1,
    COREWEBVIEW2_KEY_EVENT_KIND_SYSTEM_KEY_DOWN = 2,
    COREWEBVIEW2_KEY_EVENT_KIND_SYSTEM_KEY_UP = 3,
};

enum COREWEBVIEW2_PROCESS_FAILED_KIND : int {
    // The most far-reaching case: the web view is closed with its browser process, and a new one
    // has to be created.
    COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED = 0,
    // The web view object survives the loss of its render process, so Reload can bring the page
    // back.
    COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED = 1,
    // The process is still there but does not answer. The event may come again while that lasts,
    // so a handler should expect repeats.
    COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE = 2,
    COREWEBVIEW2_PROCESS_FAILED_KIND_FRAME_RENDER_PROCESS_EXITED = 3,
    COREWEBVIEW2_PROCESS_FAILED_KIND_UTILITY_PROCESS_EXITED = 4,
    COREWEBVIEW2_PROCESS_FAILED_KIND_SANDBOX_HELPER_PROCESS_EXITED = 5,
    COREWEBVIEW2_PROCESS_FAILED_KIND_GPU_PROCESS_EXITED = 6,
    COREWEBVIEW2_PROCESS_FAILED_KIND_PPAPI_PLUGIN_PROCESS_EXITED = 7,
    COREWEBVIEW2_PROCESS_FAILED_KIND_PPAPI_BROKER_PROCESS_EXITED = 8,
    COREWEBVIEW2_PROCESS_FAILED_KIND_UNKNOWN_PROCESS_EXITED = 9,
};

enum COREWEBVIEW2_CONTEXT_MENU_ITEM_KIND : int {
    // The kind is fixed when an item is created and read back with get_Kind. Checked state has a
    // meaning for CHECK_BOX and RADIO, and children exist for SUBMENU; a SEPARATOR is just a line.
    COREWEBVIEW2_CONTEXT_MENU_ITEM_KIND_COMMAND = 0,
    COREWEBVIEW2_CONTEXT_MENU_ITEM_KIND_CHECK_BOX = 1,
    COREWEBVIEW2_CONTEXT_MENU_ITEM_KIND_RADIO = 2,
    COREWEBVIEW2_CONTEXT_MENU_ITEM_KIND_SEPARATOR = 3,
    COREWEBVIEW2_CONTEXT_MENU_ITEM_KIND_SUBMENU = 4,
};

enum COREWEBVIEW2_CONTEXT_MENU_TARGET_KIND : int {
    // Says what was under the pointer when the menu was asked for. Whether there is also a link or
    // a selection is told by separate flags of the target, so PAGE does not exclude a link.
    COREWEBVIEW2_CONTEXT_MENU_TARGET_KIND_PAGE = 0,
    COREWEBVIEW2_CONTEXT_MENU_TARGET_KIND_IMAGE = 1,
    COREWEBVIEW2_CONTEXT_MENU_TARGET_KIND_SELECTED_TEXT = 2,
    COREWEBVIEW2_CONTEXT_MENU_TARGET_KIND_AUDIO = 3,
    COREWEBVIEW2_CONTEXT_MENU_TARGET_KIND_VIDEO = 4,
};

// Value types of slots the shell never calls, declared for their size on the stack.
enum COREWEBVIEW2_BOUNDS_MODE : int {};
// An enum with a fixed type and no enumerators is still complete, four bytes wide, and can be
// passed by value; naming a value takes a cast from int.
enum COREWEBVIEW2_HOST_RESOURCE_ACCESS_KIND : int {};
enum COREWEBVIEW2_DEFAULT_DOWNLOAD_DIALOG_CORNER_ALIGNMENT : int {};
// Four bytes with alpha first, passed by value, so the field order is part of the interface. An
// opaque red is A 255, R 255, G 0, B 0.
struct COREWEBVIEW2_COLOR {
    BYTE A;
    BYTE R;
    BYTE G;
    BYTE B;
};

// The runtime fills in the caller's copy, so size and order must match: six 32-bit fields, 24
// bytes. They are the unpacked key message parameter; 0x001E0001 gives a repeat count of 1 and a
// scan code of 0x1E, with the four flags FALSE.
struct COREWEBVIEW2_PHYSICAL_KEY_STATUS {
    UINT32 RepeatCount;
    UINT32 ScanCode;
    BOOL IsExtendedKey;
    BOOL IsMenuKeyDown;
    // TRUE on a press means that the key was already down, which marks the repeats of a key held
    // down. A shortcut that toggles something should skip those.
    BOOL WasKeyDown;
    BOOL IsKeyReleased;
};

// Reached with QueryInterface on the settings object, which fails on a runtime that lacks this
// version. The base's methods end at slot 20, so these two are slots 21 and 22.
struct ICoreWebView2Settings2 : ICoreWebView2Settings {
    static constexpr IID iid = {
        0xee9a0f68, 0xf46c, 0x4e32, {0xac, 0x23, 0xef, 0x8c, 0xac, 0x22, 0x4d, 0x2a}};
    virtual HRESULT STDMETHODCALLTYPE get_UserAgent(LPWSTR* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_UserAgent(LPCWSTR value) = 0;
};

// Slots 23 and 24. Deriving from Settings2 is what places them there, so an intermediate version
// has to stay even if nobody uses its own methods.
struct ICoreWebView2Settings3 : ICoreWebView2Settings2 {
    static constexpr IID iid = {
        0xfdb5ab74, 0xaf33, 0x4854, {0x84, 0xf0, 0x0a, 0x63, 0x1d, 0xeb, 0x5e, 0xba}};
    virtual HRESULT STDMETHODCALLTYPE get_AreBrowserAcceleratorKeysEnabled(BOOL* value) = 0;
    // FALSE turns off browser shortcuts such as find, print and reload. Editing keys such as copy
    // and paste go on working.
    virtual HRESULT STDMETHODCALLTYPE put_AreBrowserAcceleratorKeysEnabled(BOOL value) = 0;
};

// One event covers failures of very different weight, so read the kind before reacting: a lost
// browser process calls for a new web view, while a lost helper process is normally restarted by
// the runtime.
struct ICoreWebView2ProcessFailedEventArgs : IUnknown {
    static constexpr IID iid = {
        0x8155a9a4, 0x1474, 0x4a86, {0x8c, 0xae, 0x15, 0x1b, 0x0f, 0xa6, 0xb8, 0xca}};
    virtual HRESULT STDMETHODCALLTYPE
    get_ProcessFailedKind(COREWEBVIEW2_PROCESS_FAILED_KIND* value) = 0;
};

// The sender may already be unusable when the browser process has gone, so recover from the
// shell's own state instead of calling into it.
struct ICoreWebView2ProcessFailedEventHandler : IUnknown {
    static constexpr IID iid = {
        0x79e0aea4, 0x990b, 0x42d9, {0xaa, 0x1d, 0x0f, 0xcc, 0x2e, 0x5b, 0xc7, 0xf1}};
    virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender,
                                             ICoreWebView2ProcessFailedEventArgs* args) = 0;
};

// Raised for keys that may be shortcuts, such as function keys and combinations with Ctrl or Alt,
// while the web view has the focus; those presses do not reach the parent window's own message
// handling.
struct ICoreWebView2AcceleratorKeyPressedEventArgs : IUnknown {
    static constexpr IID iid = {
        0x9f760f8a, 0xfb79, 0x42be, {0x99, 0x90, 0x7b, 0x56, 0x90, 0x0f, 0xa9, 0xc7}};
    virtual HRESULT STDMETHODCALLTYPE
    get_KeyEventKind(COREWEBVIEW2_KEY_EVENT_KIND* key_event_kind) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_VirtualKey(UINT* virtual_key) = 0;
    // The same bits as the parameter of the window's key message; get_PhysicalKeyStatus returns
    // them already taken apart.
    virtual HRESULT STDMETHODCALLTYPE get_KeyEventLParam(INT* l_param) = 0;
    virtual HRESULT STDMETHODCALLTYPE
    get_PhysicalKeyStatus(COREWEBVIEW2_PHYSICAL_KEY_STATUS* physical_key_status) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Handled(BOOL* handled) = 0;
    // TRUE keeps the key from the web view, so the page and the browser do not act on it too. Set
    // it before the handler returns.
    virtual HRESULT STDMETHODCALLTYPE put_Handled(BOOL handled) = 0;
};

// The sender is the controller and not the web view, in contrast to the navigation handlers,
// because the event is registered on the controller. The web view waits for Invoke, so longer work
// should be posted for later.
struct ICoreWebView2AcceleratorKeyPressedEventHandler : IUnknown {
    static constexpr IID iid = {
        0xb29c7e28, 0xfa79, 0x41a8, {0x8e, 0x44, 0x65, 0x81, 0x1c, 0x76, 0xdc, 0xb2}};
    virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2Controller* sender,
                                             ICoreWebView2AcceleratorKeyPressedEventArgs* args) = 0;
};

// An item refers to the collection of its children and to its handler, and both refer back to the
// item. The circle is broken by declaring these two first.
struct ICoreWebView2ContextMenuItemCollection;
struct ICoreWebView2CustomItemSelectedEventHandler;

// One entry of a context menu, either the browser's own or one made with CreateContextMenuItem.
// The text shown is the label; the name stays the same across languages, so compare names when
// looking for a certain browser item.
struct ICoreWebView2ContextMenuItem : IUnknown {
    static constexpr IID iid = {
        0x7aed49e3, 0xa93f, 0x497a, {0x81, 0x1c, 0x74, 0x9c, 0x6b, 0x6b, 0x6c, 0x65}};
    virtual HRESULT STDMETHODCALLTYPE get_Name(LPWSTR* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Label(LPWSTR* value) = 0;
    // The number to pass to put_SelectedCommandId when the application draws the menu itself and
    // the user picks this entry.
    virtual HRESULT STDMETHODCALLTYPE get_CommandId(INT32* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_ShortcutKeyDescription(LPWSTR* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Icon(IStream** value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Kind(COREWEBVIEW2_CONTEXT_MENU_ITEM_KIND* value) = 0;
    // For IsEnabled and IsChecked the setter comes before the getter: slots 9 and 10, then 11 and
    // 12. The setters are meant for items that the application made, not for the browser's own.
    virtual HRESULT STDMETHODCALLTYPE put_IsEnabled(BOOL value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_IsEnabled(BOOL* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_IsChecked(BOOL value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_IsChecked(BOOL* value) = 0;
    // For a submenu this is the collection to add entries to; changes to it show up in the menu.
    virtual HRESULT STDMETHODCALLTYPE
    get_Children(ICoreWebView2ContextMenuItemCollection** value) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_CustomItemSelected(
        ICoreWebView2CustomItemSelectedEventHandler* handler, EventRegistrationToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_CustomItemSelected(EventRegistrationToken token) = 0;
};

// The sender is the chosen item, so one handler can serve several items and tell them apart by
// command id. `args` carries nothing of use here.
struct ICoreWebView2CustomItemSelectedEventHandler : IUnknown {
    static constexpr IID iid = {
        0x49e1d0bc, 0xfe9e, 0x4481, {0xb7, 0xc2, 0x32, 0x32, 0x4a, 0xa2, 0x19, 0x98}};
    virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2ContextMenuItem* sender,
                                             IUnknown* args) = 0;
};

// A live list: what is inserted or removed before the handler returns changes the menu that the
// browser shows.
struct ICoreWebView2ContextMenuItemCollection : IUnknown {
    static constexpr IID iid = {
        0xf562a2f5, 0xc415, 0x45cf, {0xb9, 0x09, 0xd4, 0xb7, 0xc1, 0xe2, 0x76, 0xd3}};
    virtual HRESULT STDMETHODCALLTYPE get_Count(UINT32* value) = 0;
    // Valid indexes run from 0 to the count less one, and the item returned is a counted reference
    // to be released.
    virtual HRESULT STDMETHODCALLTYPE GetValueAtIndex(UINT32 index,
                                                      ICoreWebView2ContextMenuItem** value) = 0;
    // Later items move down by one. After removing index 0 of three, the former index 1 is at 0,
    // so a loop that removes should run from the last index to the first.
    virtual HRESULT STDMETHODCALLTYPE RemoveValueAtIndex(UINT32 index) = 0;
    // An index equal to the count appends at the end, and items from that index on move up by one.
    virtual HRESULT STDMETHODCALLTYPE InsertValueAtIndex(UINT32 index,
                                                         ICoreWebView2ContextMenuItem* value) = 0;
};

// Describes the spot that was clicked. Ask the Has flag before reading the matching link, source
// or selection text, since a spot can have any mix of them.
struct ICoreWebView2ContextMenuTarget : IUnknown {
    static constexpr IID iid = {
        0xb8611d99, 0xeed6, 0x4f3f, {0x90, 0x2c, 0xa1, 0x98, 0x50, 0x2a, 0xd4, 0x72}};
    virtual HRESULT STDMETHODCALLTYPE get_Kind(COREWEBVIEW2_CONTEXT_MENU_TARGET_KIND* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_IsEditable(BOOL* value) = 0;
    // Tells the top document from a frame; get_FrameUri then gives the frame's own address, while
    // get_PageUri stays that of the top document.
    virtual HRESULT STDMETHODCALLTYPE get_IsRequestedForMainFrame(BOOL* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_PageUri(LPWSTR* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_FrameUri(LPWSTR* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_HasLinkUri(BOOL* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_LinkUri(LPWSTR* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_HasLinkText(BOOL* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_LinkText(LPWSTR* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_HasSourceUri(BOOL* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_SourceUri(LPWSTR* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_HasSelection(BOOL* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_SelectionText(LPWSTR* value) = 0;
};

// There are two ways to use it. Edit the collection from get_MenuItems and let the browser show
// the menu, or set put_Handled to TRUE, show a menu of your own and report the choice with
// put_SelectedCommandId.
struct ICoreWebView2ContextMenuRequestedEventArgs : IUnknown {
    static constexpr IID iid = {
        0xa1d309ee, 0xc03f, 0x11eb, {0x85, 0x29, 0x02, 0x42, 0xac, 0x13, 0x00, 0x03}};
    virtual HRESULT STDMETHODCALLTYPE
    get_MenuItems(ICoreWebView2ContextMenuItemCollection** value) = 0;
    virtual HRESULT STDMETHODCALLTYPE
    get_ContextMenuTarget(ICoreWebView2ContextMenuTarget** value) = 0;
    // Relative to the web view's upper left corner, so convert it to screen coordinates before
    // showing a menu of your own there.
    virtual HRESULT STDMETHODCALLTYPE get_Location(POINT* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_SelectedCommandId(INT32 value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_SelectedCommandId(INT32* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_Handled(BOOL value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Handled(BOOL* value) = 0;
    // Take this if your own menu is shown after Invoke returns; completing the deferral then
    // carries out the reported command.
    virtual HRESULT STDMETHODCALLTYPE GetDeferral(IUnknown** deferral) = 0;
};

struct ICoreWebView2ContextMenuRequestedEventHandler : IUnknown {
    static constexpr IID iid = {
        0x04d3fe1d, 0xab87, 0x42fb, {0xa8, 0x98, 0xda, 0x24, 0x1d, 0x35, 0xb6, 0x3c}};
    virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender,
                                             ICoreWebView2ContextMenuRequestedEventArgs* args) = 0;
};

// Later methods come in new interfaces that derive from the previous one, and the older ones stay
// as they are. The object is the same, but it must be asked for with QueryInterface: a plain cast
// would call past the table of an older runtime.
struct ICoreWebView2_2 : ICoreWebView2 {
    static constexpr IID iid = {
        0x9e8f0cf8, 0xe670, 0x4b5e, {0xb2, 0xbc, 0x73, 0xe0, 0x61, 0xe3, 0x18, 0x4c}};
    virtual HRESULT STDMETHODCALLTYPE
    add_WebResourceResponseReceived(IUnknown* handler, EventRegistrationToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE
    remove_WebResourceResponseReceived(EventRegistrationToken token) = 0;
    // Takes a request built with ICoreWebView2Environment2::CreateWebResourceRequest, which allows
    // a method, a body and headers that Navigate cannot give.
    virtual HRESULT STDMETHODCALLTYPE
    NavigateWithWebResourceRequest(ICoreWebView2WebResourceRequest* request) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_DOMContentLoaded(IUnknown* handler,
                                                           EventRegistrationToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_DOMContentLoaded(EventRegistrationToken token) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_CookieManager(IUnknown** cookie_manager) = 0;
    // Gives the environment that made the web view, so code that holds only the web view can still
    // create responses or menu items.
    virtual HRESULT STDMETHODCALLTYPE get_Environment(ICoreWebView2Environment** environment) = 0;
};

struct ICoreWebView2_3 : ICoreWebView2_2 {
    static constexpr IID iid = {
        0xa0d6df20, 0x3b92, 0x416d, {0xaa, 0x0c, 0x43, 0x7a, 0x9c, 0x72, 0x78, 0x57}};
    // Works for a web view that the controller has made invisible; on a visible one the call
    // fails. Making it visible again resumes it, with no need for Resume.
    virtual HRESULT STDMETHODCALLTYPE TrySuspend(IUnknown* handler) = 0;
    virtual HRESULT STDMETHODCALLTYPE Resume() = 0;
    virtual HRESULT STDMETHODCALLTYPE get_IsSuspended(BOOL* is_suspended) = 0;
    // `access_kind` is passed by value, so its enum must be complete here, even though no value of
    // it is named.
    virtual HRESULT STDMETHODCALLTYPE
    SetVirtualHostNameToFolderMapping(LPCWSTR host_name, LPCWSTR folder_path,
                                      COREWEBVIEW2_HOST_RESOURCE_ACCESS_KIND access_kind) = 0;
    virtual HRESULT STDMETHODCALLTYPE ClearVirtualHostNameToFolderMapping(LPCWSTR host_name) = 0;
};

struct ICoreWebView2_4 : ICoreWebView2_3 {
    static constexpr IID iid = {
        0x20d02d59, 0x6df2, 0x42dc, {0xbd, 0x06, 0xf9, 0x8a, 0x69, 0x4b, 0x13, 0x02}};
    virtual HRESULT STDMETHODCALLTYPE add_FrameCreated(IUnknown* handler,
                                                       EventRegistrationToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_FrameCreated(EventRegistrationToken token) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_DownloadStarting(IUnknown* handler,
                                                           EventRegistrationToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_DownloadStarting(EventRegistrationToken token) = 0;
};

struct ICoreWebView2_5 : ICoreWebView2_4 {
    static constexpr IID iid = {
        0xbedb11b8, 0xd63c, 0x11eb, {0xb8, 0xbc, 0x02, 0x42, 0xac, 0x13, 0x00, 0x03}};
    virtual HRESULT STDMETHODCALLTYPE
    add_ClientCertificateRequested(IUnknown* handler, EventRegistrationToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE
    remove_ClientCertificateRequested(EventRegistrationToken token) = 0;
};

struct ICoreWebView2_6 : ICoreWebView2_5 {
    static constexpr IID iid = {
        0x499aadac, 0xd92c, 0x4589, {0x8a, 0x75, 0x11, 0x1b, 0xfc, 0x16, 0x77, 0x95}};
    virtual HRESULT STDMETHODCALLTYPE OpenTaskManagerWindow() = 0;
};

struct ICoreWebView2_7 : ICoreWebView2_6 {
    static constexpr IID iid = {
        0x79c24d83, 0x09a3, 0x45ae, {0x94, 0x18, 0x48, 0x7f, 0x32, 0xa5, 0x87, 0x40}};
    virtual HRESULT STDMETHODCALLTYPE PrintToPdf(LPCWSTR result_file_path, IUnknown* print_settings,
                                                 IUnknown* handler) = 0;
};

// Sound state of the whole web view. This version begins at slot 81, so get_IsMuted is slot 83 and
// put_IsMuted slot 84.
struct ICoreWebView2_8 : ICoreWebView2_7 {
    static constexpr IID iid = {
        0xe9632730, 0x6e1e, 0x43ab, {0xb7, 0xb8, 0x7b, 0x2c, 0x9e, 0x62, 0xe0, 0x94}};
    virtual HRESULT STDMETHODCALLTYPE add_IsMutedChanged(IUnknown* handler,
                                                         EventRegistrationToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_IsMutedChanged(EventRegistrationToken token) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_IsMuted(BOOL* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_IsMuted(BOOL value) = 0;
    virtual HRESULT STDMETHODCALLTYPE
    add_IsDocumentPlayingAudioChanged(IUnknown* handler, EventRegistrationToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE
    remove_IsDocumentPlayingAudioChanged(EventRegistrationToken token) = 0;
    // Tells whether the page produces sound, and stays TRUE when that sound is muted, so read it
    // together with get_IsMuted.
    virtual HRESULT STDMETHODCALLTYPE get_IsDocumentPlayingAudio(BOOL* value) = 0;
};

struct ICoreWebView2_9 : ICoreWebView2_8 {
    static constexpr IID iid = {
        0x4d7b2eab, 0x9fdc, 0x468d, {0xb9, 0x98, 0xa9, 0x26, 0x0b, 0x5e, 0xd6, 0x51}};
    virtual HRESULT STDMETHODCALLTYPE
    add_IsDefaultDownloadDialogOpenChanged(IUnknown* handler, EventRegistrationToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE
    remove_IsDefaultDownloadDialogOpenChanged(EventRegistrationToken token) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_IsDefaultDownloadDialogOpen(BOOL* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE OpenDefaultDownloadDialog() = 0;
    virtual HRESULT STDMETHODCALLTYPE CloseDefaultDownloadDialog() = 0;
    virtual HRESULT STDMETHODCALLTYPE get_DefaultDownloadDialogCornerAlignment(
        COREWEBVIEW2_DEFAULT_DOWNLOAD_DIALOG_CORNER_ALIGNMENT* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_DefaultDownloadDialogCornerAlignment(
        COREWEBVIEW2_DEFAULT_DOWNLOAD_DIALOG_CORNER_ALIGNMENT value) = 0;
    // The margin is a POINT, eight bytes, passed by value in the setter and by address in the
    // getter; the type must match or the arguments are misread.
    virtual HRESULT STDMETHODCALLTYPE get_DefaultDownloadDialogMargin(POINT* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_DefaultDownloadDialogMargin(POINT value) = 0;
};

struct ICoreWebView2_10 : ICoreWebView2_9 {
    static constexpr IID iid = {
        0xb1690564, 0x6f5a, 0x4983, {0x8e, 0x48, 0x31, 0xd1, 0x14, 0x3f, 0xec, 0xdb}};
    virtual HRESULT STDMETHODCALLTYPE
    add_BasicAuthenticationRequested(IUnknown* handler, EventRegistrationToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE
    remove_BasicAuthenticationRequested(EventRegistrationToken token) = 0;
};

// Adds the context menu event, in slot 100. That number counts the methods of all the versions
// above, so the events in between have to stay declared.
struct ICoreWebView2_11 : ICoreWebView2_10 {
    static constexpr IID iid = {
        0x0be78e56, 0xc193, 0x4051, {0xb9, 0x43, 0x23, 0xb4, 0x60, 0xc0, 0x8b, 0xdb}};
    virtual HRESULT STDMETHODCALLTYPE CallDevToolsProtocolMethodForSession(
        LPCWSTR session_id, LPCWSTR method_name, LPCWSTR parameters_as_json, IUnknown* handler) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_ContextMenuRequested(
        ICoreWebView2ContextMenuRequestedEventHandler* handler, EventRegistrationToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_ContextMenuRequested(EventRegistrationToken token) = 0;
};

// Starts the controller's own line of versions, separate from the web view's: a new web view
// interface says nothing about which controller interface is present.
struct ICoreWebView2Controller2 : ICoreWebView2Controller {
    static constexpr IID iid = {
        0xc979903e, 0xd4ca, 0x4228, {0x92, 0xeb, 0x47, 0xee, 0x3f, 0xa9, 0x6e, 0xab}};
    virtual HRESULT STDMETHODCALLTYPE get_DefaultBackgroundColor(COREWEBVIEW2_COLOR* value) = 0;
    // The colour seen before a page has painted. Alpha is either 0 or 255 here; values in between
    // are refused.
    virtual HRESULT STDMETHODCALLTYPE put_DefaultBackgroundColor(COREWEBVIEW2_COLOR value) = 0;
};

struct ICoreWebView2Controller3 : ICoreWebView2Controller2 {
    static constexpr IID iid = {
        0xf9614724, 0x5d2b, 0x41dc, {0xae, 0xf7, 0x73, 0xd6, 0x2b, 0x51, 0x54, 0x3b}};
    virtual HRESULT STDMETHODCALLTYPE get_RasterizationScale(double* scale) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_RasterizationScale(double scale) = 0;
    // With detection on, the runtime changes the scale itself when the window moves to another
    // monitor, which overrides a value set with put_RasterizationScale.
    virtual HRESULT STDMETHODCALLTYPE get_ShouldDetectMonitorScaleChanges(BOOL* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_ShouldDetectMonitorScaleChanges(BOOL value) = 0;
    virtual HRESULT STDMETHODCALLTYPE
    add_RasterizationScaleChanged(IUnknown* handler, EventRegistrationToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE
    remove_RasterizationScaleChanged(EventRegistrationToken token) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_BoundsMode(COREWEBVIEW2_BOUNDS_MODE* bounds_mode) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_BoundsMode(COREWEBVIEW2_BOUNDS_MODE bounds_mode) = 0;
};

// Controller2 and Controller3 fill slots 26 to 35, so this pair is in slots 36 and 37.
struct ICoreWebView2Controller4 : ICoreWebView2Controller3 {
    static constexpr IID iid = {
        0x97d418d5, 0xa426, 0x4e49, {0xa1, 0x51, 0xe1, 0xa1, 0x0f, 0x32, 0x7d, 0x9e}};
    virtual HRESULT STDMETHODCALLTYPE get_AllowExternalDrop(BOOL* value) = 0;
    // FALSE stops files and text dragged from outside from being dropped into the web view;
    // dragging within the page is not affected.
    virtual HRESULT STDMETHODCALLTYPE put_AllowExternalDrop(BOOL value) = 0;
};

// The versions from here to Environment9 form one chain that ends in CreateContextMenuItem at slot
// 19. The steps between add slots 8 to 18.
struct ICoreWebView2Environment2 : ICoreWebView2Environment {
    static constexpr IID iid = {
        0x41f3632b, 0x5ef4, 0x404f, {0xad, 0x82, 0x2d, 0x60, 0x6c, 0x5a, 0x9a, 0x21}};
    virtual HRESULT STDMETHODCALLTYPE
    CreateWebResourceRequest(LPCWSTR uri, LPCWSTR method, IStream* post_data, LPCWSTR headers,
                             ICoreWebView2WebResourceRequest** value) = 0;
};

struct ICoreWebView2Environment3 : ICoreWebView2Environment2 {
    static constexpr IID iid = {
        0x80a22ae3, 0xbe7c, 0x4ce2, {0xaf, 0xe1, 0x5a, 0x50, 0x05, 0x6c, 0xde, 0xeb}};
    virtual HRESULT STDMETHODCALLTYPE
    CreateCoreWebView2CompositionController(HWND parent_window, IUnknown* handler) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateCoreWebView2PointerInfo(IUnknown** value) = 0;
};

struct ICoreWebView2Environment4 : ICoreWebView2Environment3 {
    static constexpr IID iid = {
        0x20944379, 0x6dcf, 0x41d6, {0xa0, 0xa0, 0xab, 0xc0, 0xfc, 0x50, 0xde, 0x0d}};
    virtual HRESULT STDMETHODCALLTYPE GetAutomationProviderForWindow(HWND hwnd,
                                                                     IUnknown** value) = 0;
};

struct ICoreWebView2Environment5 : ICoreWebView2Environment4 {
    static constexpr IID iid = {
        0x319e423d, 0xe0d7, 0x4b8d, {0x92, 0x54, 0xae, 0x94, 0x75, 0xde, 0x9b, 0x17}};
    virtual HRESULT STDMETHODCALLTYPE add_BrowserProcessExited(IUnknown* handler,
                                                               EventRegistrationToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_BrowserProcessExited(EventRegistrationToken token) = 0;
};

struct ICoreWebView2Environment6 : ICoreWebView2Environment5 {
    static constexpr IID iid = {
        0xe59ee362, 0xacbd, 0x4857, {0x9a, 0x8e, 0xd3, 0x64, 0x4d, 0x94, 0x59, 0xa9}};
    virtual HRESULT STDMETHODCALLTYPE CreatePrintSettings(IUnknown** value) = 0;
};

struct ICoreWebView2Environment7 : ICoreWebView2Environment6 {
    static constexpr IID iid = {
        0x43c22296, 0x3bbd, 0x43a4, {0x9c, 0x00, 0x5c, 0x0d, 0xf6, 0xdd, 0x29, 0xa2}};
    virtual HRESULT STDMETHODCALLTYPE get_UserDataFolder(LPWSTR* value) = 0;
};

struct ICoreWebView2Environment8 : ICoreWebView2Environment7 {
    static constexpr IID iid = {
        0xd6eb91dd, 0xc3d2, 0x45e5, {0xbd, 0x29, 0x6d, 0xc2, 0xbc, 0x4d, 0xe9, 0xcf}};
    virtual HRESULT STDMETHODCALLTYPE add_ProcessInfosChanged(IUnknown* handler,
                                                              EventRegistrationToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_ProcessInfosChanged(EventRegistrationToken token) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetProcessInfos(IUnknown** value) = 0;
};

// The source of custom menu items. An item made here appears nowhere until it is inserted into a
// collection from get_MenuItems or get_Children.
struct ICoreWebView2Environment9 : ICoreWebView2Environment8 {
    static constexpr IID iid = {
        0xf06f41bf, 0x4b5a, 0x49d8, {0xb9, 0xf6, 0xfa, 0x16, 0xcd, 0x29, 0xf2, 0x74}};
    // `icon_stream` may be null for an item without a picture. The new item is returned as a
    // counted reference, and its selection is heard through add_CustomItemSelected.
    virtual HRESULT STDMETHODCALLTYPE CreateContextMenuItem(
        LPCWSTR label, IStream* icon_stream, COREWEBVIEW2_CONTEXT_MENU_ITEM_KIND kind,
        ICoreWebView2ContextMenuItem** value) = 0;
};

// Microsoft's loader's CreateCoreWebView2EnvironmentWithOptions, which the built-in loader
// stands in for.
using CreateEnvironmentWithOptionsFn = HRESULT(STDAPICALLTYPE*)(
    PCWSTR browser_executable_folder, PCWSTR user_data_folder,
    ICoreWebView2EnvironmentOptions* environment_options,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* environment_created_handler);

// The runtime's own entry point (EmbeddedBrowserWebView.dll), which the loader calls: the
// first argument is always TRUE, `runtime_type` 0 for an installed runtime and 1 for a
// fixed-version folder; the options must answer a TargetCompatibleBrowserVersion.
using CreateWebViewEnvironmentWithOptionsInternalFn = HRESULT(STDAPICALLTYPE*)(
    BOOL always_true, int runtime_type, PCWSTR user_data_folder, IUnknown* environment_options,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* environment_created_handler);

} // namespace tidewisp::webview2
