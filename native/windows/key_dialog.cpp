// The Win32 key dialog: a frame from an in-memory template, its controls laid out in dialog
// units. The check runs on a worker thread and posts its outcome back; Save and Forget touch
// only the Credential Manager, which answers at once.
#include "key_dialog.h"

#include "key_check.h"
#include "key_check_request.h"
#include "secret_store.h"
#include "wide_text.h"

#include <commctrl.h>
#include <shellapi.h>

#include <memory>
#include <thread>
#include <vector>

namespace tidewisp::windows {
namespace {

constexpr wchar_t kTitle[] = L"Tidewisp: Gemini API key";
constexpr wchar_t kKeyPage[] = L"https://aistudio.google.com/apikey";
constexpr UINT kCheckAnswered = WM_APP + 1; // lParam: a KeyCheckResult* the dialog takes over

// Save and Cancel use the standard ids because the dialog manager sends IDOK for Enter and
// IDCANCEL for Escape or the close button. The others count up from 101, clear of the standard
// ids.
enum ControlId : int {
    kSave = IDOK,
    kCancel = IDCANCEL,
    kCheck = 101,
    kForget,
    kShowKey,
    kGetKey,
    kEntry,
    kStatus,
};

// Lives on the stack of showKeyDialog for as long as the modal dialog runs. The context is the
// caller's own, so changes made here to key_stored and dialog are seen there.
struct DialogState {
    KeyDialogContext* context;
    // Put back as the password character when the show box is unticked.
    wchar_t mask = L'\x25CF';
};

// DLGTEMPLATE with no controls: the frame, its title and the shell font.
std::vector<WORD> frameTemplate(short width, short height) {
    // The header is 18 bytes, so 9 words. Zero filling leaves the control count at 0, which is why
    // build adds every control itself.
    std::vector<WORD> words(sizeof(DLGTEMPLATE) / sizeof(WORD), 0);
    // This pointer is good only until the first push_back, which may move the storage, so the
    // header fields are filled in before the vector grows.
    auto* frame = reinterpret_cast<DLGTEMPLATE*>(words.data());
    frame->style = DS_MODALFRAME | DS_SHELLFONT | DS_CENTER | WS_POPUP | WS_CAPTION | WS_SYSMENU;
    frame->cx = width;
    frame->cy = height;
    words.push_back(0); // no menu
    words.push_back(0); // the standard dialog class
    for (const wchar_t* c = kTitle; *c; ++c)
        words.push_back(static_cast<WORD>(*c));
    words.push_back(0);
    // The point size and the face name after it belong in the template only because DS_SHELLFONT
    // includes DS_SETFONT.
    words.push_back(9); // points
    for (const wchar_t* c = L"MS Shell Dlg"; *c; ++c)
        words.push_back(static_cast<WORD>(*c));
    words.push_back(0);
    return words;
}

HWND addControl(HWND dialog, const wchar_t* cls, const std::wstring& text, DWORD style, int id,
                RECT units) {
    // Turns dialog units into pixels by the dialog's font. The rectangle holds edges, not a width
    // and height, hence the subtractions below.
    MapDialogRect(dialog, &units);
    HWND control = CreateWindowExW(0, cls, text.c_str(), WS_CHILD | WS_VISIBLE | style, units.left,
                                   units.top, units.right - units.left, units.bottom - units.top,
                                   dialog, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                   GetModuleHandleW(nullptr), nullptr);
    // A control made with CreateWindowExW starts with the system font; it must be given the
    // dialog's, by which its rectangle was measured.
    SendMessageW(control, WM_SETFONT, SendMessageW(dialog, WM_GETFONT, 0, 0), TRUE);
    return control;
}

void say(HWND dialog, const std::string& text) {
    SetDlgItemTextW(dialog, kStatus, toWide(text).c_str());
}

// Cancel and the entry stay enabled, so the dialog can be closed while a check is still running.
void setBusy(HWND dialog, bool busy) {
    for (int id : {kCheck, kSave, kForget})
        EnableWindow(GetDlgItem(dialog, id), !busy);
}

// Reads and trims the entry. If the input has a problem, it is shown in the status line and
// nothing is returned, so callers just stop.
std::optional<std::string> typedKey(HWND dialog) {
    HWND entry = GetDlgItem(dialog, kEntry);
    // One extra character leaves room for the terminator GetWindowTextW writes; the resize then
    // drops it.
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(entry)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(
        GetWindowTextW(entry, text.data(), static_cast<int>(text.size()))));
    std::string key = trimmedKeyInput(toUtf8(text));
    // Overwrites the wide copy of the key before its memory is released; the UTF-8 key goes on to
    // the caller.
    SecureZeroMemory(text.data(), text.size() * sizeof(wchar_t));
    if (auto problem = keyInputProblem(key)) {
        say(dialog, *problem);
        return std::nullopt;
    }
    return key;
}

// Lays the rows out from top to bottom, then sizes the frame to fit. Creation order is also the
// Tab order.
void build(HWND dialog, const KeyDialogContext& context) {
    addControl(dialog, L"STATIC",
               L"Wrenna's replies come from Google's Gemini service, which needs an API key. "
               L"Get one at aistudio.google.com/apikey and paste it here.",
               SS_LEFT, -1, {7, 7, 253, 31});
    addControl(dialog, L"BUTTON", L"&Get a key in the browser", BS_PUSHBUTTON | WS_TABSTOP, kGetKey,
               {7, 33, 110, 47});
    int top = 52;
    // The notice pushes everything below it down by 20 units: the entry moves from 52 to 72 and
    // the button row from 120 to 140.
    if (context.source == KeySource::Environment) {
        addControl(dialog, L"STATIC",
                   L"GEMINI_API_KEY is set where Tidewisp was started; it wins over a saved "
                   L"key at every start.",
                   SS_LEFT, -1, {7, top, 253, top + 18});
        top += 20;
    }
    HWND entry =
        addControl(dialog, L"EDIT", L"", ES_PASSWORD | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP,
                   kEntry, {7, top, 253, top + 14});
    // TRUE keeps the hint visible while the entry has the focus, which it gets as soon as the
    // dialog opens.
    SendMessageW(entry, EM_SETCUEBANNER, TRUE,
                 reinterpret_cast<LPARAM>(context.key_stored ? L"A key is saved; paste a new one"
                                                             : L"Paste your API key"));
    addControl(dialog, L"BUTTON", L"Sho&w the key", BS_AUTOCHECKBOX | WS_TABSTOP, kShowKey,
               {7, top + 18, 150, top + 30});
    // SS_NOPREFIX shows an ampersand in a message as it is, instead of underlining the next
    // letter.
    addControl(dialog, L"STATIC", L"", SS_LEFT | SS_NOPREFIX, kStatus,
               {7, top + 34, 253, top + 64});
    const int row = top + 68;
    addControl(dialog, L"BUTTON", L"&Forget", BS_PUSHBUTTON | WS_TABSTOP, kForget,
               {7, row, 57, row + 14});
    addControl(dialog, L"BUTTON", L"C&heck", BS_PUSHBUTTON | WS_TABSTOP, kCheck,
               {95, row, 145, row + 14});
    addControl(dialog, L"BUTTON", L"Cancel", BS_PUSHBUTTON | WS_TABSTOP, kCancel,
               {149, row, 199, row + 14});
    addControl(dialog, L"BUTTON", L"&Save", BS_DEFPUSHBUTTON | WS_TABSTOP, kSave,
               {203, row, 253, row + 14});
    // The button is created in either case, so save and forget only need to show or hide it.
    ShowWindow(GetDlgItem(dialog, kForget), context.key_stored ? SW_SHOW : SW_HIDE);

    // The height follows the last row: 141 units without the notice, 161 with it. This is the
    // client area, so the caption and borders are added before the window is resized.
    RECT size{0, 0, 260, row + 21};
    MapDialogRect(dialog, &size);
    RECT frame = size;
    AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongPtrW(dialog, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongPtrW(dialog, GWL_EXSTYLE)));
    SetWindowPos(dialog, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                 SWP_NOMOVE | SWP_NOZORDER);
    SetFocus(entry);
}

void startCheck(HWND dialog, const KeyDialogContext& context) {
    const auto key = typedKey(dialog);
    if (!key)
        return;
    setBusy(dialog, true);
    say(dialog, "Checking the key with the service\xE2\x80\xA6");
    // The thread works on its own copies of the address and key, and never touches the context,
    // which may be gone by the time the service answers. Once the message is posted, the result
    // belongs to dialogProc; if posting fails, it is freed here.
    std::thread([dialog, url = keyCheckUrl(context.service_base, context.model), key = *key] {
        auto result = std::make_unique<KeyCheckResult>(sendKeyCheck(url, key));
        // A dialog closed meanwhile takes nothing.
        if (PostMessageW(dialog, kCheckAnswered, 0, reinterpret_cast<LPARAM>(result.get())))
            result.release();
    }).detach();
}

// Saving does not run a check first. The key is stored before it is applied, so a storage failure
// leaves the running app's key as it was.
void save(HWND dialog, KeyDialogContext& context) {
    const auto key = typedKey(dialog);
    if (!key)
        return;
    if (auto error = storeKey(*key)) {
        say(dialog, "The key could not be saved in the Credential Manager: " + *error);
        return;
    }
    // Set before apply_key is called, since the key is now stored whatever that returns. True
    // closes the dialog; false keeps it open with the text from `when`.
    context.key_stored = true;
    std::string when;
    if (context.apply_key(*key, when)) {
        EndDialog(dialog, kSave);
        return;
    }
    ShowWindow(GetDlgItem(dialog, kForget), SW_SHOW);
    say(dialog, "Saved. " + when);
}

void forget(HWND dialog, KeyDialogContext& context) {
    if (auto error = forgetStoredKey()) {
        say(dialog, "The key could not be removed from the Credential Manager: " + *error);
        return;
    }
    context.key_stored = false;
    std::string when;
    // Only a key that came from the store is taken from the running app; one from the environment
    // stays in use, and `when` stays empty.
    if (context.source == KeySource::SecretStore)
        context.apply_key("", when);
    ShowWindow(GetDlgItem(dialog, kForget), SW_HIDE);
    // The focus may be on the button just hidden, so it moves to the entry.
    SetFocus(GetDlgItem(dialog, kEntry));
    say(dialog, "The saved key is forgotten." + (when.empty() ? "" : " " + when));
}

INT_PTR CALLBACK dialogProc(HWND dialog, UINT message, WPARAM w_param, LPARAM l_param) {
    // Null until WM_INITDIALOG stores the pointer; Windows sends some messages, such as
    // WM_SETFONT, before that.
    auto* state = reinterpret_cast<DialogState*>(GetWindowLongPtrW(dialog, DWLP_USER));
    switch (message) {
    case WM_INITDIALOG:
        SetWindowLongPtrW(dialog, DWLP_USER, l_param);
        state = reinterpret_cast<DialogState*>(l_param);
        // Marks the dialog as open for showKeyDialog; WM_DESTROY clears it again.
        state->context->dialog = dialog;
        build(dialog, *state->context);
        return FALSE; // the focus is set
    case kCheckAnswered: {
        // Takes over the pointer released by the worker thread, so it is freed on leaving this
        // case.
        std::unique_ptr<KeyCheckResult> result(reinterpret_cast<KeyCheckResult*>(l_param));
        setBusy(dialog, false);
        say(dialog, keyCheckSentence(*result, state->context->model));
        return TRUE;
    }
    case WM_COMMAND:
        switch (LOWORD(w_param)) {
        case kCheck:
            startCheck(dialog, *state->context);
            return TRUE;
        case kSave:
            save(dialog, *state->context);
            return TRUE;
        case kForget:
            forget(dialog, *state->context);
            return TRUE;
        case kShowKey: {
            // The automatic check box has already switched when its click arrives, so this reads
            // the new state.
            const bool shown = IsDlgButtonChecked(dialog, kShowKey) == BST_CHECKED;
            // A password character of 0 shows the plain text. The entry does not redraw itself on
            // this change, hence the InvalidateRect.
            SendDlgItemMessageW(dialog, kEntry, EM_SETPASSWORDCHAR, shown ? 0 : state->mask, 0);
            InvalidateRect(GetDlgItem(dialog, kEntry), nullptr, TRUE);
            return TRUE;
        }
        case kGetKey:
            // The system's browser, never a view inside the app.
            ShellExecuteW(dialog, L"open", kKeyPage, nullptr, nullptr, SW_SHOWNORMAL);
            return TRUE;
        case kCancel:
            EndDialog(dialog, kCancel);
            return TRUE;
        }
        break;
    case WM_DESTROY:
        if (state)
            state->context->dialog = nullptr;
        break;
    }
    return FALSE;
}

} // namespace

// The modal loop still dispatches messages for the app's other windows, so this can be called
// again while the dialog is open; the open one is then brought forward.
void showKeyDialog(KeyDialogContext& context) {
    if (context.dialog) {
        SetForegroundWindow(context.dialog);
        return;
    }
    // The height of 150 is provisional, as build resizes the frame. The template and the state can
    // be locals because the call below returns only once the dialog has ended.
    const std::vector<WORD> frame = frameTemplate(260, 150);
    DialogState state{&context};
    DialogBoxIndirectParamW(GetModuleHandleW(nullptr),
                            reinterpret_cast<const DLGTEMPLATE*>(frame.data()), context.parent,
                            dialogProc, reinterpret_cast<LPARAM>(&state));
}

} // namespace tidewisp::windows
