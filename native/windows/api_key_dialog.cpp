// The dialog's frame comes from an in-memory template, its controls are laid out in dialog units
// and created in Tab order (entry, "Show the key", Check, Forget, Cancel, Save; the texts are no
// Tab stops). The two text lines keep a fixed height, so the layout never jumps when their words
// change, except that an answer longer than its five lines grows its box, and the dialog with it,
// so that it is always shown whole. Forget's question is a task dialog, so its buttons can say
// what they do.
#include "api_key_dialog.h"

#include "wide_text.h"

#include <commctrl.h>

#include <algorithm>
#include <vector>

namespace tidewisp::windows {
namespace {

constexpr wchar_t kSaveLabel[] = L"&Save";
constexpr wchar_t kSaveAnywayLabel[] = L"Save &anyway";
constexpr short kWidth = 300; // dialog units
constexpr int kStatusTop = 112;
constexpr int kStatusLines = 5;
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
    const std::wstring intro =
        toWide(std::string(kApiKeyDialogIntro) + std::string(kApiKeyPageShown) +
               std::string(kApiKeyDialogIntroEnd));
    addText(dialog, intro.c_str(), -1, 7, 2);
    addControl(dialog, L"BUTTON", L"&Get a key in the browser", BS_PUSHBUTTON | WS_TABSTOP, kGetKey,
               {7, 27, 117, 41});
    addText(dialog, L"", kKeyState, 48, 2);
    // The label names the entry for screen readers and gives it its mnemonic.
    addControl(dialog, L"STATIC", L"Gemini API &key:", SS_LEFT, -1, {7, 68, kWidth - 7, 76});
    HWND entry =
        addControl(dialog, L"EDIT", L"", ES_PASSWORD | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP,
                   kEntry, {7, 78, kWidth - 7, 92});
    const std::wstring placeholder = toWide(kApiKeyEntryPlaceholder);
    SendMessageW(entry, EM_SETCUEBANNER, TRUE, reinterpret_cast<LPARAM>(placeholder.c_str()));
    addControl(dialog, L"BUTTON", L"Sho&w the key", BS_AUTOCHECKBOX | WS_TABSTOP, kShowKey,
               {7, 96, 150, 108});
    // Wrapped as an edit control wraps, so that a long address breaks too.
    addControl(dialog, L"STATIC", L"", SS_LEFT | SS_NOPREFIX | SS_EDITCONTROL, kStatus,
               {7, kStatusTop, kWidth - 7, kStatusTop + 8 * kStatusLines});
    const int row = 158;
    addControl(dialog, L"BUTTON", L"C&heck", BS_PUSHBUTTON | WS_TABSTOP, kCheck,
               {7, row, 57, row + 14});
    addControl(dialog, L"BUTTON", L"&Forget", BS_PUSHBUTTON | WS_TABSTOP, kForget,
               {61, row, 111, row + 14});
    addControl(dialog, L"BUTTON", L"&Cancel", BS_PUSHBUTTON | WS_TABSTOP, kCancel,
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

// The answer's box: its five lines, or as many as its text needs at the dialog's font and DPI.
// The buttons under it and the dialog's bottom edge move by what it grows or shrinks.
void fitStatus(HWND dialog) {
    HWND status = GetDlgItem(dialog, kStatus);
    RECT least{0, 0, kWidth - 14, 8 * kStatusLines};
    MapDialogRect(dialog, &least);
    const int length = GetWindowTextLengthW(status);
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    GetWindowTextW(status, text.data(), length + 1);
    RECT needed{0, 0, least.right, 0};
    HDC context = GetDC(status);
    const HGDIOBJ old_font =
        SelectObject(context, reinterpret_cast<HGDIOBJ>(SendMessageW(status, WM_GETFONT, 0, 0)));
    DrawTextW(context, text.c_str(), length, &needed,
              DT_CALCRECT | DT_WORDBREAK | DT_EDITCONTROL | DT_NOPREFIX);
    SelectObject(context, old_font);
    ReleaseDC(status, context);

    RECT now{};
    GetWindowRect(status, &now);
    const int grow = std::max(least.bottom, needed.bottom) - (now.bottom - now.top);
    if (grow == 0)
        return;
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&now), 2);
    SetWindowPos(status, nullptr, 0, 0, now.right - now.left, now.bottom - now.top + grow,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    for (int id : {kCheck, kForget, kCancel, kSave}) {
        HWND button = GetDlgItem(dialog, id);
        RECT at{};
        GetWindowRect(button, &at);
        MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&at), 2);
        SetWindowPos(button, nullptr, at.left, at.top + grow, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    RECT frame{};
    GetWindowRect(dialog, &frame);
    SetWindowPos(dialog, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top + grow,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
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
            self->hooks.open_key_page();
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
    fitStatus(window);
    SetDlgItemTextW(window, kSave, view.save_anyway ? kSaveAnywayLabel : kSaveLabel);
    SetDlgItemTextW(window, kCancel, view.closes ? L"&Close" : L"&Cancel");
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
    // The dialog goes with its window, which may close while the question is up.
    HWND owner = dialog.window;
    const std::wstring content = toWide(question);
    const std::wstring title = toWide(kForgetQuestionTitle);
    const TASKDIALOG_BUTTON forget{kForgetAnswer, L"&Forget"};
    TASKDIALOGCONFIG config{};
    config.cbSize = sizeof config;
    config.hwndParent = owner;
    config.dwFlags = TDF_ALLOW_DIALOG_CANCELLATION | TDF_POSITION_RELATIVE_TO_WINDOW;
    config.dwCommonButtons = TDCBF_CANCEL_BUTTON;
    config.pszWindowTitle = title.c_str();
    config.pszContent = content.c_str();
    config.cButtons = 1;
    config.pButtons = &forget;
    config.nDefaultButton = IDCANCEL; // forgetting is never one Enter away
    int pressed = IDCANCEL;
    if (SUCCEEDED(TaskDialogIndirect(&config, &pressed, nullptr, nullptr)))
        return pressed == kForgetAnswer;
    if (!IsWindow(owner))
        return false;
    return MessageBoxW(owner, content.c_str(), title.c_str(),
                       MB_OKCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2) == IDOK;
}

void closeApiKeyDialog(ApiKeyDialog& dialog) {
    DestroyWindow(dialog.window);
}

} // namespace tidewisp::windows
