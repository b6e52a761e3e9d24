// SPDX-License-Identifier: MIT
#include "tests/host/assetkit/tool_runner.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

namespace asset_tools {

// Runs a program from the folder of the running test binary through the shell and gives back its
// exit status and what it wrote. Each run captures the two output streams in files of a folder of
// its own, which are read once the shell has returned. Such folders go on one shared list, and
// that list's destructor deletes them when the program ends.
std::filesystem::path toolPath(const std::string& name) {
    return std::filesystem::read_symlink("/proc/self/exe").parent_path() / name;
}

namespace {
std::string quoted(const std::string& s) {
    std::string out = "'";
    // A single quote ends the quoting, adds an escaped quote and opens the quoting again: it's
    // becomes 'it'\''s'.
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}
}  // namespace

Outcome runTool(const std::string& name, const std::vector<std::string>& arguments) {
    std::filesystem::path folder = freshFolder(), errors = folder / "stderr.txt", output = folder / "stdout.txt";
    std::string command = quoted(toolPath(name).string());
    for (const std::string& a : arguments) command += " " + quoted(a);
    command += " >" + quoted(output.string()) + " 2>" + quoted(errors.string());
    int status = std::system(command.c_str());
    // A shell that did not exit normally gives -1, since WEXITSTATUS means nothing then.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, readText(errors), readText(output)};
}

std::string readText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<unsigned char> readBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeBytes(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

namespace {
// The folders this run made, removed when the test program ends.
struct MadeFolders {
    std::vector<std::filesystem::path> paths;
    ~MadeFolders() {
        std::error_code ignored;
        for (const auto& p : paths) std::filesystem::remove_all(p, ignored);
    }
};
MadeFolders madeFolders;
}  // namespace

std::filesystem::path freshFolder() {
    static int counter = 0;
    // The process ID separates test programs running at once, the counter the calls within one.
    std::filesystem::path dir = std::filesystem::path(testing::TempDir()) /
                                ("asset_tools_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
    // An earlier process may have had the same ID and left its folder.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    madeFolders.paths.push_back(dir);
    return dir;
}

std::filesystem::path sourceDir() {
    const char* dir = std::getenv("LOADER_SOURCE_DIR");
    // The four steps up drop the file name, assetkit, host and tests.
    return dir != nullptr ? std::filesystem::path(dir)
                          : std::filesystem::path(__FILE__).parent_path().parent_path().parent_path().parent_path();
}

}  // namespace asset_tools
