// SPDX-License-Identifier: MIT
#include "host/frontend/frame_dump.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "host/frontend/png_writer.h"

namespace frontend {
namespace {

// frame_ followed by digits and .png: a frame of ours.
bool isFrameName(const char* name) {
    if (std::strncmp(name, "frame_", 6) != 0) return false;
    const char* p = name + 6;
    // At least one digit must follow the prefix, but the count is free: frame_1.png and
    // frame_1000000.png both match, frame_.png does not.
    if (*p < '0' || *p > '9') return false;
    while (*p >= '0' && *p <= '9') ++p;
    return std::strcmp(p, ".png") == 0;
}

}  // namespace

bool FrameDump::open(file_output::OutputGroup& group, const std::string& folder, std::string& error) {
    folder_ = nullptr;
    struct stat st;
    if (stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        DIR* dir = opendir(folder.c_str());
        if (dir == nullptr) {
            error = "cannot write frames to " + folder + ": " + std::strerror(errno);
            return false;
        }
        std::string found;
        while (dirent* entry = readdir(dir)) {
            if (isFrameName(entry->d_name)) {
                // The name is copied out because the entry belongs to the directory stream, which
                // is closed before the message is built.
                found = entry->d_name;
                break;
            }
        }
        closedir(dir);
        if (!found.empty()) {
            error = "--frames " + folder + " already holds frames of another run (" + found +
                    "); remove them or choose an empty folder";
            return false;
        }
    }
    folder_ = group.createFolder("--frames", folder, error);
    // A reopened dump numbers from frame_000001.png again, and the empty buffer forces its first
    // picture to be encoded.
    number_ = 0;
    png_.clear();
    return folder_ != nullptr;
}

// Folders are compared by device and inode, so different spellings of one folder, or a symbolic
// link to it, match. Both must exist, otherwise the answer is false. A bare file name counts as
// being in ".".
bool FrameDump::mayWrite(const std::string& frames, const std::string& path) {
    size_t slash = path.rfind('/');
    std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    struct stat a, b;
    return isFrameName(name.c_str()) && stat(folder.c_str(), &a) == 0 && stat(frames.c_str(), &b) == 0 &&
           a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

void FrameDump::frame(const machine::Frame& frame, bool changed) {
    if (!isOpen() || failed()) return;
    if (changed || png_.empty()) png_ = encodePng(frame.width, frame.height, frame.pixels.data());
    char name[32];
    // The number rises before the write, so count() includes a frame whose write fails. The
    // longest name needs 6 + 20 + 4 characters and a terminator, 31 bytes.
    std::snprintf(name, sizeof name, "frame_%06llu.png", static_cast<unsigned long long>(++number_));
    folder_->writeFile(name, png_.data(), png_.size());
}

}  // namespace frontend
