// SPDX-License-Identifier: MIT
// Every asset tool writes its outputs the same careful way: a path that is a
// folder, a device or a FIFO is refused and left as it was, two outputs on one
// file are refused, a failure leaves every old output untouched, and a full
// disk is reported with its reason and leaves no temporary file.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/host/assetkit/tool_runner.h"

namespace {

using namespace asset_tools;
namespace fs = std::filesystem;

// Each tool's command line with OUT as its (first) output.
struct Tool {
    const char* name;
    std::function<std::vector<std::string>(const fs::path& out, const fs::path& folder)> arguments;
};

const std::vector<Tool>& tools() {
    static const std::vector<Tool> all = {
        {"make_song", [](const fs::path& out, const fs::path&) { return std::vector<std::string>{out}; }},
        {"make_driver_image", [](const fs::path& out, const fs::path&) { return std::vector<std::string>{out}; }},
        {"make_picture", [](const fs::path& out, const fs::path&) { return std::vector<std::string>{out}; }},
        {"embed",
         [](const fs::path& out, const fs::path&) {
             return std::vector<std::string>{sourceDir() / "program/assets/data/palette.bin", "palette", out};
         }},
        {"png_to_picture",
         [](const fs::path& out, const fs::path& folder) {
             return std::vector<std::string>{sourceDir() / "program/assets/source/picture.png", out, folder / "palette.bin"};
         }},
        {"ansi_to_bin",
         [](const fs::path& out, const fs::path&) {
             return std::vector<std::string>{sourceDir() / "program/assets/source/end_screen.ans", out};
         }},
    };
    return all;
}

// Makes a character device with /dev/null's numbers (root only), else a FIFO.
void makeSpecialFile(const fs::path& path) {
    if (mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) mkfifo(path.c_str(), 0666);
}

TEST(ToolOutputs, EveryToolWritesItsOutput) {
    for (const Tool& tool : tools()) {
        SCOPED_TRACE(tool.name);
        fs::path folder = freshFolder();
        Outcome outcome = runTool(tool.name, tool.arguments(folder / "out", folder));
        EXPECT_EQ(outcome.exitCode, 0) << outcome.errors;
        EXPECT_GT(fs::file_size(folder / "out"), 0u);
        for (const auto& entry : fs::directory_iterator(folder))
            EXPECT_EQ(entry.path().extension(), entry.path().filename() == "out" ? "" : ".bin") << entry.path();
    }
}

TEST(ToolOutputs, AnOutputThatIsNotARegularFileIsRefusedAndLeftAlone) {
    struct Target {
        const char* name;
        std::function<void(const fs::path&)> make;
        fs::file_type type;
    };
    const std::vector<Target> targets = {
        {"device or FIFO", makeSpecialFile, fs::file_type::unknown},
        {"folder", [](const fs::path& p) { fs::create_directory(p); }, fs::file_type::directory},
    };
    for (const Tool& tool : tools()) {
        for (const Target& target : targets) {
            SCOPED_TRACE(std::string(tool.name) + " into a " + target.name);
            fs::path folder = freshFolder();
            fs::path out = folder / "out";
            target.make(out);
            fs::file_type before = fs::status(out).type();
            Outcome outcome = runTool(tool.name, tool.arguments(out, folder));
            EXPECT_NE(outcome.exitCode, 0);
            EXPECT_NE(outcome.errors.find("cannot write " + out.string() + ": it is a"), std::string::npos)
                << outcome.errors;
            EXPECT_EQ(fs::status(out).type(), before);
            EXPECT_EQ(std::distance(fs::directory_iterator(folder), {}), 1) << "a temporary file was left";
        }
    }
}

TEST(ToolOutputs, TwoOutputsOnOneFileAreRefusedAndALateFailureReplacesNothing) {
    fs::path folder = freshFolder();
    writeBytes(folder / "pic.bin", "good picture");
    fs::create_directory(folder / "dir");
    const std::string picture = sourceDir() / "program/assets/source/picture.png";
    struct Case {
        const char* tool;
        std::vector<std::string> arguments;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"png_to_picture", {picture, folder / "pic.bin", folder / "pic.bin"}, "give each output its own file"},
        {"png_to_picture", {picture, folder / "pic.bin", folder / "dir"}, "it is a folder"},
        {"ansi_to_bin",
         {sourceDir() / "program/assets/source/end_screen.ans", folder / "pic.bin", "--preview", folder / "pic.bin"},
         "give each output its own file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.back());
        Outcome outcome = runTool(c.tool, c.arguments);
        EXPECT_EQ(outcome.exitCode, 2) << "a bad command line, as the loader says it";
        EXPECT_NE(outcome.errors.find(c.message), std::string::npos) << outcome.errors;
        EXPECT_EQ(readText(folder / "pic.bin"), "good picture");
        EXPECT_EQ(std::distance(fs::directory_iterator(folder), {}), 2) << "a temporary file was left";
    }
}

TEST(ToolOutputs, AFullDiskIsReportedAndLeavesNoTemporaryFile) {
    fs::path disk = freshFolder() / "disk";
    fs::create_directory(disk);
    // The driver image is 5,300 bytes, the song 9,542, embed's source of the
    // palette about 2.5 KB: a file system of one 4 KB page takes none of them.
    if (mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=4k") != 0) GTEST_SKIP() << "cannot mount a small file system";
    for (const Tool& tool : tools()) {
        SCOPED_TRACE(tool.name);
        writeBytes(disk / "filler", std::string(4096, 'f'));
        Outcome outcome = runTool(tool.name, tool.arguments(disk / "out", disk));
        EXPECT_NE(outcome.exitCode, 0);
        EXPECT_NE(outcome.errors.find("No space left on device"), std::string::npos) << outcome.errors;
        fs::remove(disk / "filler");
        EXPECT_EQ(std::distance(fs::directory_iterator(disk), {}), 0) << "a temporary file was left";
    }
    umount(disk.c_str());
}

}  // namespace
