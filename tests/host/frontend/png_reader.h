// SPDX-License-Identifier: MIT
// Reads a PNG back as 0x00RRGGBB pixels, the form of machine::Frame, so a
// test can compare what a writer put in a file with what it was given.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace frontendtest {

// Empty when the file cannot be read as a PNG.
std::vector<uint32_t> readPng(const std::string& path, int& width, int& height);

}  // namespace frontendtest
