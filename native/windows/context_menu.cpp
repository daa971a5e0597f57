// Maps WebView2's stock menu items onto the shared menu rule and back.
#include "context_menu.h"

#include "app/settings_script.h"
#include "desktop/context_menu_plan.h"
#include "diagnostics.h"
#include "wide_text.h"

#include <algorithm>
#include <vector>

namespace tidewisp::windows {
namespace {

using namespace webview2;

struct NamedRole {
    std::wstring_view name;
    MenuItemRole role;
};

// Names are matched exactly, including case. Several names may share one role, so the menu plan
// rules on them as a group: the four save items all count as Download. A name without a row falls
// through to the spelling test in menuItemRoleOf and then to Other.
constexpr NamedRole kRoles[] = {
    {L"cut", MenuItemRole::Cut},
    {L"copy", MenuItemRole::Copy},
    {L"paste", MenuItemRole::Paste},
    {L"pasteAndMatchStyle", MenuItemRole::PasteAsPlainText},
    {L"selectAll", MenuItemRole::SelectAll},
    {L"undo", MenuItemRole::Undo},
    {L"redo", MenuItemRole::Redo},
    {L"emoji", MenuItemRole::InsertEmoji},
    {L"writingDirection", MenuItemRole::WritingDirection},
    {L"back", MenuItemRole::Navigation},
    {L"forward", MenuItemRole::Navigation},
    {L"reload", MenuItemRole::Reload},
    {L"openLinkInNewWindow", MenuItemRole::OpenInNewWindow},
    {L"saveAs", MenuItemRole::Download},
    {L"saveLinkAs", MenuItemRole::Download},
    {L"saveImageAs", MenuItemRole::Download},
    {L"saveMediaAs", MenuItemRole::Download},
    {L"copyLinkLocation", MenuItemRole::CopyAddress},
    {L"copyLinkToHighlight", MenuItemRole::CopyAddress},
    {L"copyImageLocation", MenuItemRole::CopyAddress},
    {L"copyImage", MenuItemRole::CopyImage},
    {L"loop", MenuItemRole::MediaControl},
    {L"showAllControls", MenuItemRole::MediaControl},
    {L"print", MenuItemRole::Print},
    {L"createQrCode", MenuItemRole::Other},
    {L"inspectElement", MenuItemRole::Inspect},
};

// An unreadable name gives an empty text, which matches no row in kRoles, so an item that is not a
// separator ends up as Other.
std::wstring itemName(ICoreWebView2ContextMenuItem& item) {
    wchar_t* name = nullptr;
    if (FAILED(item.get_Name(&name)) || !name)
        return {};
    // The string belongs to the caller, so it is copied first and then freed with CoTaskMemFree.
    std::wstring text = name;
    CoTaskMemFree(name);
    return text;
}

// Builds the menu in place; returns the first failure.
// The runtime tells the page the desktop wants less motion from "Animation effects", this same
// setting. A runtime that cannot tell whether the page plays counts only the mute.
bool musicSilent(ICoreWebView2_8& web_view) {
    BOOL muted = FALSE;
    BOOL playing = TRUE;
    BOOL animations = TRUE;
    web_view.get_IsMuted(&muted);
    // The out value is set again after a failure, since the failed call may have changed it.
    if (FAILED(web_view.get_IsDocumentPlayingAudio(&playing)))
        playing = TRUE;
    // Windows reports FALSE here when the user has turned animations off. If the setting cannot be
    // read, animations count as on.
    if (!SystemParametersInfoW(SPI_GETCLIENTAREAANIMATION, 0, &animations, 0))
        animations = TRUE;
    return tidewisp::musicSilent(muted != FALSE, animations == FALSE, playing != FALSE);
}

// Reads the role of each stock item, lets planContextMenu choose, removes what was not kept and
// then appends the app's items. The order matters: plan.kept holds positions in the original menu,
// so they are valid only until the first removal or insertion.
HRESULT makeMenuOurs(ICoreWebView2& web_view, ICoreWebView2Environment9& environment,
                     const ContextMenuActions& actions,
                     ICoreWebView2ContextMenuRequestedEventArgs& event) {
    ComRef<ICoreWebView2ContextMenuItemCollection> items;
    HRESULT result = event.get_MenuItems(items.put());
    if (FAILED(result) || !items)
        return FAILED(result) ? result : E_POINTER;
    UINT32 count = 0;
    items->get_Count(&count);
    std::vector<MenuItemRole> roles;
    for (UINT32 index = 0; index < count; ++index) {
        ComRef<ICoreWebView2ContextMenuItem> item;
        COREWEBVIEW2_CONTEXT_MENU_ITEM_KIND kind = COREWEBVIEW2_CONTEXT_MENU_ITEM_KIND_COMMAND;
        if (SUCCEEDED(items->GetValueAtIndex(index, item.put())) && item)
            item->get_Kind(&kind);
        // An entry is added even for an item that could not be fetched. Skipping it would shift
        // all later positions in `roles`, and the removal below would hit the wrong items.
        roles.push_back(item ? menuItemRoleOf(itemName(*item), kind) : MenuItemRole::Other);
    }

    auto web_view_8 = queryAs<ICoreWebView2_8>(&web_view);
    // Without ICoreWebView2_8 the music counts as not silent; the mute item is then skipped
    // further down anyway.
    const ContextMenuPlan plan = planContextMenu(roles, web_view_8 && musicSilent(*web_view_8),
                                                 static_cast<bool>(actions.open_api_key_dialog));

    // Going from the last item to the first keeps the positions still to be visited unchanged.
    // With 4 items and 0 and 2 kept, it removes 3 and then 1; going forward, removing 1 would move
    // item 2 into its place. The condition tests before it decrements, so a count of 0 does not
    // wrap around.
    for (UINT32 index = count; index-- > 0;) {
        if (std::find(plan.kept.begin(), plan.kept.end(), index) == plan.kept.end())
            items->RemoveValueAtIndex(index);
    }
    // The app's items go behind the kept ones. With 2 kept, the separator is inserted at 2 and the
    // first app item at 3. The position does not advance when an item could not be created.
    UINT32 at = static_cast<UINT32>(plan.kept.size());
    auto insert = [&](LPCWSTR label, COREWEBVIEW2_CONTEXT_MENU_ITEM_KIND kind,
                      ComRef<ICoreWebView2ContextMenuItem>& item) {
        const HRESULT created = environment.CreateContextMenuItem(label, nullptr, kind, item.put());
        if (SUCCEEDED(created) && item)
            return items->InsertValueAtIndex(at++, item.get());
        return FAILED(created) ? created : E_POINTER;
    };
    if (plan.separator_before_app_items) {
        ComRef<ICoreWebView2ContextMenuItem> separator;
        insert(L"", COREWEBVIEW2_CONTEXT_MENU_ITEM_KIND_SEPARATOR, separator);
    }
    for (const AppMenuItem& app_item : plan.app_items) {
        if (app_item.command == AppMenuCommand::ToggleMute && !web_view_8)
            continue; // no mute on this runtime
        ComRef<ICoreWebView2ContextMenuItem> item;
        result = insert(toWide(app_item.label).c_str(), COREWEBVIEW2_CONTEXT_MENU_ITEM_KIND_COMMAND,
                        item);
        if (FAILED(result))
            return result;
        // The handler runs after this function has returned and `plan` is gone, so it copies the
        // command instead of referring to app_item. It holds a counted reference to the web view,
        // but only a plain pointer to the actions, which therefore must still exist at the click.
        const AppMenuCommand command = app_item.command;
        const ContextMenuActions* chosen = &actions;
        ComRef<ICoreWebView2> view = ComRef<ICoreWebView2>::share(&web_view);
        auto on_selected = makeHandler<ICoreWebView2CustomItemSelectedEventHandler>(
            [command, chosen, view](ICoreWebView2ContextMenuItem*, IUnknown*) -> HRESULT {
                // toggleMute reads the state again at the click, so it acts on what is true then
                // and not on what the label said when the menu opened.
                if (command == AppMenuCommand::ToggleMute)
                    toggleMute(*view);
                else if (chosen->open_api_key_dialog)
                    chosen->open_api_key_dialog();
                return S_OK;
            });
        EventRegistrationToken token{};
        item->add_CustomItemSelected(on_selected.get(), &token);
    }
    return S_OK;
}

} // namespace

// Does the opposite of what musicSilent reports. Audible music is muted. Silent music is unmuted
// if it was muted, and then the start script runs in either case, so music that was merely held
// back starts too. The result of that last step says only that the script was handed over, not
// that music plays.
bool toggleMute(ICoreWebView2& web_view) {
    auto web_view_8 = queryAs<ICoreWebView2_8>(&web_view);
    if (!web_view_8)
        return false;
    if (!musicSilent(*web_view_8))
        return SUCCEEDED(web_view_8->put_IsMuted(TRUE));
    BOOL muted = FALSE;
    if (SUCCEEDED(web_view_8->get_IsMuted(&muted)) && muted &&
        FAILED(web_view_8->put_IsMuted(FALSE)))
        return false;
    // Music held back (less motion asked for) starts only now, at the user's word.
    return SUCCEEDED(web_view.ExecuteScript(toWide(startMusicScript()).c_str(), nullptr));
}

// The kind is tested first, so a separator is recognised whatever its name. The exact names in
// kRoles come next, and the looser search for part of a name comes last so that it cannot override
// them. That search is case-sensitive, hence the two spellings.
MenuItemRole menuItemRoleOf(std::wstring_view name, COREWEBVIEW2_CONTEXT_MENU_ITEM_KIND kind) {
    if (kind == COREWEBVIEW2_CONTEXT_MENU_ITEM_KIND_SEPARATOR)
        return MenuItemRole::Separator;
    for (const NamedRole& named : kRoles) {
        if (named.name == name)
            return named.role;
    }
    // Spelling suggestions and the spell-check submenu.
    if (name.find(L"spell") != std::wstring_view::npos ||
        name.find(L"Spell") != std::wstring_view::npos)
        return MenuItemRole::SpellingMenu;
    return MenuItemRole::Other;
}

Expected<void, std::string> installContextMenu(ICoreWebView2& web_view,
                                               ICoreWebView2Environment& environment,
                                               const ContextMenuActions* actions) {
    // Both interfaces are needed: the first raises the menu event, the second creates the items
    // added in it.
    auto web_view_11 = queryAs<ICoreWebView2_11>(&web_view);
    auto environment_9 = queryAs<ICoreWebView2Environment9>(&environment);
    if (!web_view_11 || !environment_9) {
        // A runtime without ICoreWebView2_11 and ICoreWebView2Environment9 cannot change the
        // menu: no menu is better than a Reload item. This can go once environment_options.h's
        // target version is a runtime that has both.
        ComRef<ICoreWebView2Settings> settings;
        const HRESULT result = web_view.get_Settings(settings.put());
        if (FAILED(result) || !settings ||
            FAILED(settings->put_AreDefaultContextMenusEnabled(FALSE)))
            return Unexpected{failedTo("the default context menu could not be turned off",
                                       FAILED(result) ? result : E_NOINTERFACE)};
        return {};
    }
    // A plain pointer, because the web view holds the handler: a counted reference back to it
    // would form a cycle that keeps both alive. The handler is called by that same view, so the
    // pointer is valid whenever it runs. The environment is captured as a counted reference.
    ICoreWebView2* view = &web_view;
    auto on_menu = makeHandler<ICoreWebView2ContextMenuRequestedEventHandler>(
        [view, environment_9, actions](ICoreWebView2*,
                                       ICoreWebView2ContextMenuRequestedEventArgs* event) {
            if (!event)
                return E_INVALIDARG;
            return makeMenuOurs(*view, *environment_9, *actions, *event);
        });
    EventRegistrationToken token{};
    const HRESULT result = web_view_11->add_ContextMenuRequested(on_menu.get(), &token);
    if (FAILED(result))
        return Unexpected{failedTo("the context menu could not be changed", result)};
    return {};
}

} // namespace tidewisp::windows
