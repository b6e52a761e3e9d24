// SPDX-License-Identifier: MIT
// Runs the asset tools built next to this test and reports how they ended.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace asset_tools {

struct Outcome {
    int exitCode;
    std::string errors;  // what the tool wrote to standard error
    std::string output;  // and to standard output: the tools' notes
};

std::filesystem::path toolPath(const std::string& name);
Outcome runTool(const std::string& name, const std::vector<std::string>& arguments);

std::string readText(const std::filesystem::path& path);
std::vector<unsigned char> readBytes(const std::filesystem::path& path);
void writeBytes(const std::filesystem::path& path, const std::string& bytes);

// A fresh, empty folder for one test.
std::filesystem::path freshFolder();

// The repository, for the committed asset sources.
std::filesystem::path sourceDir();

}  // namespace asset_tools
