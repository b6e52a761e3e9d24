/*
 * Loads a regular file whole into memory under a size cap, and picks the lower-case extension off
 * a path. Failures are reported as false plus a message naming the path, never by exception from
 * the file calls themselves.
 */
#include "assetkit/file_bytes.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace assetkit {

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
    // The cap is tested before opening, so an oversized file costs no memory; exactly
    // largestInputBytes still passes.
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
    // Earlier failures leave the caller's bytes untouched; after a read error they hold whatever
    // arrived first.
    bytes.clear();
    uint8_t buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.insert(bytes.end(), buffer, buffer + n);
    bool ok = std::ferror(file) == 0;
    std::fclose(file);
    if (!ok) error = "cannot read " + path + ": a read error";
    return ok;
}

std::string lowerExtension(const std::string& path) {
    size_t slash = path.rfind('/');
    size_t dot = path.rfind('.');
    // A dot before the last slash belongs to a directory: "a.d/file" gives "", "a.d/X.PNG" gives
    // "png".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
    std::string ext = path.substr(dot + 1);
    for (char& c : ext) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return ext;
}

}  // namespace assetkit
