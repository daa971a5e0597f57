// The bundle generator as a program: byte-identical output, no rewrite when nothing changed,
// a rewrite when something did, and a clear stop on folders it cannot pack.
#include "test_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iostream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace tidewisp {
namespace {

namespace fs = std::filesystem;
using testing::TemporaryFolder;

// Runs the built generator as a separate process through the shell and judges it from outside, by
// its exit code, its error text and the files it leaves. runGenerator builds the command line,
// waits for it and returns a RunResult; contentOf then reads the output back. Every test works in
// its own scratch folder, which also receives the captured error text.
struct RunResult {
    int exit_code;
    std::string standard_error;
};

// Single quotes keep spaces and other shell characters in a path literal. The path itself must
// hold no single quote, which would end the quoting early.
std::string quoted(const fs::path& path) {
    return "'" + path.string() + "'";
}

// `launcher`: what runs the generator (a command line and a space), or nothing.
RunResult runGenerator(const fs::path& input, const fs::path& output, const fs::path& scratch,
                       const std::string& launcher = "") {
    // Each run overwrites this file, so its text belongs to the latest run alone. The scratch
    // folder must exist beforehand, because the shell opens the redirection before it starts the
    // generator.
    const fs::path error_file = scratch / "stderr.txt";
    const std::string command = launcher + "'" + TIDEWISP_BUNDLE_GENERATOR_PATH + "' --input " +
                                quoted(input) + " --output-dir " + quoted(output) +
                                " --accessor test::bundle 2>" + quoted(error_file);
    const int status = std::system(command.c_str());
    std::ifstream in(error_file);
    std::string error((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // std::system returns a wait status, not an exit code: on Linux an exit with 1 arrives as 256
    // and WEXITSTATUS turns it back into 1. A shell that did not exit normally gives -1, which
    // also fails the tests' check for 0.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, error};
}

// A file that cannot be opened reads as an empty string, not as an error.
std::string contentOf(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

const char* kGeneratedFiles[] = {"bundle.cpp", "bundle.S", "bundle.streams"};

TEST(GeneratorProgram, SameFolderGivesByteIdenticalFiles) {
    TemporaryFolder scratch;
    ASSERT_EQ(runGenerator(TIDEWISP_FIXTURE_DIR, scratch.path / "one", scratch.path).exit_code, 0);
    ASSERT_EQ(runGenerator(TIDEWISP_FIXTURE_DIR, scratch.path / "two", scratch.path).exit_code, 0);
    for (const char* name : kGeneratedFiles) {
        const std::string one = contentOf(scratch.path / "one" / name);
        // Without this check, two missing files would both read as empty and pass as identical.
        EXPECT_FALSE(one.empty()) << name;
        EXPECT_EQ(one, contentOf(scratch.path / "two" / name)) << name;
    }
}

TEST(GeneratorProgram, RewritesOnlyWhenTheFolderChanges) {
    TemporaryFolder scratch;
    const fs::path input = scratch.path / "in";
    const fs::path output = scratch.path / "out";
    fs::create_directories(input / "sub");
    std::ofstream(input / "index.html") << "<!DOCTYPE html><p>home</p>";
    std::ofstream(input / "sub" / "a.js") << "export {};";
    ASSERT_EQ(runGenerator(input, output, scratch.path).exit_code, 0);
    const auto written = fs::last_write_time(output / "bundle.cpp");
    const std::string first = contentOf(output / "bundle.cpp");

    // Moves the clock on, so that a needless rewrite would show as a different modification time.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_EQ(runGenerator(input, output, scratch.path).exit_code, 0);
    EXPECT_EQ(fs::last_write_time(output / "bundle.cpp"), written);

    // The unnamed stream closes at the end of the statement, so the text is on file before the
    // generator reads it.
    std::ofstream(input / "sub" / "b.css") << "body{}";
    ASSERT_EQ(runGenerator(input, output, scratch.path).exit_code, 0);
    const std::string with_file = contentOf(output / "bundle.cpp");
    EXPECT_NE(with_file, first);
    EXPECT_NE(with_file.find("\"/sub/b.css\""), std::string::npos);

    // With the folder back to its first state the output must match the first run byte for byte,
    // so nothing of the removed file may linger.
    fs::remove(input / "sub" / "b.css");
    ASSERT_EQ(runGenerator(input, output, scratch.path).exit_code, 0);
    EXPECT_EQ(contentOf(output / "bundle.cpp"), first);

    // The names stay the same here; a change of content alone must reach bundle.cpp.
    std::ofstream(input / "sub" / "a.js") << "export const changed = 1;";
    ASSERT_EQ(runGenerator(input, output, scratch.path).exit_code, 0);
    EXPECT_NE(contentOf(output / "bundle.cpp"), first); // the script hash moved
}

TEST(GeneratorProgram, StopsOnAMissingFolderNamingIt) {
    TemporaryFolder scratch;
    const fs::path missing = scratch.path / "no-such-folder";
    const RunResult result = runGenerator(missing, scratch.path / "out", scratch.path);
    EXPECT_NE(result.exit_code, 0);
    EXPECT_NE(result.standard_error.find(missing.string()), std::string::npos)
        << result.standard_error;
    EXPECT_FALSE(fs::exists(scratch.path / "out" / "bundle.cpp"));
}

TEST(GeneratorProgram, StopsOnAnUnreadableFileNamingIt) {
    // Root reads every file: as root the generator runs without the capabilities that let it.
    std::string launcher;
    if (geteuid() == 0) {
        const std::string drop = "-dac_override,-dac_read_search";
        launcher = "setpriv --inh-caps=" + drop + " --bounding-set=" + drop + " ";
        // Tries the launcher on a harmless command first. Otherwise a failing setpriv would give a
        // non-zero exit code that looks like the generator's own refusal.
        if (std::system((launcher + "true").c_str()) != 0) {
            GTEST_SKIP() << "as root, and setpriv cannot drop the capability to read every file";
        }
        std::cout << "as root: the generator runs without CAP_DAC_OVERRIDE and "
                     "CAP_DAC_READ_SEARCH\n";
    }
    TemporaryFolder scratch;
    const fs::path input = scratch.path / "in";
    fs::create_directories(input);
    std::ofstream(input / "secret.txt") << "x";
    fs::permissions(input / "secret.txt", fs::perms::none);
    const RunResult result = runGenerator(input, scratch.path / "out", scratch.path, launcher);
    EXPECT_NE(result.exit_code, 0);
    EXPECT_NE(result.standard_error.find((input / "secret.txt").string()), std::string::npos);
}

TEST(GeneratorProgram, RefusesTwoFilesWithTheSameKey) {
    TemporaryFolder scratch;
    const fs::path input = scratch.path / "in";
    fs::create_directories(input / "a");
    std::ofstream(input / "a" / "b") << "one";
    // On Linux a backslash is an ordinary character in a file name, so this is one file beside the
    // folder "a". Both files come to the key "/a/b".
    std::ofstream(input / "a\\b") << "two"; // a backslash separates too
    const RunResult result = runGenerator(input, scratch.path / "out", scratch.path);
    EXPECT_NE(result.exit_code, 0);
    EXPECT_NE(result.standard_error.find("/a/b"), std::string::npos) << result.standard_error;
}

TEST(GeneratorProgram, PacksAnEmptyFolder) {
    TemporaryFolder scratch;
    fs::create_directories(scratch.path / "in");
    ASSERT_EQ(runGenerator(scratch.path / "in", scratch.path / "out", scratch.path).exit_code, 0);
    // Even with no files to pack, the accessor named on the command line has to appear in the
    // output, so code calling it still has something to link to.
    EXPECT_NE(contentOf(scratch.path / "out" / "bundle.cpp").find("test::bundle()"),
              std::string::npos);
}

} // namespace
} // namespace tidewisp
