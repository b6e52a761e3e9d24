// SPDX-License-Identifier: MIT
// A whole input file in memory, with a message that names the file when it
// cannot be read.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace assetkit {

// Files larger than this are not assets of ours (the largest, a picture PNG,
// is a few megabytes).
constexpr uintmax_t largestInputBytes = 64u * 1024 * 1024;

bool readFileBytes(const std::string& path, std::vector<uint8_t>& bytes, std::string& error);

// For a program that reads `inputs` and writes `outputs`: false, naming both,
// when an output is one of the inputs (the same file by any name), so that
// writing it would destroy what it was made from.
bool outputsSpareInputs(const std::vector<std::string>& inputs, const std::vector<std::string>& outputs,
                        std::string& error);

// The name's extension in lower case, without the dot ("" when none).
std::string lowerExtension(const std::string& path);

}  // namespace assetkit
