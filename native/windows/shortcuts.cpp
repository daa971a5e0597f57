// Virtual keys onto the shared key rule; zoom through the controller's zoom factor.
#include "shortcuts.h"

#include "com_object.h"
#include "context_menu.h"
#include "desktop/zoom_levels.h"
#include "diagnostics.h"

namespace tidewisp::windows {
namespace {

using namespace webview2;

// Handles accelerator keys pressed in the web view. Each key-down event is turned into a
// platform-neutral key press with its modifiers, the shared rule picks an action for it, and the
// handler carries that out on the controller, the page or the window. Unless the rule passes the
// key to the page, the event is then marked as handled.
bool isDown(int virtual_key) {
    return (GetKeyState(virtual_key) & 0x8000) != 0;
}

// The press comes in by value with its modifiers already set, and they are kept in the result.
KeyPress character(char c, KeyPress press) {
    press.key = KeyboardKey::Character;
    press.character = c;
    return press;
}

} // namespace

// Letters are reported in lower case with Shift as a separate flag: Ctrl+Shift+Z gives 'z' with
// ctrl and shift set.
KeyPress keyPressOf(UINT virtual_key, bool ctrl, bool shift, bool alt) {
    KeyPress press;
    press.ctrl = ctrl;
    press.shift = shift;
    press.alt = alt;
    if (virtual_key >= 'A' && virtual_key <= 'Z')
        return character(static_cast<char>(virtual_key - 'A' + 'a'), press);
    if (virtual_key >= '0' && virtual_key <= '9')
        return character(static_cast<char>(virtual_key), press);
    if (virtual_key >= VK_F1 && virtual_key <= VK_F24) {
        press.key = KeyboardKey::Function;
        // VK_F5 lies 4 above VK_F1, so adding 1 gives function number 5.
        press.function_number = static_cast<int>(virtual_key - VK_F1) + 1;
        return press;
    }
    switch (virtual_key) {
    case VK_OEM_PLUS: // the "=" / "+" key
        // Shift does not change the character: Shift with this key is still '=' with shift set,
        // while the keypad's plus is '+'.
        return character('=', press);
    case VK_ADD:
        return character('+', press);
    case VK_OEM_MINUS:
    case VK_SUBTRACT:
        return character('-', press);
    // The only keypad digit mapped; the others take the default branch.
    case VK_NUMPAD0:
        return character('0', press);
    case VK_LEFT:
        press.key = KeyboardKey::Left;
        return press;
    case VK_RIGHT:
        press.key = KeyboardKey::Right;
        return press;
    case VK_HOME:
        press.key = KeyboardKey::Home;
        return press;
    case VK_BROWSER_BACK:
        press.key = KeyboardKey::BrowserBack;
        return press;
    case VK_BROWSER_FORWARD:
        press.key = KeyboardKey::BrowserForward;
        return press;
    case VK_BROWSER_REFRESH:
        press.key = KeyboardKey::BrowserRefresh;
        return press;
    case VK_BROWSER_STOP:
        press.key = KeyboardKey::BrowserStop;
        return press;
    case VK_BROWSER_HOME:
        press.key = KeyboardKey::BrowserHome;
        return press;
    case VK_BROWSER_SEARCH:
        press.key = KeyboardKey::BrowserSearch;
        return press;
    default:
        // An unmapped key keeps the key value a new KeyPress starts with, and carries only the
        // modifiers.
        return press;
    }
}

Expected<void, std::string> installShortcuts(ICoreWebView2Controller& controller,
                                             ICoreWebView2& web_view, HWND window) {
    ComRef<ICoreWebView2Settings> settings;
    HRESULT result = web_view.get_Settings(settings.put());
    if (FAILED(result) || !settings)
        return Unexpected{failedTo("the web view's settings could not be reached",
                                   FAILED(result) ? result : E_POINTER)};
    // Developer tools are switched off with the other settings in web_view.cpp.
    ComRef<ICoreWebView2Settings3> settings_3;
    // A runtime without this interface is no error: the switch is left alone and the key handler
    // below is still installed.
    if (SUCCEEDED(settings->QueryInterface(ICoreWebView2Settings3::iid,
                                           reinterpret_cast<void**>(settings_3.put()))) &&
        settings_3)
        settings_3->put_AreBrowserAcceleratorKeysEnabled(FALSE);

    // Plain pointers, so the handler holds no reference to the controller that holds the handler.
    // Both objects must therefore outlive its last call.
    ICoreWebView2Controller* zoomed = &controller;
    ICoreWebView2* page = &web_view;
    auto on_key = makeHandler<ICoreWebView2AcceleratorKeyPressedEventHandler>(
        [zoomed, page, window](ICoreWebView2Controller*,
                               ICoreWebView2AcceleratorKeyPressedEventArgs* event) -> HRESULT {
            if (!event)
                return E_INVALIDARG;
            // Starting from key-up means that an event whose kind cannot be read is ignored below.
            COREWEBVIEW2_KEY_EVENT_KIND kind = COREWEBVIEW2_KEY_EVENT_KIND_KEY_UP;
            UINT virtual_key = 0;
            event->get_KeyEventKind(&kind);
            event->get_VirtualKey(&virtual_key);
            // Keys pressed with Alt held arrive as system key-downs, so both kinds count. Releases
            // are dropped, or one press would act twice.
            if (kind != COREWEBVIEW2_KEY_EVENT_KIND_KEY_DOWN &&
                kind != COREWEBVIEW2_KEY_EVENT_KIND_SYSTEM_KEY_DOWN)
                return S_OK;
            const KeyPress press =
                keyPressOf(virtual_key, isDown(VK_CONTROL), isDown(VK_SHIFT), isDown(VK_MENU));
            // Read afresh for each press, since the zoom can also change elsewhere; the zoom steps
            // start from this value.
            double zoom = kDefaultZoom;
            zoomed->get_ZoomFactor(&zoom);
            switch (shortcutActionFor(press)) {
            case ShortcutAction::PassToPage:
                // Returns before the event is marked as handled, so the key goes on to the page.
                return S_OK;
            case ShortcutAction::CloseWindow:
                // Posted, not sent: closing the window closes the controller, which must not
                // happen inside the controller's own event.
                PostMessageW(window, WM_CLOSE, 0, 0);
                break;
            case ShortcutAction::ZoomIn:
                zoomed->put_ZoomFactor(zoomIn(zoom));
                break;
            case ShortcutAction::ZoomOut:
                zoomed->put_ZoomFactor(zoomOut(zoom));
                break;
            case ShortcutAction::ZoomReset:
                zoomed->put_ZoomFactor(kDefaultZoom);
                break;
            case ShortcutAction::ToggleMute:
                toggleMute(*page);
                break;
            case ShortcutAction::Swallow:
                // Nothing to do, but the key is still marked as handled below, which keeps it from
                // the page.
                break;
            // The page's editing commands; they act on the focused field only.
            case ShortcutAction::Undo:
                page->ExecuteScript(L"document.execCommand(\"undo\")", nullptr);
                break;
            case ShortcutAction::Redo:
                page->ExecuteScript(L"document.execCommand(\"redo\")", nullptr);
                break;
            }
            // Reached by every action except PassToPage, whether or not the call made for it
            // succeeded.
            event->put_Handled(TRUE);
            return S_OK;
        });
    // The token is not kept, so the handler stays registered for as long as the controller lives.
    EventRegistrationToken token{};
    result = controller.add_AcceleratorKeyPressed(on_key.get(), &token);
    if (FAILED(result))
        return Unexpected{failedTo("the browser keys could not be turned off", result)};
    return {};
}

} // namespace tidewisp::windows
