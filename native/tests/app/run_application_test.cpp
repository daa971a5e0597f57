// The life cycle's outcomes: exit codes, the one fatal line, and what reaches the shell.
#include "app/run_application.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace tidewisp {
namespace {

// Drives runApplication with hand-written hooks and checks what comes out: the exit code and the
// text on the diagnostics stream. Each test passes run a key function and a shell function. The
// shell fakes leave what they saw in namespace-level variables, which the test reads once run has
// returned. formatFatalLine is also called directly, for the characters a failure message may
// contain.
struct Captured {
    int exit_code;
    std::string diagnostics;
};

Captured run(const ShellHooks& hooks) {
    std::FILE* stream = std::tmpfile();
    const AssetBundle assets;
    const int exit_code = runApplication(hooks, assets, stream);
    // Room for 4096 bytes of output; longer output would be cut off here.
    std::string text(4096, '\0');
    // The stream stands at its end after writing, and C requires a repositioning call between
    // writing and reading.
    std::rewind(stream);
    // fread fills the full buffer first, then resize cuts it to the count read, so silence gives
    // an empty string.
    text.resize(std::fread(text.data(), 1, text.size(), stream));
    std::fclose(stream);
    return {exit_code, text};
}

const InvokeKey kKey = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
Expected<InvokeKey, std::string> goodKey() {
    return kKey;
}
Expected<InvokeKey, std::string> noRandomness() {
    return Unexpected{std::string("getrandom: Function not implemented")};
}

InvokeKey seen_key;
std::string seen_caption;
Expected<int, std::string> shellClosedNormally(ShellBuilder builder, AppDescriptor descriptor) {
    seen_key = builder.invoke_key;
    seen_caption = descriptor.settings.window_specs.at(0).caption;
    return 0;
}
Expected<int, std::string> shellCannotStart(ShellBuilder, AppDescriptor) {
    // The line break inside the message is deliberate: the test below expects it to come out as
    // one space.
    return Unexpected{std::string("cannot open display\nsecond line")};
}
bool shell_called = false;
Expected<int, std::string> shellMustNotRun(ShellBuilder, AppDescriptor) {
    shell_called = true;
    return 0;
}

TEST(RunApplication, ClosingTheWindowExitsWithZeroAndPrintsNothing) {
    const Captured result = run({goodKey, shellClosedNormally});
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.diagnostics, "");
    EXPECT_EQ(seen_key, kKey);
    EXPECT_EQ(seen_caption, "Tidewisp");
}

TEST(RunApplication, StartupFailuresWriteOneLineAndExit101) {
    // The flag outlives a test, so it is cleared before the run that must leave it false.
    shell_called = false;
    Captured result = run({noRandomness, shellMustNotRun});
    EXPECT_EQ(result.exit_code, 101);
    EXPECT_EQ(result.diagnostics,
              "failed to generate invoke key: getrandom: Function not implemented\n");
    EXPECT_FALSE(shell_called);

    result = run({goodKey, shellCannotStart});
    EXPECT_EQ(result.exit_code, 101);
    EXPECT_EQ(result.diagnostics,
              std::string(kFatalRunShell) + ": cannot open display second line\n");
}

TEST(FatalLine, IsAlwaysExactlyOneLine) {
    EXPECT_EQ(formatFatalLine("failed to generate invoke key", "no entropy"),
              "failed to generate invoke key: no entropy\n");
    EXPECT_EQ(formatFatalLine("f", ""), "f: \n");
    // Each control byte becomes one space: \r\n gives two, the tab, the escape byte and 0x7f one
    // each. The printable rest of the colour code, [31m, stays.
    EXPECT_EQ(formatFatalLine("f", "a\r\nb\tc\x1b[31m\x7f"), "f: a  b c [31m \n");
    // Bytes from 0x80 up pass unchanged, so UTF-8 text survives.
    EXPECT_EQ(formatFatalLine("f", "caf\xC3\xA9"), "f: caf\xC3\xA9\n");
}

} // namespace
} // namespace tidewisp
