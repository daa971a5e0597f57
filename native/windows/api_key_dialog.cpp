// The dialog's frame comes from an in-memory template, its controls are laid out in dialog units
// and created in Tab order (entry, "Show the key", Check, Forget, Cancel, Save; the texts are no
// Tab stops). The two text lines keep a fixed height, so the layout never jumps when their words
// change. Forget's question is a task dialog, so its buttons can say what they do.
#include "api_key_dialog.h"

#include "wide_text.h"

#include <commctrl.h>

#include <vector>

namespace tidewisp::windows {
namespace {

constexpr wchar_t kSaveLabel[] = L"&Save";
constexpr wchar_t kSaveAnywayLabel[] = L"Save &anyway";
constexpr short kWidth = 300; // dialog units
constexpr int kForgetAnswer = 101;

// Enter arrives as IDOK: with Save the default it is Save's own id; otherwise the dialog
// manager sends IDOK, which no control has, and the flow weighs it.
enum ControlId : int {
    kEnter = IDOK,
    kCancel = IDCANCEL,
    kSave = 200,
    kCheck = 201,
    kForget,
    kShowKey,
    kGetKey,
    kEntry,
    kKeyState,
    kStatus,
};

} // namespace

struct ApiKeyDialog {
    ApiKeyDialogHooks hooks;
    HWND window = nullptr;
    wchar_t mask = L'\x25CF';
};

namespace {

// DLGTEMPLATE with no controls: the frame, its title and the shell font.
std::vector<WORD> frameTemplate() {
    std::vector<WORD> words(sizeof(DLGTEMPLATE) / sizeof(WORD), 0);
    auto* frame = reinterpret_cast<DLGTEMPLATE*>(words.data());
    frame->style = DS_MODALFRAME | DS_SHELLFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU;
    frame->cx = kWidth;
    frame->cy = 100;    // sized once the controls are in
    words.push_back(0); // no menu
    words.push_back(0); // the standard dialog class
    for (wchar_t c : toWide(kApiKeyDialogTitle))
        words.push_back(static_cast<WORD>(c));
    words.push_back(0);
    words.push_back(9); // points
    for (const wchar_t* c = L"MS Shell Dlg"; *c; ++c)
        words.push_back(static_cast<WORD>(*c));
    words.push_back(0);
    return words;
}

HWND addControl(HWND dialog, const wchar_t* cls, const wchar_t* text, DWORD style, int id,
                RECT units) {
    MapDialogRect(dialog, &units);
    HWND control = CreateWindowExW(0, cls, text, WS_CHILD | WS_VISIBLE | style, units.left,
                                   units.top, units.right - units.left, units.bottom - units.top,
                                   dialog, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                   GetModuleHandleW(nullptr), nullptr);
    SendMessageW(control, WM_SETFONT, SendMessageW(dialog, WM_GETFONT, 0, 0), TRUE);
    return control;
}

// Rows of text 8 dialog units high, wrapped, & shown as it is.
HWND addText(HWND dialog, const wchar_t* text, int id, int top, int lines) {
    return addControl(dialog, L"STATIC", text, SS_LEFT | SS_NOPREFIX, id,
                      {7, top, kWidth - 7, top + 8 * lines});
}

void build(HWND dialog) {
    addText(dialog,
            L"Wrenna's replies come from Google's Gemini service, which needs an API key. Get "
            L"one at aistudio.google.com/apikey (it opens in your browser) and paste it here.",
            -1, 7, 2);
    addControl(dialog, L"BUTTON", L"&Get a key in the browser", BS_PUSHBUTTON | WS_TABSTOP, kGetKey,
               {7, 27, 117, 41});
    addText(dialog, L"", kKeyState, 48, 2);
    // The label names the entry for screen readers and gives it its mnemonic.
    addControl(dialog, L"STATIC", L"Gemini API &key:", SS_LEFT, -1, {7, 68, kWidth - 7, 76});
    HWND entry =
        addControl(dialog, L"EDIT", L"", ES_PASSWORD | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP,
                   kEntry, {7, 78, kWidth - 7, 92});
    SendMessageW(entry, EM_SETCUEBANNER, TRUE, reinterpret_cast<LPARAM>(L"Paste your API key"));
    addControl(dialog, L"BUTTON", L"Sho&w the key", BS_AUTOCHECKBOX | WS_TABSTOP, kShowKey,
               {7, 96, 150, 108});
    addText(dialog, L"", kStatus, 112, 5);
    const int row = 158;
    addControl(dialog, L"BUTTON", L"C&heck", BS_PUSHBUTTON | WS_TABSTOP, kCheck,
               {7, row, 57, row + 14});
    addControl(dialog, L"BUTTON", L"&Forget", BS_PUSHBUTTON | WS_TABSTOP, kForget,
               {61, row, 111, row + 14});
    addControl(dialog, L"BUTTON", L"Cancel", BS_PUSHBUTTON | WS_TABSTOP, kCancel,
               {kWidth - 131, row, kWidth - 71, row + 14});
    // Wide enough for "Save anyway".
    addControl(dialog, L"BUTTON", kSaveLabel, BS_DEFPUSHBUTTON | WS_TABSTOP, kSave,
               {kWidth - 67, row, kWidth - 7, row + 14});
    SendMessageW(dialog, DM_SETDEFID, kSave, 0);

    RECT size{0, 0, kWidth, row + 21};
    MapDialogRect(dialog, &size);
    RECT frame = size;
    AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongPtrW(dialog, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongPtrW(dialog, GWL_EXSTYLE)));
    // Centred over the owner.
    RECT owner{};
    GetWindowRect(GetWindow(dialog, GW_OWNER), &owner);
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    SetWindowPos(dialog, nullptr, (owner.left + owner.right - width) / 2,
                 (owner.top + owner.bottom - height) / 2, width, height, SWP_NOZORDER);
    SetFocus(entry);
}

std::string entryText(HWND dialog) {
    HWND entry = GetDlgItem(dialog, kEntry);
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(entry)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(
        GetWindowTextW(entry, text.data(), static_cast<int>(text.size()))));
    std::string typed = toUtf8(text);
    SecureZeroMemory(text.data(), text.size() * sizeof(wchar_t));
    return typed;
}

// A control that goes away or greys out hands the keyboard focus to the entry.
void setControl(HWND dialog, int id, bool shown, bool enabled) {
    HWND control = GetDlgItem(dialog, id);
    if ((!shown || !enabled) && GetFocus() == control)
        SetFocus(GetDlgItem(dialog, kEntry));
    ShowWindow(control, shown ? SW_SHOWNA : SW_HIDE);
    EnableWindow(control, enabled);
}

INT_PTR CALLBACK dialogProc(HWND window, UINT message, WPARAM w_param, LPARAM l_param) {
    auto* self = reinterpret_cast<ApiKeyDialog*>(GetWindowLongPtrW(window, DWLP_USER));
    switch (message) {
    case WM_INITDIALOG:
        SetWindowLongPtrW(window, DWLP_USER, l_param);
        reinterpret_cast<ApiKeyDialog*>(l_param)->window = window;
        build(window);
        return FALSE; // the focus is set
    case WM_COMMAND:
        if (!self)
            break;
        // The hooks may close the dialog: nothing here touches it after them.
        switch (LOWORD(w_param)) {
        case kEntry:
            if (HIWORD(w_param) == EN_CHANGE)
                self->hooks.event(KeyEdited{});
            return TRUE;
        case kCheck:
            self->hooks.event(CheckPressed{entryText(window)});
            return TRUE;
        case kSave:
            self->hooks.event(SavePressed{entryText(window)});
            return TRUE;
        case kEnter:
            self->hooks.event(EnterPressed{entryText(window)});
            return TRUE;
        case kForget:
            self->hooks.event(ForgetPressed{});
            return TRUE;
        case kShowKey: {
            const bool shown = IsDlgButtonChecked(window, kShowKey) == BST_CHECKED;
            SendDlgItemMessageW(window, kEntry, EM_SETPASSWORDCHAR, shown ? 0 : self->mask, 0);
            InvalidateRect(GetDlgItem(window, kEntry), nullptr, TRUE);
            return TRUE;
        }
        case kGetKey:
            self->hooks.open_link(std::string(kApiKeyPage));
            return TRUE;
        case kCancel: // the button, Escape and the close box
            DestroyWindow(window);
            return TRUE;
        }
        break;
    case WM_DESTROY:
        if (self) {
            SetWindowLongPtrW(window, DWLP_USER, 0);
            const auto event = std::move(self->hooks.event);
            delete self;
            event(DialogClosed{});
        }
        break;
    }
    return FALSE;
}

} // namespace

ApiKeyDialog* openApiKeyDialog(HWND owner, ApiKeyDialogHooks hooks) {
    auto* self = new ApiKeyDialog{std::move(hooks)};
    const std::vector<WORD> frame = frameTemplate();
    HWND window = CreateDialogIndirectParamW(GetModuleHandleW(nullptr),
                                             reinterpret_cast<const DLGTEMPLATE*>(frame.data()),
                                             owner, dialogProc, reinterpret_cast<LPARAM>(self));
    if (!window) {
        delete self;
        return nullptr;
    }
    self->mask =
        static_cast<wchar_t>(SendDlgItemMessageW(window, kEntry, EM_GETPASSWORDCHAR, 0, 0));
    ShowWindow(window, SW_SHOW);
    return self;
}

HWND apiKeyDialogWindow(const ApiKeyDialog& dialog) {
    return dialog.window;
}

void presentApiKeyDialog(ApiKeyDialog& dialog) {
    SetForegroundWindow(dialog.window);
}

void showApiKeyDialogView(ApiKeyDialog& dialog, const ApiKeyDialogView& view) {
    HWND window = dialog.window;
    SetDlgItemTextW(window, kKeyState, toWide(view.key_state).c_str());
    SetDlgItemTextW(window, kStatus, toWide(view.status).c_str());
    SetDlgItemTextW(window, kSave, view.save_anyway ? kSaveAnywayLabel : kSaveLabel);
    SetDlgItemTextW(window, kCancel, view.closes ? L"&Close" : L"Cancel");
    setControl(window, kCheck, true, !view.busy);
    setControl(window, kSave, true, !view.busy);
    setControl(window, kForget, view.forget_shown, !view.busy);
    SendDlgItemMessageW(window, kEntry, EM_SETREADONLY, view.busy, 0);
    // Save anyway is never the default: Enter must not store a refused key.
    SendMessageW(window, DM_SETDEFID, view.enter_saves ? kSave : kEnter, 0);
    SendDlgItemMessageW(window, kSave, BM_SETSTYLE,
                        view.enter_saves ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, TRUE);
}

bool askToForget(ApiKeyDialog& dialog, const std::string& question) {
    const std::wstring content = toWide(question);
    const TASKDIALOG_BUTTON forget{kForgetAnswer, L"&Forget"};
    TASKDIALOGCONFIG config{};
    config.cbSize = sizeof config;
    config.hwndParent = dialog.window;
    config.dwFlags = TDF_ALLOW_DIALOG_CANCELLATION | TDF_POSITION_RELATIVE_TO_WINDOW;
    config.dwCommonButtons = TDCBF_CANCEL_BUTTON;
    config.pszWindowTitle = L"Forget the key?";
    config.pszContent = content.c_str();
    config.cButtons = 1;
    config.pButtons = &forget;
    config.nDefaultButton = IDCANCEL; // forgetting is never one Enter away
    int pressed = IDCANCEL;
    if (SUCCEEDED(TaskDialogIndirect(&config, &pressed, nullptr, nullptr)))
        return pressed == kForgetAnswer;
    return MessageBoxW(dialog.window, content.c_str(), L"Forget the key?",
                       MB_OKCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2) == IDOK;
}

void closeApiKeyDialog(ApiKeyDialog& dialog) {
    DestroyWindow(dialog.window);
}

} // namespace tidewisp::windows
