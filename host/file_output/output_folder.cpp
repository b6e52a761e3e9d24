// SPDX-License-Identifier: MIT
#include "host/file_output/output_folder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "host/file_output/output_file.h"
#include "host/file_output/temporary_names.h"

namespace file_output {
namespace {

// Collects files in a temporary folder and makes them appear at the target by renaming. For a new
// target the temporary folder stands beside it and is renamed whole; for an existing one it stands
// inside, and its files are moved up one by one. Calls go create(), writeFile() for each file,
// then commit(), or check(), place() and settle() with undo() before settle(). inside_ selects the
// case, while renamed_ and moved_ record what place() did, which tells undo() what to reverse and
// abandon() what it must not delete.
bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

}  // namespace

OutputFolder::~OutputFolder() { abandon(); }

bool OutputFolder::create(const std::string& path, std::string& error) {
    abandon();
    if (path.empty()) {
        error = "an output needs a folder name";
        return false;
    }
    struct stat st;
    if (stat(path.c_str(), &st) == 0) {
        if (!S_ISDIR(st.st_mode)) {
            error = "cannot write " + path + ": it exists and is not a folder";
            return false;
        }
        // The existing folder acts as the parent, so a file leaving the temporary folder rises one
        // level and lands in the target.
        inside_ = true;
        parent_ = path;
    } else if (errno == ENOENT) {
        inside_ = false;
        parent_ = folderOf(path);
        targetName_ = nameOf(path);
        // The last part of the path becomes the target of a rename, which `.` and `..` cannot be.
        if (targetName_.empty() || targetName_ == "." || targetName_ == "..") {
            error = "cannot write " + path + ": name the folder itself";
            return false;
        }
    } else {
        error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    parentFd_ = open(parent_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (parentFd_ < 0) {
        error = "cannot write " + path + ": " + (errno == ENOENT ? "there is no folder " + parent_ : std::strerror(errno));
        return false;
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporaryName_ = temporaryName(inside_ ? nameOf(path) : targetName_);
        if (mkdirat(parentFd_, temporaryName_.c_str(), 0777) == 0) break;
        if (errno != EEXIST) break;
        temporaryName_.clear();
    }
    if (temporaryName_.empty() ||
        (temporaryFd_ = openat(parentFd_, temporaryName_.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)) < 0) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        if (!temporaryName_.empty()) unlinkat(parentFd_, temporaryName_.c_str(), AT_REMOVEDIR);
        temporaryName_.clear();
        abandon();
        return false;
    }
    // Held while the folder is written: a later run does not take it for a leftover.
    flock(temporaryFd_, LOCK_EX | LOCK_NB);
    path_ = path;
    temporary_ = parent_ + "/" + temporaryName_;
    error_.clear();
    return true;
}

bool OutputFolder::writeFile(const std::string& name, const void* bytes, size_t count) {
    if (temporaryFd_ < 0 || failed()) return false;
    // O_EXCL makes a second file of the same name fail instead of overwriting the first.
    int fd = openat(temporaryFd_, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    int problem = fd < 0 ? errno : writeAll(fd, bytes, count);
    if (fd >= 0) {
        // Noted once the file exists, even if writing it failed: abandon() deletes by this list
        // and can remove the temporary folder only when it is empty.
        names_.push_back(name);
        if (close(fd) != 0 && problem == 0) problem = errno;
    }
    if (problem != 0) error_ = "cannot write " + path_ + "/" + name + ": " + std::strerror(problem);
    return problem == 0;
}

bool OutputFolder::check(std::string& error) const {
    if (path_.empty()) return true;
    if (failed()) {
        error = error_;
        return false;
    }
    struct stat opened, named, temporary;
    if (fstat(parentFd_, &opened) != 0 || stat(parent_.c_str(), &named) != 0 || !sameFile(opened, named)) {
        error = "cannot write " + path_ + ": the folder " + parent_ + " was moved or removed during the run";
        return false;
    }
    // The open descriptor is compared with what bears the name now, so another folder put under
    // that name is noticed.
    if (fstat(temporaryFd_, &opened) != 0 ||
        fstatat(parentFd_, temporaryName_.c_str(), &temporary, AT_SYMLINK_NOFOLLOW) != 0 ||
        !sameFile(opened, temporary)) {
        error = "cannot write " + path_ + ": its temporary folder " + temporary_ + " was moved or removed during the run";
        return false;
    }
    if (faccessat(parentFd_, ".", W_OK, AT_EACCESS) != 0) {
        error = "cannot write " + path_ + ": " + parent_ + ": " + std::strerror(errno);
        return false;
    }
    // Applies to a new target only. In an existing folder, clashes are found by place(), file by
    // file.
    if (!inside_ && fstatat(parentFd_, targetName_.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0) {
        error = "cannot write " + path_ + ": something of that name was made during the run";
        return false;
    }
    return true;
}

bool OutputFolder::place(std::string& error) {
    if (path_.empty()) return true;
    if (!inside_) {
        if (renameat2(parentFd_, temporaryName_.c_str(), parentFd_, targetName_.c_str(), RENAME_NOREPLACE) != 0) {
            error = "cannot write " + path_ + ": " + std::strerror(errno);
            return false;
        }
        renamed_ = true;
        return true;
    }
    // moved_ is both the index and the record for undo(): if the third of five files fails, moved_
    // is 2 and undo() brings back files 1 and 0. RENAME_NOREPLACE makes a name already present in
    // the target an error.
    for (moved_ = 0; moved_ < names_.size(); ++moved_) {
        const char* name = names_[moved_].c_str();
        if (renameat2(temporaryFd_, name, parentFd_, name, RENAME_NOREPLACE) != 0) {
            error = "cannot write " + path_ + "/" + names_[moved_] + ": " + std::strerror(errno);
            undo();
            return false;
        }
    }
    return true;
}

// Takes back the last move first and counts moved_ down with each success. What could not be taken
// back stays recorded in renamed_ or moved_, so abandon() then deletes nothing.
bool OutputFolder::undo() {
    bool ok = true;
    if (renamed_) {
        ok = renameat2(parentFd_, targetName_.c_str(), parentFd_, temporaryName_.c_str(), RENAME_NOREPLACE) == 0;
        renamed_ = !ok;
    }
    while (moved_ > 0) {
        const char* name = names_[moved_ - 1].c_str();
        if (renameat2(parentFd_, name, temporaryFd_, name, RENAME_NOREPLACE) != 0) {
            ok = false;
            break;
        }
        --moved_;
    }
    return ok;
}

void OutputFolder::settle() {
    if (inside_ && moved_ == names_.size()) {
        names_.clear();
        unlinkat(parentFd_, temporaryName_.c_str(), AT_REMOVEDIR);
        temporaryName_.clear();
    }
    // After the rename temporaryFd_ is the target folder itself. If names_ were kept, abandon()
    // would delete the finished files through it.
    if (renamed_) {
        names_.clear();
        temporaryName_.clear();
    }
    moved_ = 0;
    renamed_ = false;
    abandon();
}

// A place() that fails has already called undo(), so abandon() finds the files back in the
// temporary folder if that worked.
bool OutputFolder::commit(std::string& error) {
    if (!check(error) || !place(error)) {
        abandon();
        return false;
    }
    settle();
    return true;
}

// Files go before their folder, since AT_REMOVEDIR takes only an empty one. While anything is
// still placed, both are left alone. Closing temporaryFd_ also releases the lock taken in
// create().
void OutputFolder::abandon() {
    if (temporaryFd_ >= 0 && !renamed_ && moved_ == 0) {
        for (const std::string& name : names_) unlinkat(temporaryFd_, name.c_str(), 0);
        if (!temporaryName_.empty()) unlinkat(parentFd_, temporaryName_.c_str(), AT_REMOVEDIR);
    }
    if (temporaryFd_ >= 0) close(temporaryFd_);
    if (parentFd_ >= 0) close(parentFd_);
    temporaryFd_ = parentFd_ = -1;
    names_.clear();
    moved_ = 0;
    renamed_ = false;
    inside_ = false;
    path_.clear();
    parent_.clear();
    targetName_.clear();
    temporaryName_.clear();
    temporary_.clear();
}

}  // namespace file_output
