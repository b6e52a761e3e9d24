// SPDX-License-Identifier: MIT
#include "host/assetkit/file_bytes.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace assetkit {

// Reads whole files into memory, keeps outputs from landing on inputs, and takes extensions from
// names. A read looks at the file's type and size before opening it, so directories, pipes and
// oversized files are refused without loading anything. Failures before the open leave the
// caller's bytes as they were, while a read error can leave part of the file in them.
bool readFileBytes(const std::string& path, std::vector<uint8_t>& bytes, std::string& error) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) {
        error = "cannot read " + path + ": " + std::strerror(errno);
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        error = path + " is not a regular file";
        return false;
    }
    if (static_cast<uintmax_t>(info.st_size) > largestInputBytes) {
        error = path + " is " + std::to_string(info.st_size) + " bytes, more than any asset can be (" +
                std::to_string(largestInputBytes) + ")";
        return false;
    }
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        error = "cannot read " + path + ": " + std::strerror(errno);
        return false;
    }
    bytes.clear();
    uint8_t buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.insert(bytes.end(), buffer, buffer + n);
    // fread returns 0 both at the end and on an error; only the stream's error flag tells them
    // apart, and it must be read before fclose.
    bool ok = std::ferror(file) == 0;
    std::fclose(file);
    if (!ok) error = "cannot read " + path + ": a read error";
    return ok;
}

bool outputsSpareInputs(const std::vector<std::string>& inputs, const std::vector<std::string>& outputs,
                        std::string& error) {
    for (const std::string& out : outputs) {
        struct stat target {};
        if (out.empty() || stat(out.c_str(), &target) != 0) continue;  // not there yet: no input
        for (const std::string& in : inputs) {
            struct stat source {};
            if (in.empty() || stat(in.c_str(), &source) != 0) continue;
            // Device and inode together identify a file, so links and differently spelled paths
            // are recognised too.
            if (source.st_dev == target.st_dev && source.st_ino == target.st_ino) {
                error = "the output " + out + " is the input " + in +
                        "; writing it would destroy the input: give another name";
                return false;
            }
        }
    }
    return true;
}

std::string lowerExtension(const std::string& path) {
    size_t slash = path.rfind('/');
    size_t dot = path.rfind('.');
    // A dot before the last slash belongs to a directory: "art.d/screen" has no extension,
    // "art.d/screen.ANS" gives "ans".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
    std::string ext = path.substr(dot + 1);
    for (char& c : ext) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return ext;
}

}  // namespace assetkit
