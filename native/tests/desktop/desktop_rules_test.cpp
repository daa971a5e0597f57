// The desktop rules both shells apply: which menu items stay, what keys do, zoom steps, the
// remembered view state, the reload rule after the page process ends, the profile-folder check
// and the icon pictures.
#include "app/default_window_icon.h"
#include "desktop/context_menu_plan.h"
#include "desktop/ico_images.h"
#include "desktop/shortcut_plan.h"
#include "desktop/spoken_notice.h"
#include "desktop/view_state.h"
#include "desktop/web_process_recovery.h"
#include "desktop/zoom_levels.h"
#include "linux_only/profile_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <optional>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tidewisp {
namespace {

using R = MenuItemRole;

// Checks the desktop rules mostly as plain functions: a table of inputs goes in and the returned
// plan, action, text or number is compared, with no window or web view. The view-state and
// profile-folder tests work on real files instead, each under a fixed folder name in the test temp
// directory that is emptied at the start and removed at the end. The recovery test feeds in its
// own clock values, so it never waits. This helper reduces a menu plan to its app item labels, in
// order.
std::vector<std::string> labels(const ContextMenuPlan& plan) {
    std::vector<std::string> out;
    for (const AppMenuItem& item : plan.app_items) {
        out.push_back(item.label);
    }
    return out;
}

TEST(ContextMenu, EditingStaysNavigationReloadOpenSaveInspectGo) {
    // A link on an editable field's page: WebKit's order with every kind of item.
    const std::vector<R> stock{
        R::Navigation, R::Navigation,  R::Reload,    R::Separator, R::Cut,
        R::Copy,       R::Paste,       R::Separator, R::OpenLink,  R::OpenInNewWindow,
        R::Download,   R::CopyAddress, R::Separator, R::SelectAll, R::InsertEmoji,
        R::Separator,  R::Inspect};
    // The separators sit at 3, 7, 12 and 15. Once the link items at 8 to 11 are dropped, 7 and 12
    // are neighbours and only 12 stays; 3 would lead and 15 would trail.
    const ContextMenuPlan plan = planContextMenu(stock, false, true);
    // Cut, Copy, Paste | Select All, Insert Emoji: the separator between the two groups is
    // the one before Select All; no separator leads or trails.
    EXPECT_EQ(plan.kept, (std::vector<std::size_t>{4, 5, 6, 12, 13, 14}));
    // Needed because stock items remain above the app's own. The next menu test keeps none and
    // expects no separator.
    EXPECT_TRUE(plan.separator_before_app_items);
    EXPECT_EQ(labels(plan), (std::vector<std::string>{"Mute music", "Gemini API key\u2026"}));
}

TEST(ContextMenu, MusicCountsAsSilentWhenMutedOrHeldBackForLessMotion) {
    // {muted, less motion, playing}: music yet to start by itself is not silent.
    const struct {
        // The rows agree with: muted, or less motion asked for while nothing plays. So {false,
        // true, true} is not silent, since music that plays despite the setting can be heard.
        bool muted, less_motion, playing, silent;
    } cases[] = {
        {false, false, false, false}, {false, false, true, false}, {true, false, true, true},
        {false, true, false, true},   {false, true, true, false},  {true, true, true, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(musicSilent(c.muted, c.less_motion, c.playing), c.silent)
            << c.muted << c.less_motion << c.playing;
    }
}

TEST(ContextMenu, AppItemsFollowTheMuteStateAndTheKeyDialog) {
    const std::vector<R> page{R::Navigation, R::Reload, R::Separator, R::Inspect};
    // The second argument is the mute state and turns the label into "Unmute music"; the third,
    // false here, leaves out the key dialog's item.
    const ContextMenuPlan plan = planContextMenu(page, true, false);
    // Navigation, Reload and Inspect are all dropped, and the separator goes with them as it has
    // nothing left to divide.
    EXPECT_TRUE(plan.kept.empty());
    EXPECT_FALSE(plan.separator_before_app_items);
    EXPECT_EQ(labels(plan), std::vector<std::string>{"Unmute music"});
    EXPECT_EQ(plan.app_items.front().command, AppMenuCommand::ToggleMute);
}

TEST(ContextMenu, EveryDroppedRoleIsDropped) {
    for (R role : {R::Navigation, R::Reload, R::OpenInNewWindow, R::OpenLink, R::Download,
                   R::CopyAddress, R::CopyImage, R::MediaControl, R::Print, R::Inspect, R::Other}) {
        EXPECT_FALSE(keepsStockMenuItem(role)) << static_cast<int>(role);
    }
    // The opposite check, so that a rule dropping everything could not pass.
    for (R role : {R::SpellingGuess, R::IgnoreSpelling, R::LearnSpelling, R::Undo, R::Redo,
                   R::PasteAsPlainText, R::InputMethods, R::UnicodeControl}) {
        EXPECT_TRUE(keepsStockMenuItem(role)) << static_cast<int>(role);
    }
}

// The fields are filled by position: key, character, function number, ctrl, shift, alt. The table
// below relies on the same order, so {Function, 0, 5, true} is Ctrl+F5, and reordering the struct
// would silently change what the cases mean.
KeyPress ctrl(char c, bool shift = false) {
    return {KeyboardKey::Character, c, 0, true, shift, false};
}

TEST(Keys, ShortcutsBrowserKeysAndEditing) {
    struct Case {
        KeyPress press;
        ShortcutAction action;
    };
    const Case cases[] = {
        {ctrl('q'), ShortcutAction::CloseWindow},
        {ctrl('w'), ShortcutAction::CloseWindow},
        {ctrl('+', true), ShortcutAction::ZoomIn},
        {ctrl('=', false), ShortcutAction::ZoomIn},
        {ctrl('=', true), ShortcutAction::ZoomIn},
        {ctrl('-'), ShortcutAction::ZoomOut},
        {ctrl('0'), ShortcutAction::ZoomReset},
        {ctrl('m'), ShortcutAction::ToggleMute},
        {ctrl('m', true), ShortcutAction::PassToPage},
        {ctrl('r'), ShortcutAction::Swallow},
        {ctrl('r', true), ShortcutAction::Swallow},
        {ctrl('p'), ShortcutAction::Swallow},
        {ctrl('f'), ShortcutAction::Swallow},
        {ctrl('u'), ShortcutAction::Swallow},
        {ctrl('i', true), ShortcutAction::Swallow},
        {{KeyboardKey::Function, 0, 5}, ShortcutAction::Swallow},
        {{KeyboardKey::Function, 0, 5, true}, ShortcutAction::Swallow},
        {{KeyboardKey::Function, 0, 12}, ShortcutAction::Swallow},
        {{KeyboardKey::Left, 0, 0, false, false, true}, ShortcutAction::Swallow},
        {{KeyboardKey::Right, 0, 0, false, false, true}, ShortcutAction::Swallow},
        {{KeyboardKey::BrowserBack}, ShortcutAction::Swallow},
        {{KeyboardKey::BrowserRefresh}, ShortcutAction::Swallow},
        // Editing and caret movement reach the page.
        {ctrl('a'), ShortcutAction::PassToPage},
        {ctrl('c'), ShortcutAction::PassToPage},
        {ctrl('v'), ShortcutAction::PassToPage},
        {ctrl('v', true), ShortcutAction::PassToPage},
        {ctrl('x'), ShortcutAction::PassToPage},
        // Undo and Redo run the web view's editing commands.
        {ctrl('z'), ShortcutAction::Undo},
        {ctrl('z', true), ShortcutAction::Redo},
        {ctrl('y'), ShortcutAction::Redo},
        {ctrl('i'), ShortcutAction::PassToPage},
        {{KeyboardKey::Left, 0, 0, true}, ShortcutAction::PassToPage},
        {{KeyboardKey::Left}, ShortcutAction::PassToPage},
        {{KeyboardKey::Character, 'r'}, ShortcutAction::PassToPage},
        {{KeyboardKey::Character, 'm'}, ShortcutAction::PassToPage},
        {{KeyboardKey::Character, 'm', 0, true, false, true}, ShortcutAction::PassToPage},
        {{KeyboardKey::Character, 'q', 0, true, false, true}, ShortcutAction::PassToPage},
        {{KeyboardKey::Function, 0, 1}, ShortcutAction::PassToPage},
        {{KeyboardKey::Other, 0, 0, true}, ShortcutAction::PassToPage},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(shortcutActionFor(c.press), c.action)
            << "key " << static_cast<int>(c.press.key) << " '" << c.press.character << "' F"
            << c.press.function_number << (c.press.ctrl ? " ctrl" : "")
            << (c.press.shift ? " shift" : "") << (c.press.alt ? " alt" : "");
    }
}

TEST(SpokenNotice, PlainBoundedTextOrNothing) {
    const std::string ellipsis = "\u2026";
    const std::string e_acute = "\u00e9";
    std::string many_e;
    // 1001 two-byte characters make 2002 bytes. The limit counts characters, so the expected text
    // keeps 1000 of them, 2000 bytes, and none is cut in half.
    for (int i = 0; i < 1001; ++i) {
        many_e += e_acute;
    }
    struct Case {
        std::string message;
        std::optional<std::string> spoken;
    };
    // Runs of blanks and control characters become one space, and none stays at either end. Each
    // invalid byte gets its own U+FFFD. Text of exactly 1000 characters stays whole; a longer one
    // is cut and given an ellipsis, and a space left at the cut is dropped first, as with 999 x's
    // and " yy". The case with the NUL passes its length, 10, because the literal would otherwise
    // end at that byte.
    const Case cases[] = {
        {"Wrenna: Hello! \U0001F41F", "Wrenna: Hello! \U0001F41F"},
        {"  line one\n\tline two \r\n", "line one line two"},
        {std::string("a\001\177 b\302\205c\0d", 10), "a b c d"}, // C0, DEL, NEL, NUL
        {"a\377\376b", "a\uFFFD\uFFFDb"},
        {"", std::nullopt},
        {" \n\x1b ", std::nullopt},
        {std::string(1000, 'x'), std::string(1000, 'x')},
        {std::string(1001, 'x'), std::string(1000, 'x') + ellipsis},
        {std::string(999, 'x') + " yy", std::string(999, 'x') + ellipsis},
        {many_e, many_e.substr(0, 1000 * e_acute.size()) + ellipsis},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(spokenNoticeText(c.message), c.spoken) << c.message.substr(0, 40);
    }
}

TEST(Zoom, StepsUpAndDownAndStopsAtTheEnds) {
    EXPECT_DOUBLE_EQ(zoomIn(kDefaultZoom), 1.1);
    EXPECT_DOUBLE_EQ(zoomOut(kDefaultZoom), 0.9);
    EXPECT_DOUBLE_EQ(zoomIn(zoomOut(kDefaultZoom)), kDefaultZoom);
    // Between steps (a level set by the engine's own wheel zoom): the next step that way.
    EXPECT_DOUBLE_EQ(zoomIn(1.2), 1.25);
    EXPECT_DOUBLE_EQ(zoomOut(1.2), 1.1);
    // The top step returns itself, and a level beyond it comes back to 3.0 rather than staying at
    // 9.0. The lower end mirrors this with 0.33.
    EXPECT_DOUBLE_EQ(zoomIn(3.0), 3.0);
    EXPECT_DOUBLE_EQ(zoomIn(9.0), 3.0);
    EXPECT_DOUBLE_EQ(zoomOut(0.33), 0.33);
    EXPECT_DOUBLE_EQ(zoomOut(0.01), 0.33);
}

TEST(ViewState, ReadsWhatItWroteAndFallsBackToDefaultsOnAnythingElse) {
    using namespace std::string_view_literals;
    // A level between steps goes to the closer one: 1.2 lies 0.1 above 1.1 but 0.05 below 1.25, so
    // it becomes 1.25. Lines are judged one by one, so a damaged line does not spoil a good one
    // after it. The last case needs the sv suffix, since a plain literal would end at its first
    // NUL and lose the muted line.
    const struct {
        std::string_view text;
        ViewState state;
    } cases[] = {
        {"muted=yes\nzoom=1.25\n", {true, 1.25}},
        {"zoom=0.67\r\nmuted=no\r\n", {false, 0.67}},
        {" muted = yes \n\nunknown=1\n", {true, kDefaultZoom}},
        // The zoom always lands on one of the app's steps.
        {"zoom=1.2", {false, 1.25}},
        {"zoom=7", {false, 3.0}},
        {"zoom=-1", {false, 0.33}},
        {"zoom=0", {false, 0.33}},
        // Damage: each unreadable value keeps its default.
        {"", {}},
        {"muted=maybe\nzoom=1.5x", {}},
        {"zoom=nan\nmuted", {}},
        {"zoom=inf", {}},
        {"zoom=1e999", {}},
        {"\x89PNG\r\n\x1a\n\0\0\nmuted=yes"sv, {true, kDefaultZoom}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parseViewState(c.text), c.state) << c.text;
    }
    // Climbs through the steps with zoomIn and ends on reaching 3.0, which zoomIn would return for
    // ever. Equality is exact, so the written text must give back the very same double.
    for (double zoom = 0.33; zoom < 3.0; zoom = zoomIn(zoom)) {
        for (bool muted : {false, true}) {
            EXPECT_EQ(parseViewState(formatViewState({muted, zoom})), (ViewState{muted, zoom}));
        }
    }
    // Pins the stored text itself, which the round trip above would not notice changing.
    EXPECT_EQ(formatViewState({true, 1.1}), "muted=yes\nzoom=1.1\n");
}

TEST(ViewState, TheFileIsReplacedWholeAndNeverFollowedThroughALink) {
    namespace fs = std::filesystem;
    const fs::path base = fs::path(::testing::TempDir()) / "tidewisp-view-state-test";
    // Clears what an interrupted earlier run may have left under this fixed name.
    fs::remove_all(base);
    fs::create_directories(base);
    const fs::path file = base / "view-state";

    EXPECT_EQ(loadViewState(file), ViewState{}); // none yet
    ASSERT_TRUE(saveViewState(file, {true, 1.5}));
    ASSERT_TRUE(saveViewState(file, {true, 2.0}));
    EXPECT_EQ(loadViewState(file), (ViewState{true, 2.0}));
    // The view-state file is the folder's only entry, so the second save replaced the first and no
    // temporary file stayed behind.
    EXPECT_EQ(std::vector<fs::path>(fs::directory_iterator(base), {}), std::vector{file});

    // A link at the file's name (or the temporary's) is replaced, its target left alone; a
    // link is not read either.
    const fs::path target = base / "elsewhere";
    // The target says muted=yes, which differs from the default, so following the link when
    // loading would show in the result.
    std::ofstream(target) << "muted=yes\n";
    fs::remove(file);
    fs::create_symlink(target, file);
    // The test relies on the temporary's name being the file's name with ".new" added, here
    // "view-state.new"; if that name changes, the link planted below no longer stands in its way.
    fs::path temporary = file;
    temporary += ".new";
    fs::create_symlink(target, temporary);
    EXPECT_EQ(loadViewState(file), ViewState{});
    ASSERT_TRUE(saveViewState(file, {false, 0.8}));
    EXPECT_FALSE(fs::is_symlink(file));
    EXPECT_EQ(loadViewState(file), (ViewState{false, 0.8}));
    std::ifstream untouched(target);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(untouched), {}), "muted=yes\n");

    // Not a small regular file: defaults. Nowhere to write: an error, nothing thrown.
    fs::remove(file);
    // A folder now holds the name: loading falls back to defaults, and saving has to report
    // failure.
    fs::create_directory(file);
    EXPECT_EQ(loadViewState(file), ViewState{});
    EXPECT_FALSE(saveViewState(file, {true, 1.0}));
    fs::remove(file);
    // The first line is valid, but the file is 10 + 8192 = 8202 bytes long. An oversized file is
    // ignored as a whole, not read up to a limit.
    std::ofstream(file) << "muted=yes\n" << std::string(8192, '#');
    EXPECT_EQ(loadViewState(file), ViewState{});
    // The parent folder does not exist and saving does not create it; the error has to name the
    // path.
    const auto failed = saveViewState(base / "missing" / "view-state", {true, 1.0});
    ASSERT_FALSE(failed);
    EXPECT_NE(failed.error().find("missing"), std::string::npos) << failed.error();
    fs::remove_all(base);
}

TEST(WebProcessRecovery, FirstEndReloadsAtOnceQuickRepeatsBackOffAndCalmResets) {
    using namespace std::chrono_literals;
    WebProcessRecovery recovery;
    // A clock value that only the test moves, so delays of up to 30 seconds are checked without
    // waiting.
    auto now = std::chrono::steady_clock::time_point{} + 1h;
    EXPECT_EQ(reloadDelayAfterEnd(recovery, now), 0ms);
    std::vector<std::chrono::milliseconds> delays;
    // Seven more ends, one second apart, all count as quick repeats. The delay doubles from 1s to
    // 16s, and the next doubling, 32s, is held at 30s.
    for (int i = 0; i < 7; ++i) {
        now += 1s;
        delays.push_back(reloadDelayAfterEnd(recovery, now));
    }
    EXPECT_EQ(delays, (std::vector<std::chrono::milliseconds>{1s, 2s, 4s, 8s, 16s, 30s, 30s}));
    // A gap of exactly kQuickSuccession already counts as calm, so the delay starts again from
    // zero.
    now += kQuickSuccession;
    EXPECT_EQ(reloadDelayAfterEnd(recovery, now), 0ms);
    EXPECT_EQ(webProcessEndedLine("crashed"),
              "the web view's page process crashed; loading the home page again\n");
}

TEST(ProfileFolder, CreatedAndWritableOrOneLineWhy) {
    const auto base = std::filesystem::path(::testing::TempDir()) / "tidewisp-profile-test";
    std::filesystem::remove_all(base);
    // Neither "data" nor the folder inside it exists yet, so missing parents have to be created
    // too.
    auto created = ensureWritableFolder(base / "data" / "com.brookfold.tidewisp");
    ASSERT_TRUE(created) << created.error();
    EXPECT_TRUE(std::filesystem::is_directory(*created));
    EXPECT_TRUE(std::filesystem::is_empty(*created)); // the probe file is gone again

    // The session's runtime folder is used, never made.
    EXPECT_FALSE(ensureWritableFolder(base / "runtime", MissingFolder::Fail));
    EXPECT_FALSE(std::filesystem::exists(base / "runtime"));
    EXPECT_TRUE(ensureWritableFolder(base, MissingFolder::Fail));

    std::ofstream(base / "file") << "x";
    // Neither path can become a folder whatever the user's rights: /proc takes no new folders, and
    // the second path has a regular file as its parent.
    for (const auto& bad : {std::filesystem::path("/proc/nope/com.brookfold.tidewisp"),
                            base / "file" / "com.brookfold.tidewisp"}) {
        auto result = ensureWritableFolder(bad);
        ASSERT_FALSE(result) << bad;
        EXPECT_NE(result.error().find(bad.string()), std::string::npos) << result.error();
        // The reason must fit on one line.
        EXPECT_EQ(result.error().find('\n'), std::string::npos);
    }
    const auto locked = base / "locked";
    std::filesystem::create_directories(locked);
    if (geteuid() != 0) {
        std::filesystem::permissions(locked, std::filesystem::perms::owner_read |
                                                 std::filesystem::perms::owner_exec);
        EXPECT_FALSE(ensureWritableFolder(locked));
    } else {
        // Root writes through any permission bits: a read-only bind mount, in a mount namespace
        // of a child's own, makes the folder unwritable instead.
        std::cout << "as root: the unwritable folder is a read-only bind mount\n";
        // The mounts are made in a child process, so its private mount namespace disappears with
        // it and the test process keeps its own view of the files.
        const pid_t child = fork();
        ASSERT_NE(child, -1);
        if (child == 0) {
            const char* folder = locked.c_str();
            // The order matters. The child first gets its own mount namespace, then marks all
            // mounts private so that changes do not spread back. The folder is bound onto itself
            // to become a mount point, and only then can a remount make it read-only.
            if (unshare(CLONE_NEWNS) != 0 ||
                mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                mount(folder, folder, nullptr, MS_BIND, nullptr) != 0 ||
                mount(nullptr, folder, nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) {
                _exit(2);
            }
            // The exit code carries the result to the parent: 0 when the folder was refused, 1
            // when it passed as writable, 2 when the mounts could not be set up. _exit skips the
            // exit handlers and stream buffers copied from the test process.
            _exit(ensureWritableFolder(locked) ? 1 : 0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        // Cleans up before the skip below, which returns from the test at once.
        std::filesystem::remove_all(base);
        if (WEXITSTATUS(status) == 2) {
            GTEST_SKIP() << "as root, and no mount namespace here to make a folder read-only";
        }
        EXPECT_EQ(WEXITSTATUS(status), 0) << "a read-only folder passed as writable";
    }
    std::filesystem::remove_all(base);
}

std::string fileText(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// What a compromised page process could leave where the app keeps its folder: nothing outside
// the app's own folder changes, and the folder is usable afterwards.
TEST(ProfileFolder, PlantedLinksAreReplacedNeverFollowed) {
    namespace fs = std::filesystem;
    const auto base = fs::path(::testing::TempDir()) / "tidewisp-planted-test";
    fs::remove_all(base);
    const fs::path user_folder = base / "documents";
    const fs::path user_file = user_folder / "letter.txt";
    fs::create_directories(user_folder);
    std::ofstream(user_file) << "dear user";
    const fs::path own = base / "cache" / "com.brookfold.tidewisp";
    // The name holds this process's id, so it is built at run time. The last plant below puts
    // links at this name and at the shorter one without the id.
    const std::string probe = ".tidewisp-write-check-" + std::to_string(getpid()) + "-0";

    struct Plant {
        const char* what;
        std::function<void()> plant;
    };
    const Plant plants[] = {
        {"the folder is a link to a user folder",
         [&] {
             fs::create_directory_symlink(user_folder, own);
         }},
        {"the folder is a link to a user file",
         [&] {
             fs::create_symlink(user_file, own);
         }},
        {"the folder is a dangling link",
         [&] {
             fs::create_symlink(base / "nowhere", own);
         }},
        {"the folder is a file",
         [&] {
             std::ofstream(own) << "x";
         }},
        {"the probe names are links to a user file",
         [&] {
             fs::create_directories(own);
             fs::create_symlink(user_file, own / probe);
             fs::create_symlink(user_file, own / ".tidewisp-write-check");
         }},
    };
    for (const Plant& plant : plants) {
        // Every case starts with an empty cache folder; remove_all deletes a planted link itself,
        // not its target. The user's folder is kept across the cases, so damage from any of them
        // would show.
        fs::remove_all(base / "cache");
        fs::create_directories(base / "cache");
        plant.plant();
        auto result = ensureWritableFolder(own);
        ASSERT_TRUE(result) << plant.what << ": " << result.error();
        // symlink_status does not follow links. Asking about the path directly would also accept a
        // link that leads to a folder.
        EXPECT_TRUE(fs::is_directory(fs::symlink_status(own))) << plant.what;
        EXPECT_EQ(fileText(user_file), "dear user") << plant.what;
        // Only letter.txt may be there; a second entry would mean that something was written
        // through the link.
        EXPECT_EQ(std::distance(fs::directory_iterator(user_folder), fs::directory_iterator()), 1)
            << plant.what;
        // Creating the folder through the dangling link would have made this path.
        EXPECT_FALSE(fs::exists(base / "nowhere")) << plant.what;
    }
    fs::remove_all(base);
}

TEST(IcoPictures, EverySizeOfTheAppIconAndTheFirstMatchesTheDefaultWindowIcon) {
    std::ifstream in(TIDEWISP_ICON_ICO, std::ios::binary);
    const std::vector<std::uint8_t> file{std::istreambuf_iterator<char>(in), {}};
    auto pictures = icoPictures(file);
    ASSERT_TRUE(pictures) << pictures.error();
    std::vector<std::uint32_t> widths;
    for (const IcoPicture& picture : *pictures) {
        // A picture kept as PNG is recorded as width 0. Only the last entry is one, hence the 0
        // that ends the expected list.
        widths.push_back(picture.png.empty() ? picture.rgba.pixel_width : 0);
        if (picture.png.empty()) {
            EXPECT_EQ(picture.rgba.pixel_height, picture.rgba.pixel_width);
        }
    }
    EXPECT_EQ(widths, (std::vector<std::uint32_t>{16, 24, 32, 48, 64, 72, 96, 128, 0}));
    EXPECT_TRUE(std::equal(std::begin(kDefaultWindowIconRgba), std::end(kDefaultWindowIconRgba),
                           (*pictures)[0].rgba.pixels.begin()));

    // One missing byte makes the whole file fail, rather than giving back the pictures that are
    // still complete.
    auto truncated = icoPictures(std::span(file).first(file.size() - 1));
    EXPECT_FALSE(truncated);
    // An icon file opens with a 6-byte header and 16-byte entries, so 20 bytes end inside the
    // first entry.
    EXPECT_FALSE(icoPictures(std::span(file).first(20)));
    // Without the 6-byte header the data starts at the first entry, which must not pass for a
    // header.
    EXPECT_FALSE(icoPictures(std::span(file).subspan(6)));
}

} // namespace
} // namespace tidewisp
